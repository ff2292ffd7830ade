// touchpanel-sim black-box with the data store's sample settings (GUI type
// 1): its discovery responder runs on a thread of the global thread pool,
// its discovery and share sockets are bound to 127.0.0.1 only, and SIGTERM
// still ends it at once with status 0, also in the midst of a download.
// Its start-up removes what the files service left when the panel ended in
// the midst of its work.
#include "tests/support/FileTree.h"
#include "tests/support/FreePort.h"
#include "tests/support/HangBound.h"
#include "tests/support/PanelProcessEnvironment.h"
#include "tests/support/ProcessSockets.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <iostream>
#include <string>

#include <unistd.h>

using testsupport::ProcessSockets;

namespace {

// The start-up's bound only guards against a hang. The end after SIGTERM,
// which is what is checked, has a bound for a quiet machine that grows with
// the panel's measured start-up, as a starved machine slows both; in the
// midst of a download it is longer, as the tool is ended first.
const int kStartMs = testsupport::hangBoundMs();
const int kExitMs = 2000;
const int kExitInDownloadMs = 5000;
// The panel's start-up on a quiet machine, with room.
const qint64 kQuietStartMs = 4000;
const int kPortAttempts = 3;

const char* const kBindFailure = "CoreComManager: failed to bind";
const char* const kDownloadStarted = "qml: download started";

// A main view that has the files service download a file into the panel's
// background pictures once the event loop runs; the stand-in wget that the
// test puts in place never ends by itself.
const char* const kDownloadView = R"(import QtQuick 2.15
Item {
    Timer {
        interval: 10
        running: true
        onTriggered: {
            console.log("download started")
            console.log("download ended: " + imageInterface.downloadFile("http://127.0.0.1:9/f.png", "%1"))
        }
    }
}
)";

// Whether the process has ended: gone, or a zombie that nobody reaped yet.
bool hasEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const int nameEnd = text.lastIndexOf(") ");
    return nameEnd < 0 || text.mid(nameEnd + 2, 1) == "Z";
}

// The sockets that the panel bound itself: those it holds because it
// inherited them from this process, with whatever this process inherited
// from its caller, are left out.
QList<ProcessSockets::Socket> socketsBoundBy(qint64 panel)
{
    const QList<ProcessSockets::Socket> inherited = ProcessSockets::boundSockets(::getpid());
    QList<ProcessSockets::Socket> own;
    for (const ProcessSockets::Socket& socket : ProcessSockets::boundSockets(panel)) {
        const auto same = [&socket](const ProcessSockets::Socket& other) {
            return other.protocol == socket.protocol && other.address == socket.address && other.port == socket.port;
        };
        if (std::none_of(inherited.begin(), inherited.end(), same))
            own.append(socket);
    }
    return own;
}

const QRegularExpression kResponderPort(QStringLiteral("^waiting for data on port UDP (\\d+)$"),
                                        QRegularExpression::MultilineOption);

class TouchpanelSimExitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* folder : {"root", "runtime"})
            ASSERT_TRUE(QDir().mkpath(dir.filePath(QString::fromLatin1(folder))));
        ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The schema set and the sample settings where the panel's data store
        // looks for them, as the demo lays them out.
        ASSERT_TRUE(testsupport::copyTree(QStringLiteral(KILN_SCHEMA_SET_DIR),
                                          dir.filePath(QStringLiteral("root/usr/share/ozri/user/model/schemes"))));
        ASSERT_TRUE(testsupport::copyTree(QStringLiteral(KILN_SAMPLE_DATA_DIR "/system"),
                                          dir.filePath(QStringLiteral("root/system"))));
    }

    void TearDown() override
    {
        if (panel.state() != QProcess::NotRunning) {
            panel.kill();
            panel.waitForFinished();
        }
    }

    // Starts the panel with the view (the stand-in view unless given) for
    // all three views and waits until the view shows and the responder names
    // its port; with a view of the test's own, until that view has logged
    // its ready line.
    bool startPanel(std::uint16_t port)
    {
        // The time to the end is the program's: the leak checker's scan at
        // the end of the test build (most of a second, more on a loaded
        // machine) stays out of it. The other black-box runs check the
        // leaks.
        QProcessEnvironment environment =
            testsupport::panelProcessEnvironment(QDir(dir.path()), QStringLiteral(KILN_PANEL_LEAK_SUPPRESSIONS));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        panel.setProcessEnvironment(environment);
        panel.setWorkingDirectory(workingFolder.isEmpty() ? dir.path() : workingFolder);
        output.clear();
        errors.clear();
        panel.start(QStringLiteral(KILN_TOUCHPANEL_SIM),
                    {QStringLiteral("--sim-root=") + dir.filePath(QStringLiteral("root")),
                     QStringLiteral("--sim-port=") + QString::number(port), QStringLiteral("--mainview=") + view,
                     QStringLiteral("--quadrellview=") + view, QStringLiteral("--guiTyp2View=") + view});
        QElapsedTimer timer;
        timer.start();
        if (!panel.waitForStarted(kStartMs))
            return false;
        while (!(errors.contains(readyLine) && responderPort() != 0) && panel.state() == QProcess::Running &&
               timer.elapsed() < kStartMs) {
            panel.waitForReadyRead(100);
            output += panel.readAllStandardOutput();
            errors += panel.readAllStandardError();
        }
        startMs = timer.elapsed();
        return responderPort() != 0 && panel.state() == QProcess::Running;
    }

    std::uint16_t startPanelOnFreePort()
    {
        for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
            const std::uint16_t port = testsupport::freeLoopbackPort();
            if (port != 0 && startPanel(port))
                return port;
            if (!errors.contains(kBindFailure))
                return 0;
            panel.waitForFinished(kStartMs);
        }
        return 0;
    }

    quint16 responderPort() const
    {
        return quint16(kResponderPort.match(QString::fromUtf8(output)).captured(1).toUInt());
    }

    // The end's bound, stretched by a start-up slower than a quiet one.
    qint64 exitBoundMs() const { return kExitMs * std::max<qint64>(startMs, kQuietStartMs) / kQuietStartMs; }

    std::string consoles() const
    {
        return "started in " + std::to_string(startMs) + " ms\noutput:\n" + output.right(3000).toStdString() +
               "\nerrors:\n" + errors.right(3000).toStdString();
    }

    QString rootPath(const QString& relative) const { return dir.filePath(QStringLiteral("root/") + relative); }

    // Starts the panel with a view that downloads into destination from a
    // stand-in wget that never ends, and gives the stand-in's pid once it
    // runs.
    void startDownload(const QString& destination, qint64& wget)
    {
        const QString pidFile = dir.filePath(QStringLiteral("wget.pid"));
        const QByteArray standIn = "#!/bin/sh\necho $$ > \"" + QFile::encodeName(pidFile) + "\"\nexec sleep " +
                                   QByteArray::number(10 * kStartMs / 1000) + "\n";
        ASSERT_TRUE(dir.write(QStringLiteral("root/usr/bin/wget"), standIn));
        ASSERT_TRUE(QFile::setPermissions(rootPath(QStringLiteral("usr/bin/wget")),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(destination).path()));
        ASSERT_TRUE(
            dir.write(QStringLiteral("download.qml"), QString::fromLatin1(kDownloadView).arg(destination).toUtf8()));
        view = dir.filePath(QStringLiteral("download.qml"));
        readyLine = kDownloadStarted;
        ASSERT_NE(startPanelOnFreePort(), 0) << consoles();
        QElapsedTimer waiting;
        waiting.start();
        while (!dir.read(QStringLiteral("wget.pid")).endsWith('\n') && waiting.elapsed() < kStartMs)
            QThread::msleep(10);
        wget = dir.read(QStringLiteral("wget.pid")).trimmed().toLongLong();
        ASSERT_GT(wget, 0) << consoles();
    }

    testsupport::TempDir dir;
    QProcess panel;
    QString view = QStringLiteral(KILN_STANDIN_MAIN_VIEW);
    QByteArray readyLine = "qml: ovens: ";
    QString workingFolder;
    QByteArray output;
    QByteArray errors;
    qint64 startMs = 0;
};

TEST_F(TouchpanelSimExitTest, ResponderAndShareOnLoopbackAndSigtermEndsThePanel)
{
    const std::uint16_t linkPort = startPanelOnFreePort();
    ASSERT_NE(linkPort, 0) << consoles();
    EXPECT_TRUE(output.contains("Starting UDP Server...\nfileShareServer start \ndone...\n")) << consoles();

    QList<quint16> tcpPorts;
    QList<quint16> udpPorts;
    for (const ProcessSockets::Socket& socket : socketsBoundBy(panel.processId())) {
        EXPECT_EQ(socket.address, QStringLiteral("127.0.0.1"))
            << socket.protocol.toStdString() << " port " << socket.port;
        (socket.protocol.startsWith(QLatin1String("tcp")) ? tcpPorts : udpPorts).append(socket.port);
    }
    // The oven link and the share listen; the responder's socket is bound.
    ASSERT_EQ(tcpPorts.size(), 2) << consoles();
    EXPECT_TRUE(tcpPorts.contains(linkPort));
    EXPECT_EQ(udpPorts, QList<quint16>{responderPort()});

    QElapsedTimer stopping;
    stopping.start();
    ::kill(static_cast<pid_t>(panel.processId()), SIGTERM);
    ASSERT_TRUE(panel.waitForFinished(kStartMs)) << consoles();
    EXPECT_LE(stopping.elapsed(), exitBoundMs()) << consoles();
    errors += panel.readAllStandardError();
    EXPECT_EQ(panel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(panel.exitCode(), 0) << consoles();
    EXPECT_TRUE(errors.contains("TERMINATED FROM CONSOLE\n")) << consoles();
}

// SIGTERM in the midst of a download, while the GUI thread waits for wget,
// ends wget at once and the panel as usual, with status 0; the download
// fails and leaves nothing in the folder.
TEST_F(TouchpanelSimExitTest, SigtermInTheMidstOfADownloadEndsToolAndPanel)
{
    const QString target = rootPath(QStringLiteral("data/photos/background"));
    qint64 wget = 0;
    ASSERT_NO_FATAL_FAILURE(startDownload(target + QStringLiteral("/f.png"), wget));

    QElapsedTimer stopping;
    stopping.start();
    ::kill(static_cast<pid_t>(panel.processId()), SIGTERM);
    ASSERT_TRUE(panel.waitForFinished(kStartMs)) << consoles();
    const qint64 exitMs = stopping.elapsed();
    std::cout << "the panel ended " << exitMs << " ms after SIGTERM in the midst of a download" << std::endl;
    EXPECT_LE(exitMs, kExitInDownloadMs * std::max<qint64>(startMs, kQuietStartMs) / kQuietStartMs) << consoles();
    EXPECT_TRUE(hasEnded(wget));
    errors += panel.readAllStandardError();
    EXPECT_EQ(panel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(panel.exitCode(), 0) << consoles();
    EXPECT_TRUE(errors.contains("qml: download ended: false\n")) << consoles();
    EXPECT_TRUE(errors.contains("TERMINATED FROM CONSOLE\n")) << consoles();
    EXPECT_TRUE(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

// A panel killed in the midst of a download leaves wget's private folder
// beside the destination, here in a folder of downloads; the next start-up
// removes it, and a neighbour of such a name that no download made stays.
TEST_F(TouchpanelSimExitTest, StartUpRemovesTheFolderOfADownloadKilledWithThePanel)
{
    const QString target = rootPath(QStringLiteral("data/downloads"));
    ASSERT_TRUE(dir.write(QStringLiteral("root/data/downloads/.download-Kept00/received"), "kept"));
    workingFolder = rootPath(QStringLiteral("home/panel"));
    ASSERT_TRUE(QDir().mkpath(workingFolder));
    qint64 wget = 0;
    ASSERT_NO_FATAL_FAILURE(startDownload(target + QStringLiteral("/dl.bin"), wget));
    panel.kill();
    ASSERT_TRUE(panel.waitForFinished(kStartMs));
    QElapsedTimer waiting;
    waiting.start();
    while (!hasEnded(wget) && waiting.elapsed() < kStartMs)
        QThread::msleep(10);
    EXPECT_TRUE(hasEnded(wget));
    const QStringList privateFolders = QStringList{QStringLiteral(".download-*")};
    const QDir::Filters entries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    ASSERT_EQ(QDir(target).entryList(privateFolders, entries).size(), 2) << "the kill left no private folder";

    view = QStringLiteral(KILN_STANDIN_MAIN_VIEW);
    readyLine = "qml: ovens: ";
    ASSERT_NE(startPanelOnFreePort(), 0) << consoles();
    EXPECT_EQ(QDir(target).entryList(privateFolders, entries).join(QLatin1Char(' ')).toStdString(), ".download-Kept00");
    EXPECT_EQ(dir.read(QStringLiteral("root/data/downloads/.download-Kept00/received")), QByteArray("kept"));
}

// The start-up removes the private folders of unzip in the working folder
// and the screensaver's temporary pictures: a link of such a name goes
// without what it names; a neighbour stays, also a folder of a download's
// private name that no download of the panel made.
TEST_F(TouchpanelSimExitTest, StartUpRemovesWhatTheFilesServiceLeft)
{
    const QStringList leftovers = {QStringLiteral("home/panel/.unzip-y/a.txt"),
                                   QStringLiteral("data/photos/screensaver/pic.bmp.tmp")};
    for (const QString& leftover : leftovers)
        ASSERT_TRUE(dir.write(QStringLiteral("root/") + leftover, "left"));
    ASSERT_TRUE(QDir().mkpath(rootPath(QStringLiteral("home/panel/.unzip-empty"))));
    ASSERT_TRUE(dir.write(QStringLiteral("outside/kept.txt"), "outside"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside")), rootPath(QStringLiteral("home/panel/.unzip-z"))));
    const QStringList neighbours = {QStringLiteral("home/panel/keep.txt"),
                                    QStringLiteral("home/panel/unzip-y"),
                                    QStringLiteral("home/panel/.download-Abcdef/received"),
                                    QStringLiteral("data/photos/background/.download-Bcdefg/received"),
                                    QStringLiteral("data/photos/screensaver/pic.bmp"),
                                    QStringLiteral("data/photos/screensaver/pic.tmp")};
    for (const QString& neighbour : neighbours)
        ASSERT_TRUE(dir.write(QStringLiteral("root/") + neighbour, "kept"));
    workingFolder = rootPath(QStringLiteral("home/panel"));
    ASSERT_NE(startPanelOnFreePort(), 0) << consoles();

    for (const char* gone : {"home/panel/.unzip-y", "home/panel/.unzip-empty", "home/panel/.unzip-z",
                             "data/photos/screensaver/pic.bmp.tmp"}) {
        const QFileInfo entry(rootPath(QLatin1String(gone)));
        EXPECT_FALSE(entry.exists() || entry.isSymLink()) << gone;
    }
    EXPECT_EQ(dir.read(QStringLiteral("outside/kept.txt")), QByteArray("outside"));
    for (const QString& neighbour : neighbours)
        EXPECT_EQ(dir.read(QStringLiteral("root/") + neighbour), QByteArray("kept")) << neighbour.toStdString();
}

} // namespace
