#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <string>

// The production program, black-box. Every run ends before the device
// layer; its folder options point into a temporary folder, so that nothing
// outside of it is touched.

namespace {

const int kRunMs = testsupport::hangBoundMs();
const char* const kVersionLine = "OMB APP: [01.11-b210414.mb] compiled May  5 2021 07:07:10\n";

struct ProgramRun
{
    int exitCode;
    QByteArray out;
    QByteArray err;
};

ProgramRun runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kRunMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, process.readAllStandardOutput(), process.readAllStandardError()};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

class OvenBoardProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* folder : {"system", "ovendata", "etc", "data"})
            ASSERT_TRUE(QDir().mkpath(dir.filePath(QString::fromLatin1(folder))));
    }

    // The board with its folders below the temporary folder and further
    // options.
    ProgramRun runBoard(const QStringList& options) const
    {
        QStringList arguments{QStringLiteral("--system=") + dir.filePath(QStringLiteral("system")),
                              QStringLiteral("--runtime=") + dir.filePath(QStringLiteral("ovendata")),
                              QStringLiteral("--app-ro=") + dir.filePath(QStringLiteral("etc")),
                              QStringLiteral("--console-log=") + dir.filePath(QStringLiteral("data"))};
        return runProgram(QStringLiteral(KILN_OVENBOARD), arguments + options);
    }

    testsupport::TempDir dir;
};

// The symbols that nm finds defined in a program, demangled.
QByteArray definedSymbols(const char* program)
{
    return runProgram(QStringLiteral("nm"),
                      {QStringLiteral("-C"), QStringLiteral("--defined-only"), QString::fromLatin1(program)})
        .out;
}

// The shared libraries a program names itself.
QByteArray neededLibraries(const char* program)
{
    QByteArray needed;
    const QByteArray dynamic =
        runProgram(QStringLiteral("readelf"), {QStringLiteral("-d"), QString::fromLatin1(program)}).out;
    for (const QByteArray& line : dynamic.split('\n'))
        if (line.contains("(NEEDED)"))
            needed += line + '\n';
    return needed;
}

} // namespace

TEST_F(OvenBoardProgramTest, VersionPrintsBothRevisionsAndExitsWithOne)
{
    const ProgramRun run = runBoard({QStringLiteral("--version")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.startsWith(kVersionLine)) << run.out.constData();
    const QByteArray bspLine = run.out.mid(static_cast<int>(std::char_traits<char>::length(kVersionLine)));
    if (QFile::exists(QStringLiteral("/etc/revision")))
        EXPECT_TRUE(bspLine.startsWith("OMB BSP: ")) << bspLine.constData();
    else
        EXPECT_EQ(bspLine, "OMB BSP: 00.00.123\n");
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
}

// The arguments are read from the last to the first: help ends the program
// before version is seen.
TEST_F(OvenBoardProgramTest, VersionThenHelpPrintsOnlyTheUsageText)
{
    const ProgramRun run = runBoard({QStringLiteral("--version"), QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(
        run.out.startsWith("OZRI OVEN MAINBOARD APP\n  optional configuration parameters:\n  --system=<folder>\n"))
        << run.out.constData();
    EXPECT_TRUE(run.out.endsWith("  maintenance:\n  --version\n    print out the compilation time stamp\n"
                                 "  --help\n    this text\n"
                                 "  any word that is not an option is ignored without a message.\n"))
        << run.out.constData();
    EXPECT_TRUE(run.out.contains("  --pace=<reconnect time in seconds>\n"
                                 "    standard is 1, development might be 10, never use 0.\n"));
    EXPECT_FALSE(run.out.contains("OMB APP"));
    EXPECT_FALSE(run.out.contains("--sim-"));
}

// A configuration that cannot be read ends the program before the device
// layer; the control parameters show the options that were taken.
TEST_F(OvenBoardProgramTest, AMalformedUserFileEndsWithFatalErrorAndExitOne)
{
    ASSERT_TRUE(dir.write(QStringLiteral("system/user.xml"), "<?xml version=\"1.0\"?>\n<User><Config>\n"));
    const ProgramRun run =
        runBoard({QStringLiteral("--port=12ab"), QStringLiteral("--development=5"), QStringLiteral("--retry=7")});
    EXPECT_EQ(run.exitCode, 1) << run.out.constData() << run.err.constData();
    EXPECT_TRUE(run.err.contains("FATAL ERROR # 39 @ module_if/sysconfig")) << run.err.constData();
    EXPECT_TRUE(run.out.contains("\tIP port                 10822\n")) << run.out.constData();
    EXPECT_TRUE(run.out.contains("\tRetries                 7\n"));
    EXPECT_TRUE(run.out.contains("\tExtended data log       LOG OFF\n"));
    const std::string firmware =
        "\tFirmware                " + dir.filePath(QStringLiteral("data")).toStdString() + "/firmware\n";
    EXPECT_TRUE(run.out.contains(firmware.c_str()));
    EXPECT_FALSE(run.out.contains("OMB SW REVISION"));
    EXPECT_FALSE(run.out.contains("CLEANUP"));
}

// The production program carries nothing of the simulated oven and no Qt
// module beyond Core and Xml; the simulated program shows that the symbol
// check finds the simulation where it is linked.
TEST(OvenBoardProgramLinkTest, TheProductionProgramLinksNoSimulation)
{
    const QByteArray production = definedSymbols(KILN_OVENBOARD);
    ASSERT_TRUE(production.contains("OZR_BRX2::CoreApplication")) << "nm gave no symbols";
    EXPECT_FALSE(production.contains(" sim::"));
    EXPECT_TRUE(definedSymbols(KILN_OVENBOARD_SIM).contains(" sim::SimulationSession"));
    const QByteArray needed = neededLibraries(KILN_OVENBOARD);
    EXPECT_TRUE(needed.contains("libQt5Core")) << needed.constData();
    for (const QByteArray& line : needed.split('\n')) {
        if (line.contains("libQt5")) {
            EXPECT_TRUE(line.contains("libQt5Core") || line.contains("libQt5Xml")) << line.constData();
        }
    }
}
