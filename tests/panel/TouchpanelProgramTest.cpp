#include "panel/PanelCommandLine.h"
#include "tests/support/HangBound.h"
#include "tests/support/ProcessSignal.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QUrl>

#include <csignal>

// The built programs, black-box. The production touchpanel is only asked for
// its usage text; every run that goes further uses touchpanel-sim on a
// temporary root with port 0, so that nothing outside the temporary folder
// is touched.

namespace {

const int kRunMs = testsupport::hangBoundMs();

const char* const kDeprecation =
    "DEPRECATED PARAMETER 'data-root='!\nPlease use --user=<folder> again and respectively --desktop=<folder>\n"
    "refrences!\n";

struct ProgramRun
{
    int exitCode;
    QByteArray out;
    QByteArray err;
};

QProcessEnvironment programEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":fast_unwind_on_malloc=0"));
    environment.insert(QStringLiteral("LSAN_OPTIONS"),
                       QStringLiteral("print_suppressions=0:suppressions=" KILN_PANEL_LEAK_SUPPRESSIONS));
    return environment;
}

ProgramRun finish(QProcess& process)
{
    if (!process.waitForFinished(kRunMs)) {
        process.kill();
        process.waitForFinished(kRunMs);
        return {-1, process.readAllStandardOutput(), process.readAllStandardError()};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

// The schema folder of the panel's data store below the root.
const char* const kSchemaFolder = "/usr/share/ozri/user/model/schemes";

class TouchpanelProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("root"))));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("runtime"))));
        ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // Qt's per-user folders (QML cache, runtime folder) lie in the temporary
    // folder as well.
    void start(QProcess& process, const QString& program, const QStringList& arguments,
               QProcessEnvironment environment = programEnvironment()) const
    {
        environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("home/.cache")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home/.config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("home/.local/share")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(dir.path());
        process.start(program, arguments);
    }

    ProgramRun run(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment = programEnvironment()) const
    {
        QProcess process;
        start(process, program, arguments, environment);
        return finish(process);
    }

    // touchpanel-sim on the temporary root, port 0, with further words.
    QStringList simArguments(const QStringList& words) const
    {
        return QStringList{QStringLiteral("--sim-root=") + dir.filePath(QStringLiteral("root")),
                           QStringLiteral("--sim-port=0")} +
               words;
    }

    QString root(const QString& path) const { return dir.filePath(QStringLiteral("root")) + path; }

    // Schema files of the built set in the root's schema folder, as
    // installed.
    bool installSchemaFiles(const QStringList& names) const
    {
        const QString target = root(QLatin1String(kSchemaFolder));
        const QDir built(QStringLiteral(KILN_SCHEMA_SET_DIR));
        bool copied = QDir().mkpath(target);
        for (const QString& name : names)
            copied = QFile::copy(built.filePath(name), target + QLatin1Char('/') + name) && copied;
        return copied;
    }

    testsupport::TempDir dir;
};

// The usage text goes out before the application exists: with a platform
// that does not exist the program would abort when it created one.
TEST_F(TouchpanelProgramTest, HelpPrintsTheUsageAndEndsWithoutTheApplication)
{
    QProcessEnvironment environment = programEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    const ProgramRun production =
        run(QStringLiteral(KILN_TOUCHPANEL), {QStringLiteral("--user=/a"), QStringLiteral("--help")}, environment);
    EXPECT_EQ(production.exitCode, 1);
    EXPECT_EQ(production.out, QByteArray(PanelCommandLine::usageText()));
    EXPECT_TRUE(production.out.startsWith("OZRI APP\n\n  optional configuration parameters:\n"));
    EXPECT_EQ(production.err, QByteArray());

    const ProgramRun sim = run(QStringLiteral(KILN_TOUCHPANEL_SIM), {QStringLiteral("help")}, environment);
    EXPECT_EQ(sim.exitCode, 1);
    EXPECT_TRUE(sim.out.startsWith(PanelCommandLine::usageText()));
    EXPECT_TRUE(sim.out.contains("  --sim-root=<folder>\n"));
    EXPECT_TRUE(sim.out.contains("  --sim-port=<port>\n"));
}

// Both programs read past "version" and unknown words without a word, as
// their usage text says; "help" before them still ends the program.
TEST_F(TouchpanelProgramTest, VersionAndUnknownWordsAreIgnoredAsTheUsageTextSays)
{
    const QByteArray ignored = "  --version and any word that is not an option are ignored without a message\n";
    QProcessEnvironment environment = programEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    const QStringList words{QStringLiteral("--help"), QStringLiteral("--version"), QStringLiteral("--no-such-option"),
                            QStringLiteral("--sim-no-such-option=1")};
    for (const char* program : {KILN_TOUCHPANEL, KILN_TOUCHPANEL_SIM}) {
        SCOPED_TRACE(program);
        const ProgramRun run = this->run(QString::fromLocal8Bit(program), words, environment);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.startsWith(PanelCommandLine::usageText())) << run.out.constData();
        EXPECT_TRUE(run.out.contains(ignored)) << run.out.constData();
        EXPECT_EQ(run.err, QByteArray());
    }
}

// The production program reads the deprecated option, and the options of
// the simulated build are unknown words to it.
TEST_F(TouchpanelProgramTest, ProductionPrintsTheDeprecationAndKnowsNoSimulationOptions)
{
    const ProgramRun run =
        this->run(QStringLiteral(KILN_TOUCHPANEL), {QStringLiteral("--help"), QStringLiteral("--sim-port=1"),
                                                    QStringLiteral("--data-root=/x"), QStringLiteral("--sim-root=/")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QByteArray(kDeprecation));
    EXPECT_FALSE(run.out.contains("sim-root"));
}

struct DebugLinesCase
{
    const char* name;
    QStringList words;
    QStringList lines;
    int deprecations;
};

class TouchpanelDebugLines : public TouchpanelProgramTest, public ::testing::WithParamInterface<DebugLinesCase>
{
};

// With no main view on disk the program stops after the oven link has
// started; the debug lines show what the command line set.
TEST_P(TouchpanelDebugLines, ShowTheSettingsOfTheCommandLine)
{
    const DebugLinesCase& row = GetParam();
    const ProgramRun run = this->run(QStringLiteral(KILN_TOUCHPANEL_SIM),
                                     simArguments(row.words + QStringList{QStringLiteral("--activateDebugging")}));
    EXPECT_EQ(run.exitCode, 1);
    const QString errors = QString::fromUtf8(run.err);
    for (QString line : row.lines)
        EXPECT_TRUE(errors.contains(
            line.replace(QStringLiteral("<root>"), root(QString())).replace(QStringLiteral("<cwd>"), dir.path())))
            << line.toStdString() << "\n"
            << run.err.toStdString();
    EXPECT_EQ(run.err.count(kDeprecation), row.deprecations);
    EXPECT_TRUE(errors.contains(QStringLiteral("DEBUGGING ACTIVATED: true\n\t")));
    EXPECT_TRUE(errors.endsWith(QStringLiteral("No QML-Directory found !!!!!\n"))) << run.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Words, TouchpanelDebugLines,
    ::testing::Values(
        DebugLinesCase{"Defaults",
                       {},
                       {"QML:\n\t'<cwd>/Ozri_Applikation/MainView.qml'\n",
                        "Quadrell-QML:\n\t'<cwd>/Ozri_Applikation2/MainView.qml'\n",
                        "GuiType2-QML:\n\t'<cwd>/Ozri_Applikation3/MainView.qml'\n",
                        "XSD:\n\t'<root>/usr/share/ozri/user/model/schemes'\n",
                        "SETTINGS XML:\n\t'<root>/system/settings'\n", "USER HIERARCHY:\n\t'<root>/system/user'\n",
                        "DESKTOP HIERARCHY:\n\t'<root>/data/desktop'\n", "SHOW STATUS ACTIVATED: false\n\t"},
                       0},
        DebugLinesCase{"UserTwice", {"--user=/a", "--user=/b"}, {"USER HIERARCHY:\n\t'/a'\n"}, 0},
        DebugLinesCase{"DataRootThenDesktop", {"--data-root=/x", "--desktop=/y"}, {"DESKTOP HIERARCHY:\n\t'/x'\n"}, 1},
        DebugLinesCase{"ThreeDashes",
                       {"---mainview=/m.qml", "-showStatus"},
                       {"QML:\n\t'/m.qml'\n", "SHOW STATUS ACTIVATED: true\n\t"},
                       0},
        DebugLinesCase{
            "CapitalsIgnored",
            {"--MAINVIEW=/m.qml", "--XSD=/x"},
            {"QML:\n\t'<cwd>/Ozri_Applikation/MainView.qml'\n", "XSD:\n\t'<root>/usr/share/ozri/user/model/schemes'\n"},
            0}),
    [](const ::testing::TestParamInfo<DebugLinesCase>& info) { return std::string(info.param.name); });

TEST_F(TouchpanelProgramTest, NoMainViewEndsWithStatusOneAndItsLine)
{
    const ProgramRun run = this->run(QStringLiteral(KILN_TOUCHPANEL_SIM), simArguments({}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("No QML-Directory found !!!!!\n")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("QML:\n"));
    EXPECT_FALSE(run.err.contains("TERMINATED FROM CONSOLE"));
}

struct RefusalCase
{
    const char* name;
    QStringList arguments;
    const char* line;
};

class TouchpanelSimRefusal : public TouchpanelProgramTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(TouchpanelSimRefusal, EndsWithOneLineBeforeAnythingRuns)
{
    const RefusalCase& row = GetParam();
    const ProgramRun run = this->run(QStringLiteral(KILN_TOUCHPANEL_SIM), row.arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QByteArray(row.line));
}

INSTANTIATE_TEST_SUITE_P(
    Options, TouchpanelSimRefusal,
    ::testing::Values(
        RefusalCase{"NoRoot", {"--sim-port=0"}, "touchpanel-sim: no simulation root: --sim-root=<folder> is needed\n"},
        RefusalCase{"MissingRoot",
                    {"--sim-root=/no/such/folder"},
                    "touchpanel-sim: simulation root '/no/such/folder' is not a folder\n"},
        RefusalCase{
            "BadPort", {"--sim-root=/", "--sim-port=70000"}, "touchpanel-sim: port '70000' is not a port number\n"},
        RefusalCase{
            "PortNotANumber", {"--sim-root=/", "--sim-port=ten"}, "touchpanel-sim: port 'ten' is not a port number\n"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Runs touchpanel-sim until its standard error shows the line, then sends
// SIGTERM; returns the run with the whole standard error.
ProgramRun terminateAfter(QProcess& process, const QByteArray& line)
{
    if (!process.waitForStarted(kRunMs))
        return {-1, QByteArray(), QByteArray()};
    QByteArray errors;
    QElapsedTimer timer;
    timer.start();
    while (!errors.contains(line) && timer.elapsed() < kRunMs && process.state() == QProcess::Running) {
        process.waitForReadyRead(200);
        errors += process.readAllStandardError();
    }
    if (errors.contains(line))
        testsupport::signalProcess(process, SIGTERM);
    ProgramRun run = finish(process);
    run.err = errors + run.err;
    return run;
}

// SIGTERM once the view runs: the event loop ends, the data store's
// diagnostics are written (its start-up wrote its own before), then the
// termination line; status 0.
TEST_F(TouchpanelProgramTest, SigtermEndsTheEventLoopInOrder)
{
    QProcess process;
    start(process, QStringLiteral(KILN_TOUCHPANEL_SIM),
          simArguments({QStringLiteral("--mainview=" KILN_STANDIN_MAIN_VIEW)}));
    const ProgramRun run = terminateAfter(process, "qml: ovens: []");
    const QByteArray& errors = run.err;
    EXPECT_EQ(run.exitCode, 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains("YzMmMemInfo: "));
    const int flushed = errors.lastIndexOf("DataStoreAccess: messages flushed\n");
    const int terminated = errors.indexOf("TERMINATED FROM CONSOLE\n");
    EXPECT_EQ(errors.count("DataStoreAccess: messages flushed\n"), 2) << errors.toStdString();
    EXPECT_GT(terminated, flushed);
    EXPECT_EQ(errors.count("TERMINATED FROM CONSOLE"), 1);
    // The web engine and the shared OpenGL context are set up in the order
    // Qt asks for.
    for (const char* warning : {"QtWebEngine::initialize()", "AA_ShareOpenGLContexts"})
        EXPECT_FALSE(errors.contains(warning)) << errors.toStdString();
}

// The data store loads the schema files of its default folder at start-up;
// without any, the flush that ends its start-up reports the empty folder.
// Two small files of the set stand for it here: the whole set takes seconds
// to load under the sanitizers (the store's own tests load it in-process),
// and so the other runs go without schemas.
class TouchpanelSchemaSetTest : public TouchpanelProgramTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(TouchpanelSchemaSetTest, DataStoreLoadsTheSchemaSetOfItsDefaultFolder)
{
    const bool installed = GetParam();
    if (installed) {
        ASSERT_TRUE(installSchemaFiles({QStringLiteral("DesktopCollection.xsd"), QStringLiteral("Threshholds.xsd")}));
    }
    QProcess process;
    start(process, QStringLiteral(KILN_TOUCHPANEL_SIM),
          simArguments({QStringLiteral("--mainview=" KILN_STANDIN_MAIN_VIEW)}));
    const ProgramRun run = terminateAfter(process, "qml: ovens: []");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const int flushed = run.err.indexOf("DataStoreAccess: messages flushed\n");
    ASSERT_GE(flushed, 0) << run.err.toStdString();
    const QByteArray beforeFlush = run.err.left(flushed);
    EXPECT_EQ(beforeFlush.contains("leaving due to an empty file list"), !installed) << run.err.toStdString();
    // Only a failed schema load leaves reports of the data engine.
    EXPECT_EQ(beforeFlush.contains("'DataKeeping/Access/"), !installed) << run.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(SchemaFolder, TouchpanelSchemaSetTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Installed" : "Missing");
                         });

// Only the GUI-type-2 view exists and the GUI type is 0: the start-up goes
// on with the (missing) main view as the window's source.
TEST_F(TouchpanelProgramTest, OneExistingViewIsEnoughForTheStartUp)
{
    ASSERT_TRUE(dir.write(QStringLiteral("Ozri_Applikation3/MainView.qml"), "import QtQuick 2.15\nItem {}\n"));
    QProcess process;
    start(process, QStringLiteral(KILN_TOUCHPANEL_SIM), simArguments({}));
    const ProgramRun run = terminateAfter(process, "YzMmMemInfo: ");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("Ozri_Applikation/MainView.qml"))).toEncoded() +
        ": No such file or directory"))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("No QML-Directory found"));
}

// The NEEDED entries of a program's dynamic section.
QByteArray neededLibraries(const char* program)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QString::fromLatin1(program)});
    readelf.waitForFinished(kRunMs);
    QByteArray needed;
    for (const QByteArray& line : readelf.readAllStandardOutput().split('\n'))
        if (line.contains("(NEEDED)"))
            needed += line + '\n';
    return needed;
}

// Only the programs link the web engine; the panel library does not bring it.
// This test executable keeps every library its link names, whether it uses
// it or not, so its needed libraries show what the panel library brings.
TEST(TouchpanelLinkTest, OnlyTheProgramsLinkTheWebEngine)
{
    EXPECT_TRUE(neededLibraries(KILN_TOUCHPANEL).contains("libQt5WebEngine.so"));
    EXPECT_TRUE(neededLibraries(KILN_TOUCHPANEL_SIM).contains("libQt5WebEngine.so"));
    const QByteArray tests = neededLibraries(KILN_PANEL_PROGRAM_TESTS);
    EXPECT_TRUE(tests.contains("libQt5Quick.so"));
    EXPECT_FALSE(tests.contains("libQt5WebEngine"));
}

} // namespace
