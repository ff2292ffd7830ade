#include "tests/support/HangBound.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PanelProcessEnvironment.h"
#include "tests/support/ProcessSignal.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <csignal>

// touchpanel-sim, black-box, on a fresh empty root: it lays out its
// platform, listens on the loopback address only and leaves the host's
// folders alone. The production touchpanel carries nothing of the
// simulated platform.

namespace {

// Every wait for the panel only guards against a hang.
const int kRunMs = testsupport::hangBoundMs();

// What a path of the host is: missing, or present with its modification
// time.
QString hostState(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.lastModified().toString(Qt::ISODateWithMs) : QStringLiteral("missing");
}

// The states of the host's paths that the panel's services would touch.
QStringList hostStates()
{
    QStringList states;
    for (const char* path : {"/data", "/media", "/tmp/DeviceData.txt", "/tmp/UserInfo.txt"})
        states.append(hostState(QLatin1String(path)));
    return states;
}

QByteArray runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(kRunMs);
    return process.readAllStandardOutput();
}

// The local addresses of the TCP sockets on which the process listens.
QStringList listeningAddresses(qint64 pid)
{
    QStringList addresses;
    const QByteArray marker = "pid=" + QByteArray::number(pid) + ",";
    const QByteArray table = runTool(QStringLiteral("ss"), {QStringLiteral("-Hltnp")});
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> columns = line.simplified().split(' ');
        if (line.contains(marker) && columns.size() > 3)
            addresses.append(QString::fromLatin1(columns.at(3)));
    }
    return addresses;
}

class TouchpanelSimPlatformTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(root(QStringLiteral("/home/panel"))));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("runtime"))));
        ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    QString root(const QString& path) const { return dir.filePath(QStringLiteral("root")) + path; }

    // Started in its working folder below the root, with the stand-in view
    // unless another is given; Qt's per-user folders lie in the temporary
    // folder.
    void start(QProcess& process, const QString& mainView = QStringLiteral(KILN_STANDIN_MAIN_VIEW)) const
    {
        process.setProcessEnvironment(
            testsupport::panelProcessEnvironment(QDir(dir.path()), QStringLiteral(KILN_PANEL_LEAK_SUPPRESSIONS)));
        process.setWorkingDirectory(root(QStringLiteral("/home/panel")));
        process.start(QStringLiteral(KILN_TOUCHPANEL_SIM),
                      {QStringLiteral("--sim-root=") + root(QString()), QStringLiteral("--sim-port=0"),
                       QStringLiteral("--mainview=") + mainView});
    }

    // Reads the standard error output until the line shows; false when the
    // program ended or the time passed first.
    static bool waitForLine(QProcess& process, const QByteArray& line, QByteArray& errors)
    {
        return waitForAnyLine(process, {line}, errors);
    }

    // The same for the first of several lines.
    static bool waitForAnyLine(QProcess& process, const QList<QByteArray>& lines, QByteArray& errors)
    {
        const auto shown = [&] {
            return std::any_of(lines.begin(), lines.end(),
                               [&](const QByteArray& line) { return errors.contains(line); });
        };
        QElapsedTimer timer;
        timer.start();
        while (!shown() && timer.elapsed() < kRunMs && process.state() == QProcess::Running) {
            process.waitForReadyRead(200);
            errors += process.readAllStandardError();
        }
        return shown();
    }

    testsupport::TempDir dir;
};

TEST_F(TouchpanelSimPlatformTest, LaysOutAnEmptyRootAndListensOnLoopbackOnly)
{
    const QStringList hostBefore = hostStates();

    QProcess process;
    start(process);
    ASSERT_TRUE(process.waitForStarted(kRunMs));
    QByteArray errors;
    ASSERT_TRUE(waitForLine(process, "qml: ovens: []", errors)) << errors.toStdString();

    for (const char* folder : {"/media", "/tmp", "/ovendata/processdata", "/data/downloads", "/simulation"})
        EXPECT_TRUE(QFileInfo(root(QLatin1String(folder))).isDir()) << folder;
    EXPECT_EQ(QFileInfo(root(QStringLiteral("/proc"))).symLinkTarget(), QStringLiteral("/proc"));
    EXPECT_TRUE(QFileInfo(root(QStringLiteral("/bin/sync"))).isExecutable());
    EXPECT_TRUE(QFileInfo(root(QStringLiteral("/usr/bin/glent_touch_calibration.sh"))).isExecutable());
    const QStringList addresses = listeningAddresses(process.processId());
    ASSERT_FALSE(addresses.isEmpty()) << "ss shows no listening socket of the program";
    for (const QString& address : addresses)
        EXPECT_TRUE(address.startsWith(QStringLiteral("127.0.0.1:"))) << address.toStdString();

    ASSERT_TRUE(testsupport::signalProcess(process, SIGTERM));
    ASSERT_TRUE(process.waitForFinished(kRunMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << (errors + process.readAllStandardError()).toStdString();
    EXPECT_EQ(hostStates(), hostBefore);
}

// With a plugged stick, a view that exports all data from QML gets the
// archive below the root; the sync tool and the system call are recorded
// in the platform log, and the host's folders stay as they were.
TEST_F(TouchpanelSimPlatformTest, ExportFromQmlWritesTheArchiveBelowTheRoot)
{
    const QStringList hostBefore = hostStates();
    ASSERT_TRUE(QDir().mkpath(root(QStringLiteral("/media/sda1"))));
    ASSERT_TRUE(dir.write(QStringLiteral("root/ovendata/processdata/p.dat"), "process data"));

    QProcess process;
    start(process, QStringLiteral(KILN_EXPORT_MAIN_VIEW));
    ASSERT_TRUE(process.waitForStarted(kRunMs));
    QByteArray errors;
    ASSERT_TRUE(waitForLine(process, "qml: export progress: 100", errors)) << errors.toStdString();
    EXPECT_TRUE(errors.contains("qml: export result: 5")) << errors.toStdString();
    ASSERT_TRUE(testsupport::signalProcess(process, SIGTERM));
    ASSERT_TRUE(process.waitForFinished(kRunMs));
    EXPECT_EQ(process.exitCode(), 0);

    QProcess tar;
    tar.start(QStringLiteral("tar"), {QStringLiteral("-tf"), root(QStringLiteral("/media/sda1/qLumAllData.tar"))});
    ASSERT_TRUE(tar.waitForFinished(kRunMs));
    EXPECT_EQ(tar.readAllStandardOutput(), "DeviceData.txt\nprocessdata/p.dat\n");
    EXPECT_TRUE(QFileInfo(root(QStringLiteral("/tmp/DeviceData.txt"))).isFile());
    QFile log(root(QStringLiteral("/simulation/platform.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    EXPECT_TRUE(lines.contains("/bin/sync"));
    EXPECT_TRUE(lines.contains("sync()"));
    EXPECT_EQ(hostStates(), hostBefore);
}

// A view that asks for the media and the network time gets them from the
// simulated platform: the media folders as mounted volumes, the eject and
// the tools recorded in the platform log.
TEST_F(TouchpanelSimPlatformTest, MediaAndClockComeFromTheSimulatedPlatform)
{
    const QStringList hostBefore = hostStates();
    for (const char* medium : {"/media/sda1", "/media/mmc"})
        ASSERT_TRUE(QDir().mkpath(root(QLatin1String(medium))));

    QProcess process;
    start(process, QStringLiteral(KILN_MEDIA_MAIN_VIEW));
    ASSERT_TRUE(process.waitForStarted(kRunMs));
    QByteArray errors;
    ASSERT_TRUE(waitForLine(process, "qml: clock set: true", errors)) << errors.toStdString();
    EXPECT_TRUE(errors.contains("qml: media: true false true\n")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("qml: media after eject: false false true\n")) << errors.toStdString();
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(kRunMs));
    EXPECT_EQ(process.exitCode(), 0);

    QFile log(root(QStringLiteral("/simulation/platform.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    for (const char* line : {"umount(/media/sda1)", "/usr/sbin/ntpdate pool.ntp.org", "/sbin/hwclock --systohc"})
        EXPECT_TRUE(lines.contains(line)) << line;
    EXPECT_EQ(hostStates(), hostBefore);
}

// A picture on the stick, named by its path or by its file URL as QML
// gives it, is read from its header, and copies of it reach every picture
// and PDF folder of the platform.
TEST_F(TouchpanelSimPlatformTest, PicturesOnTheStickReachThePictureFolders)
{
    QImage picture(100, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(QDir().mkpath(root(QStringLiteral("/media/sda1"))));
    ASSERT_TRUE(picture.save(root(QStringLiteral("/media/sda1/picture.png"))));

    QProcess process;
    start(process, QStringLiteral(KILN_PICTURES_MAIN_VIEW));
    ASSERT_TRUE(process.waitForStarted(kRunMs));
    QByteArray errors;
    ASSERT_TRUE(waitForLine(process, "qml: copied: ", errors)) << errors.toStdString();
    EXPECT_TRUE(errors.contains("qml: picture: true 100x100, true 100x100\n")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("qml: copied: true true true true true\n")) << errors.toStdString();
    ASSERT_TRUE(testsupport::signalProcess(process, SIGTERM));
    ASSERT_TRUE(process.waitForFinished(kRunMs));
    EXPECT_EQ(process.exitCode(), 0);

    for (const char* copy : {"/data/photos/picture.png", "/data/photos/background/picture.png",
                             "/data/pdf/user/picture.png", "/data/pdf/process/picture.png"})
        EXPECT_EQ(QImage(root(QLatin1String(copy))).size(), QSize(100, 100)) << copy;
    EXPECT_EQ(QImage(root(QStringLiteral("/data/photos/screensaver/picture.bmp"))).size(), QSize(100, 100));
}

// An update list and the update file it names, downloaded from a plain
// HTTP server on loopback, land in the platform's update folder.
TEST_F(TouchpanelSimPlatformTest, UpdatesDownloadIntoTheUpdateFolder)
{
    testsupport::LoopbackHttpServer server;
    const QByteArray package(20000, 'u');
    server.setFile("/update-prestiva2.txt", "pkg.tar\n");
    server.setFile("/pkg.tar", package);
    QFile view(QStringLiteral(KILN_UPDATE_MAIN_VIEW));
    ASSERT_TRUE(view.open(QIODevice::ReadOnly));
    const QString viewPath = dir.filePath(QStringLiteral("UpdateMainView.qml"));
    ASSERT_TRUE(dir.write(QStringLiteral("UpdateMainView.qml"),
                          view.readAll().replace("@SERVER@", server.url(QString()).toUtf8())));

    QProcess process;
    start(process, viewPath);
    ASSERT_TRUE(process.waitForStarted(kRunMs));
    QByteArray errors;
    ASSERT_TRUE(waitForAnyLine(process, {"qml: update file: ", "qml: update failed"}, errors)) << errors.toStdString();
    EXPECT_TRUE(errors.contains("qml: update list: pkg.tar\n")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("qml: update failed")) << errors.toStdString();
    ASSERT_TRUE(testsupport::signalProcess(process, SIGTERM));
    ASSERT_TRUE(process.waitForFinished(kRunMs));
    EXPECT_EQ(process.exitCode(), 0);

    QFile downloaded(root(QStringLiteral("/data/downloads/zip/pkg.tar")));
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    EXPECT_TRUE(downloaded.readAll() == package);
    EXPECT_FALSE(QFileInfo::exists(root(QStringLiteral("/data/downloads/zip/update-prestiva2.txt"))));
}

// A root whose layout fails ends the program before anything runs.
TEST_F(TouchpanelSimPlatformTest, RootThatCannotBeLaidOutEndsWithOneLine)
{
    ASSERT_TRUE(dir.write(QStringLiteral("root/tmp"), "a file"));
    QProcess process;
    start(process);
    ASSERT_TRUE(process.waitForFinished(kRunMs));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardError(),
              "touchpanel-sim: simulation root '" + root(QString()).toUtf8() + "' could not be laid out\n");
}

// The symbols that nm finds defined in a program, demangled.
QByteArray definedSymbols(const char* program)
{
    return runTool(QStringLiteral("nm"),
                   {QStringLiteral("-C"), QStringLiteral("--defined-only"), QString::fromLatin1(program)});
}

TEST(TouchpanelSimLinkTest, OnlyTheSimulatedBuildCarriesTheSimulatedPlatform)
{
    const QByteArray production = definedSymbols(KILN_TOUCHPANEL);
    ASSERT_TRUE(production.contains("PanelAssembly::")) << "nm gave no symbols";
    EXPECT_FALSE(production.contains(" sim::"));
    EXPECT_FALSE(production.contains("qInitResources_panel_standins"));
    EXPECT_FALSE(production.contains("qInitResources_panel_files"));
    const QByteArray simulated = definedSymbols(KILN_TOUCHPANEL_SIM);
    EXPECT_TRUE(simulated.contains(" sim::SimPanelPlatform::"));
    EXPECT_TRUE(simulated.contains("qInitResources_panel_files"));
}

// The source files that the line tables of a program's debug information
// name (the test build has them).
QByteArray sourceFiles(const char* program)
{
    return runTool(QStringLiteral("readelf"), {QStringLiteral("--string-dump=.debug_line_str"), QString::fromLatin1(program)});
}

// Nothing compiled from the simulated platform's folder or from a
// stand-in, whatever its names, is part of the production program.
TEST(TouchpanelSimLinkTest, NoSourceOfTheSimulatedPlatformIsInTheProduction)
{
    const QByteArray production = sourceFiles(KILN_TOUCHPANEL);
    ASSERT_TRUE(production.contains("panel/PanelAssembly.cpp")) << "readelf found no debug information";
    EXPECT_FALSE(production.contains("sim/panel/"));
    EXPECT_FALSE(production.contains("standin/"));
    EXPECT_TRUE(sourceFiles(KILN_TOUCHPANEL_SIM).contains("sim/panel/SimPanelPlatform.cpp"));
}

} // namespace
