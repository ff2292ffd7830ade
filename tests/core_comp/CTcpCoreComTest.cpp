/*
 * Tests CTcpCoreCom, a threaded TCP transport, over real loopback sockets in connect and listen
 * modes and in responder and requestor roles. Refused connects go to a port that is bound but
 * never listening; accepting peers are a PanelPeer or a raw client socket. Where attempts and
 * paces are counted, a ManualClock becomes the process clock, so pace sleeps only advance it.
 * SystemPaths is rooted in a temporary folder, so the DHCP pid file and the ifdown and ifup tools
 * used by network recovery are files the test writes. Console output is captured, normalised where
 * it differs per run, and compared whole.
 */
#include "core_comp/CTcpCoreCom.h"
#include "core_comp/CBrx2Exception.h"
#include "core_comp/CoreFrame.h"
#include "core_comp/CoreFrameBuilder.h"
#include "platform/MonotonicClock.h"
#include "platform/SystemPaths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/LatenessProbe.h"
#include "tests/support/ManualClock.h"
#include "tests/support/PanelPeer.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <dirent.h>
#include <regex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreComConfig;
using OZR_BRX2::CoreFrame;
using OZR_BRX2::CTcpCoreCom;

namespace {

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The transport ends a wait within a poll interval of a second, its
// one-second time-out within two; on an idle machine within three seconds.
constexpr std::int64_t kPromptEndMs = 3000;

// Waits until the condition holds; the bound only guards against a hang.
bool waitFor(const std::function<bool()>& condition)
{
    // Polls every 2 ms. The condition is tested once more after the loop, so one that turns true
    // right at the bound still returns true.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::hangBoundMs());
    while (!condition() && std::chrono::steady_clock::now() < end)
        pause(2);
    return condition();
}

// The real clock, installed as the process clock while it exists, that counts
// the sleeps begun on it: a thread that has begun one has done all it does
// before.
class SleepCountingClock : public platform::Clock
{
public:
    SleepCountingClock() { platform::Clock::setInstance(this); }
    ~SleepCountingClock() override { platform::Clock::setInstance(nullptr); }

    std::uint64_t nowMs() const override { return mReal.nowMs(); }
    void sleepMs(std::uint64_t ms) const override
    {
        // The count rises before the real sleep begins, so sleeps() > 0 shows the thread has
        // reached its first sleep even while it is still sleeping.
        ++mSleeps;
        mReal.sleepMs(ms);
    }

    int sleeps() const { return mSleeps.load(); }

private:
    platform::MonotonicClock mReal;
    // Mutable and atomic because sleepMs is const and is called from the transport's threads while
    // the test reads the count.
    mutable std::atomic<int> mSleeps{0};
};

// A loopback port that refuses connections: bound, never listening.
class RefusingPort
{
public:
    // Binding to port 0 lets the system pick a free port, which getsockname reads back. Since
    // listen is never called, connects to it are refused until the destructor closes the socket.
    RefusingPort()
        : mFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(mFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(mFd, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
    }
    ~RefusingPort() { ::close(mFd); }
    std::uint16_t port() const { return mPort; }

private:
    int mFd;
    std::uint16_t mPort;
};

// Collects the chunks handed to the receive callback.
class ChunkLog
{
public:
    // The callback captures this, so the log must outlive any transport it is handed to; it runs
    // on the transport's thread, hence the mutex.
    CTcpCoreCom::ReceiveCallback callback()
    {
        return [this](ByteVector chunk) {
            std::lock_guard<std::mutex> guard(mMutex);
            mChunks.push_back(std::move(chunk));
        };
    }
    std::vector<ByteVector> chunks() const
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // Returns a copy taken under the lock, so the test can read it while the transport
        // appends.
        return mChunks;
    }
    std::size_t count() const { return chunks().size(); }

private:
    mutable std::mutex mMutex;
    std::vector<ByteVector> mChunks;
};

// Thread ids, addresses and socket numbers change from run to run; replacing them with fixed text
// lets whole outputs be compared.
std::string normalised(const QByteArray& text)
{
    std::string result = text.toStdString();
    result = std::regex_replace(result, std::regex("Start TCP/IP communication thread [0-9]+ at 0x[0-9a-f]+\n"),
                                "Start TCP/IP communication thread\n");
    return std::regex_replace(result, std::regex("Close socket [0-9]+\n"), "Close socket #\n");
}

int countOf(const std::string& text, const std::string& fragment)
{
    int found = 0;
    // Searching on from one past each hit counts overlapping occurrences as well.
    for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
        ++found;
    return found;
}

std::string repeated(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// The descriptor of this process's TCP socket connected to the port; -1
// when there is none.
int socketConnectedTo(std::uint16_t port)
{
    // Walks this process's open descriptors. Non-numeric entries such as . read as 0 under atoi
    // and are skipped along with 1 and 2, and getpeername fails on anything that is not a
    // connected socket. If several match, the last one listed wins; an unreadable folder gives -1.
    DIR* folder = ::opendir("/proc/self/fd");
    int found = -1;
    while (dirent* entry = folder ? ::readdir(folder) : nullptr) {
        const int fd = std::atoi(entry->d_name);
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (fd > 2 && ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 &&
            peer.sin_family == AF_INET && ntohs(peer.sin_port) == port)
            found = fd;
    }
    if (folder)
        ::closedir(folder);
    return found;
}

class CTcpCoreComTest : public ::testing::Test
{
protected:
    // Each test resolves system paths such as var/run and sbin inside its own temporary folder,
    // and clears the root afterwards.
    void SetUp() override { platform::SystemPaths::setRoot(mRoot.path()); }
    void TearDown() override { platform::SystemPaths::setRoot(QString()); }

    // Defaults are loopback, endless retries (0, as RetriesZeroKeepsTryingUntilInterrupted shows),
    // a one-second pace and no network recovery.
    static CoreComConfig config(std::uint16_t port, std::uint32_t retries = 0, std::uint32_t pace = 1,
                                bool recovery = false)
    {
        CoreComConfig result;
        result.address = "127.0.0.1";
        result.port = port;
        result.retries = retries;
        result.pace = pace;
        result.networkRecovery = recovery;
        return result;
    }

    // Fake ifdown and ifup that log their calls into calls.log.
    void installInterfaceTools()
    {
        // Each tool is a shell script, executable by its owner, that appends its name and
        // arguments to calls.log in the temporary root. A test can then read which interface
        // commands ran and in what order.
        for (const char* tool : {"ifdown", "ifup"}) {
            const QString path = QStringLiteral("sbin/") + tool;
            mRoot.write(path, QByteArray("#!/bin/sh\necho \"") + tool + " $*\" >> \"" + mRoot.localPath("calls.log") +
                                  "\"\n");
            QFile::setPermissions(mRoot.filePath(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    testsupport::TempDir mRoot;
};

TEST_F(CTcpCoreComTest, RetriesFiveMakesFourAttemptsWithPaceThenAborts)
{
    testsupport::ManualClock clock(0);
    RefusingPort refusing;
    const std::string port = std::to_string(refusing.port());
    testsupport::StdStreamCapture output(STDOUT_FILENO);
    testsupport::StdStreamCapture errors(STDERR_FILENO);
    {
        CTcpCoreCom com(CTcpCoreCom::CONNECT, CTcpCoreCom::RESPONDER, config(refusing.port(), 5, 1, true), nullptr);
        com.start();
        com.join();
    }
    std::string expected = "TCP/IP CTcpCoreCom configuration:\n   addr    = 127.0.0.1\n   port    = " + port +
                           "\n   retry   = 5\nStart TCP/IP communication thread\n";
    // Four attempts each fail with a connect error and a 1-second pace. The fifth announcement is
    // followed at once by the abort, so the manual clock ends at 4 × 1000 = 4000 ms and stderr
    // holds four errors.
    for (int pass = 1; pass <= 4; ++pass)
        expected += "Trying to connect #" + std::to_string(pass) + "...\nPace phase 1 seconds...\n";
    // Shutdown is printed twice: once as the thread gives up and once more from the destructor.
    expected += "Trying to connect #5...\nMaximum amount of retries reached. Abort ...\n"
                "Shutting down TCP/IP connection ...\n"
                "Destroying TCP/IP communication object\nShutting down TCP/IP connection ...\n";
    EXPECT_EQ(normalised(output.text()), expected);
    EXPECT_EQ(errors.text().toStdString(), repeated("Can't connect to 127.0.0.1:" + port + "\n", 4));
    EXPECT_EQ(clock.nowMs(), 4000u);
}

TEST_F(CTcpCoreComTest, RetriesZeroKeepsTryingUntilInterrupted)
{
    testsupport::ManualClock clock(0);
    RefusingPort refusing;
    testsupport::StdStreamCapture output(STDOUT_FILENO);
    {
        CTcpCoreCom com(CTcpCoreCom::CONNECT, CTcpCoreCom::RESPONDER, config(refusing.port(), 0, 2), nullptr);
        com.start();
        // 40000 ms on the manual clock with a 2-second pace means at least 20 paces, and so at
        // least 20 attempts.
        ASSERT_TRUE(waitFor([&] { return clock.nowMs() >= 40000; }));
        com.interrupt();
        com.join();
    }
    const std::string text = output.text().toStdString();
    const int attempts = countOf(text, "Trying to connect #");
    EXPECT_GE(attempts, 20);
    EXPECT_EQ(countOf(text, "Maximum amount of retries reached"), 0);
    // Every fifth failed attempt in a row would reset the network; the
    // attempt cut short by the interruption may not count.
    const int warnings = countOf(text, "WARNING: ETH RECOVERY IS DISABLED FROM THE COMMAND LINE!\n");
    // E.g. 23 attempts allow exactly 4 warnings: (23 - 1) / 5 = 4 and 23 / 5 = 4. With recovery
    // off in the configuration, only the warning is printed.
    EXPECT_GE(warnings, (attempts - 1) / 5);
    EXPECT_LE(warnings, attempts / 5);
}

TEST_F(CTcpCoreComTest, InterruptEndsALongPacePromptly)
{
    RefusingPort refusing;
    // The pace is 100 s on the real clock, so join returning well within that shows the interrupt
    // cut the pace short.
    const std::uint32_t pace = 100;
    CTcpCoreCom com(CTcpCoreCom::CONNECT, CTcpCoreCom::RESPONDER, config(refusing.port(), 0, pace), nullptr);
    const auto startedAt = std::chrono::steady_clock::now();
    com.start();
    pause(100);
    com.interrupt();
    com.join();
    // Before the pace, which began after the start, could have ended.
    EXPECT_LT(std::chrono::steady_clock::now() - startedAt, std::chrono::seconds(pace));
}

TEST_F(CTcpCoreComTest, FifthFailedConnectSignalsTheDhcpClient)
{
    testsupport::ManualClock clock(0);
    RefusingPort refusing;
    testsupport::ChildProcess dhcpClient([] {
        ::sleep(static_cast<unsigned>(testsupport::hangBoundMs() / 1000));
        return 1;
    });
    // Its pid goes into the pid file the recovery reads. The child sleeps for the hang bound, so
    // only a signal ends it early, and its exit shows which signal the recovery sent.
    const pid_t pid = dhcpClient.pid();
    mRoot.write("var/run/udhcpc.eth0.pid", QByteArray::number(pid) + "\n");
    installInterfaceTools();
    testsupport::StdStreamCapture output(STDOUT_FILENO);
    testsupport::StdStreamCapture errors(STDERR_FILENO);
    {
        CTcpCoreCom com(CTcpCoreCom::CONNECT, CTcpCoreCom::RESPONDER, config(refusing.port(), 7, 1, true), nullptr);
        com.start();
        com.join();
    }
    const platform::ProcessResult child = dhcpClient.wait(testsupport::hangBoundMs());
    // With retries 7 there are six failed connects. The fifth triggers the recovery once, which
    // signals that pid with SIGUSR1 and runs neither ifdown nor ifup.
    EXPECT_EQ(child.signal, SIGUSR1);
    const std::string text = output.text().toStdString();
    EXPECT_EQ(countOf(text, "ETH RECOVERY: udhcp [PID " + std::to_string(pid) + "] triggered to refresh...\n"), 1)
        << text;
    EXPECT_EQ(countOf(errors.text().toStdString(), "Can't connect to 127.0.0.1:"), 6);
    EXPECT_FALSE(mRoot.exists("calls.log"));
}

TEST_F(CTcpCoreComTest, WithoutDhcpClientTheInterfaceIsRestartedOncePerFiveFailures)
{
    // An absent pid file, a zero pid and a non-numeric one each count as no usable DHCP client.
    const QByteArray pidFiles[] = {QByteArray(), "0\n", "udhcpc\n"};
    for (const QByteArray& pidFile : pidFiles) {
        testsupport::ManualClock clock(0);
        RefusingPort refusing;
        // Files from the previous case are removed, since all cases share the root folder.
        QFile::remove(mRoot.filePath("calls.log"));
        QFile::remove(mRoot.filePath("var/run/udhcpc.eth0.pid"));
        if (!pidFile.isEmpty())
            mRoot.write("var/run/udhcpc.eth0.pid", pidFile);
        installInterfaceTools();
        testsupport::StdStreamCapture errors(STDERR_FILENO);
        {
            CTcpCoreCom com(CTcpCoreCom::CONNECT, CTcpCoreCom::RESPONDER, config(refusing.port(), 12, 1, true),
                            nullptr);
            com.start();
            com.join();
        }
        // Retries 12 gives eleven failed connects, so the recovery runs at the fifth and tenth.
        // That gives two ifdown/ifup pairs on eth0 and two error messages.
        EXPECT_EQ(mRoot.read("calls.log"), "ifdown eth0\nifup eth0\nifdown eth0\nifup eth0\n") << pidFile.constData();
        EXPECT_EQ(countOf(errors.text().toStdString(), "ERROR: UDHCPC PID DETECTION FAILED!\nTrying ifup eth0 ...\n"),
                  2);
    }
}

TEST_F(CTcpCoreComTest, ConnectedPassServesUntilThePeerHangsUp)
{
    testsupport::PanelPeer peer;
    const std::string port = std::to_string(peer.port());
    ChunkLog log;
    testsupport::StdStreamCapture output(STDOUT_FILENO);
    testsupport::StdStreamCapture errors(STDERR_FILENO);
    {
        CTcpCoreCom com(CTcpCoreCom::CONNECT, CTcpCoreCom::RESPONDER, config(peer.port(), 5), log.callback());
        com.start();
        ASSERT_TRUE(peer.acceptBoard(testsupport::hangBoundMs()));
        ASSERT_TRUE(waitFor([&] { return com.isConnected(); }));
        EXPECT_EQ(com.configText(), "127.0.0.1:" + port);
        // Closing the panel's side ends the responder's pass by itself; the thread stops without
        // an interrupt.
        peer.closeBoard();
        ASSERT_TRUE(waitFor([&] { return !com.isRunning(); }));
        com.join();
        EXPECT_FALSE(com.isConnected());
    }
    const std::string expected = "TCP/IP CTcpCoreCom configuration:\n   addr    = 127.0.0.1\n   port    = " + port +
                                 "\n   retry   = 5\nStart TCP/IP communication thread\n"
                                 "Trying to connect #1...\nSuccessfully connected to 127.0.0.1:" +
                                 port +
                                 "\nConnection successfull\nOperating in responder mode\n"
                                 "Shutting down TCP/IP connection ...\nClose socket #\nDisconnected from 127.0.0.1\n"
                                 "Destroying TCP/IP communication object\nShutting down TCP/IP connection ...\n";
    EXPECT_EQ(normalised(output.text()), expected);
    // The hang-up is reported on stderr as a failed connection.
    EXPECT_EQ(errors.text(), "Do Active listen: Remote site of connection hung up\nconnection failed!\n");
    // An empty chunk opens and one closes the stream.
    const std::vector<ByteVector> chunks = log.chunks();
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_TRUE(chunks.front().empty());
    EXPECT_TRUE(chunks.back().empty());
}

TEST_F(CTcpCoreComTest, EmptyAddressConnectsToLoopback)
{
    testsupport::PanelPeer peer;
    CoreComConfig local = config(peer.port());
    local.address.clear();
    testsupport::StdStreamCapture output(STDOUT_FILENO);
    {
        CTcpCoreCom com(CTcpCoreCom::CONNECT, CTcpCoreCom::RESPONDER, local, nullptr);
        com.start();
        ASSERT_TRUE(peer.acceptBoard(testsupport::hangBoundMs()));
        ASSERT_TRUE(waitFor([&] { return com.isConnected(); }));
    }
    const std::string text = output.text().toStdString();
    EXPECT_NE(text.find("   addr    = \n"), std::string::npos);
    EXPECT_NE(text.find("No IP address provided. Using 127.0.0.1 (local).\nSuccessfully connected to 127.0.0.1:" +
                        std::to_string(peer.port()) + "\n"),
              std::string::npos)
        << text;
}

TEST_F(CTcpCoreComTest, ResponderHandsOverChunksAndSendsQueuedFrames)
{
    testsupport::PanelPeer peer;
    ChunkLog log;
    CTcpCoreCom com(CTcpCoreCom::CONNECT, CTcpCoreCom::RESPONDER, config(peer.port()), log.callback());
    com.start();
    ASSERT_TRUE(peer.acceptBoard(testsupport::hangBoundMs()));
    const std::vector<ByteVector> requests{CoreFrame::plain(6), CoreFrame::plain(9), CoreFrame::withByte(3, 50)};
    // Three frames go out in one write. The test expects them back as one second chunk, after the
    // empty chunk that opens the stream, so the callback gets them without the frames being split
    // apart.
    ASSERT_TRUE(peer.send(testsupport::PanelPeer::joined(requests)));
    ASSERT_TRUE(waitFor([&] { return log.count() == 2; }));
    EXPECT_EQ(log.chunks()[1], testsupport::PanelPeer::joined(requests));

    // The receipts returned by queueReply are positive, and the queued replies reach the panel in
    // queue order.
    EXPECT_GT(com.queueReply(CoreFrame::standardReply(6, 0), false), 0);
    EXPECT_GT(com.queueReply(CoreFrame::standardReply(9, 0), false), 0);
    ASSERT_TRUE(peer.waitForFrames(2, testsupport::hangBoundMs()));
    EXPECT_EQ(peer.frames(), (std::vector<ByteVector>{CoreFrame::standardReply(6, 0), CoreFrame::standardReply(9, 0)}));
}

TEST_F(CTcpCoreComTest, ConnectedSocketSendsWithoutDelay)
{
    testsupport::PanelPeer peer;
    ChunkLog log;
    CTcpCoreCom com(CTcpCoreCom::CONNECT, CTcpCoreCom::RESPONDER, config(peer.port()), log.callback());
    com.start();
    ASSERT_TRUE(peer.acceptBoard(testsupport::hangBoundMs()));

    // The board sets its options right after its connect returns, which
    // may be after the panel has accepted.
    ASSERT_TRUE(waitFor([&] { return com.isConnected(); }));
    // The board's own socket is found through /proc/self/fd by its peer port, and then its
    // TCP_NODELAY option is read.
    const int fd = socketConnectedTo(peer.port());
    ASSERT_GE(fd, 0);
    int noDelay = 0;
    socklen_t length = sizeof noDelay;
    ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
    EXPECT_NE(noDelay, 0);
}

TEST_F(CTcpCoreComTest, NothingIsSentWithoutConnection)
{
    testsupport::PanelPeer peer;
    CTcpCoreCom com(CTcpCoreCom::CONNECT, CTcpCoreCom::RESPONDER, config(peer.port()), nullptr);
    // Without a connection sendDirect sends nothing and returns 0, while queueReply still hands
    // out receipts 1 and 2. After disconnect, a start and a connection, only frame 3 reaches the
    // panel, and receipts keep counting from where they were.
    EXPECT_EQ(com.sendDirect(CoreFrame::plain(4)), 0);
    EXPECT_EQ(com.queueReply(CoreFrame::plain(1), false), 1);
    EXPECT_EQ(com.queueReply(CoreFrame::plain(2), false), 2);
    com.disconnect();

    com.start();
    ASSERT_TRUE(peer.acceptBoard(testsupport::hangBoundMs()));
    ASSERT_TRUE(waitFor([&] { return com.isConnected(); }));
    EXPECT_EQ(com.queueReply(CoreFrame::plain(3), false), 3);
    ASSERT_TRUE(peer.waitForFrames(1, testsupport::hangBoundMs()));
    // Gives any stray frame time to arrive before the exact comparison.
    pause(100);
    EXPECT_EQ(peer.frames(), std::vector<ByteVector>{CoreFrame::plain(3)});
}

TEST_F(CTcpCoreComTest, SendDirectWritesWholeFramesUpToTheBufferSize)
{
    testsupport::PanelPeer peer;
    CTcpCoreCom com(CTcpCoreCom::CONNECT, CTcpCoreCom::RESPONDER, config(peer.port()), nullptr);
    com.start();
    ASSERT_TRUE(peer.acceptBoard(testsupport::hangBoundMs()));
    ASSERT_TRUE(waitFor([&] { return com.isConnected(); }));

    OZR_BRX2::CoreFrameBuilder builder(OZR_BRX2::D_COMU_CMD_FILE_READ, OZR_BRX2::kDirectionReply);
    // Fills the payload up to IO_BUFFER_SIZE, so the frame, header included, is exactly the
    // 65000-byte buffer and is sent whole. One byte more is refused by both sendDirect and
    // queueReply; each returns 0 and prints the same refusal.
    for (std::size_t i = OZR_BRX2::kFrameHeaderSize; i < CTcpCoreCom::IO_BUFFER_SIZE; ++i)
        builder.u8(static_cast<std::uint8_t>(i * 7));
    const ByteVector largest = builder.frame();
    EXPECT_EQ(com.sendDirect(largest), 65000);

    ByteVector oversize = largest;
    oversize.push_back(0);
    testsupport::StdStreamCapture errors(STDERR_FILENO);
    EXPECT_EQ(com.sendDirect(oversize), 0);
    EXPECT_EQ(com.queueReply(oversize, false), 0);
    EXPECT_EQ(errors.text(), "Frame of 65001 byte(s) exceeds the I/O buffer of 65000 bytes, not sent\n"
                             "Frame of 65001 byte(s) exceeds the I/O buffer of 65000 bytes, not sent\n");

    ASSERT_TRUE(peer.waitForFrames(1, testsupport::hangBoundMs()));
    pause(100);
    EXPECT_EQ(peer.frames(), std::vector<ByteVector>{largest});
    EXPECT_FALSE(peer.streamCorrupted());
}

TEST_F(CTcpCoreComTest, SendDirectToAVanishedPeerNeverKillsTheProcess)
{
    testsupport::PanelPeer peer;
    CTcpCoreCom com(CTcpCoreCom::CONNECT, CTcpCoreCom::RESPONDER, config(peer.port()), nullptr);
    com.start();
    ASSERT_TRUE(peer.acceptBoard(testsupport::hangBoundMs()));
    ASSERT_TRUE(waitFor([&] { return com.isConnected(); }));
    peer.closeBoard();
    // Writes into the closed connection fail; none of them raises SIGPIPE.
    for (int i = 0; i < 50 && com.isConnected(); ++i)
        com.sendDirect(CoreFrame::plain(4));
    // The thread ends as after any hang-up, and the test process is still alive to see it.
    ASSERT_TRUE(waitFor([&] { return !com.isRunning(); }));
}

TEST_F(CTcpCoreComTest, DestructorStopsAServingTransport)
{
    testsupport::PanelPeer peer;
    auto com =
        std::make_unique<CTcpCoreCom>(CTcpCoreCom::CONNECT, CTcpCoreCom::RESPONDER, config(peer.port()), nullptr);
    com->start();
    ASSERT_TRUE(peer.acceptBoard(testsupport::hangBoundMs()));
    ASSERT_TRUE(waitFor([&] { return com->isConnected(); }));
    const testsupport::LatenessProbe lateness;
    const auto started = std::chrono::steady_clock::now();
    // Destroying the transport stops its serving thread and closes the connection within
    // kPromptEndMs, widened by what the probe reports.
    com.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, lateness.widened(kPromptEndMs));
    EXPECT_TRUE(peer.waitForClose(testsupport::hangBoundMs()));
}

TEST_F(CTcpCoreComTest, RequestorStoresAnswersUnderTheirReceipt)
{
    testsupport::PanelPeer peer;
    CTcpCoreCom com(CTcpCoreCom::CONNECT, CTcpCoreCom::REQUESTOR, config(peer.port()), nullptr);
    com.start();
    ASSERT_TRUE(peer.acceptBoard(testsupport::hangBoundMs()));
    ASSERT_TRUE(waitFor([&] { return com.isConnected(); }));

    // With true the frame asks for an answer, which is kept under the returned receipt until
    // findByReceipt takes it.
    const int receipt = com.queueReply(CoreFrame::plain(5), true);
    ASSERT_TRUE(peer.waitForFrames(1, testsupport::hangBoundMs()));
    const ByteVector answer = CoreFrame::standardReply(5, 0);
    ASSERT_TRUE(peer.send(answer));
    EXPECT_EQ(com.waitResponse(receipt, 5), 0);
    EXPECT_EQ(com.responseQueueText(),
              std::to_string(receipt) + ": 05 FF 00 05 00 " + std::string(33, ' ') + "  |.\xFF...|\n");
    ByteVector out{0xAA};
    // findByReceipt appends: 0xAA stays in front of the five answer bytes, and the entry leaves
    // the queue, whose text is then empty.
    com.findByReceipt(receipt, out);
    EXPECT_EQ(out, (ByteVector{0xAA, 5, 0xFF, 0x00, 0x05, 0}));
    EXPECT_EQ(com.responseQueueText(), "");

    testsupport::StdStreamCapture errors(STDERR_FILENO);
    // A second lookup finds nothing, leaves out unchanged and reports the receipt on stderr.
    com.findByReceipt(receipt, out);
    EXPECT_EQ(out.size(), 6u);
    EXPECT_EQ(errors.text().toStdString(), "Can't find response with receipt number " + std::to_string(receipt) + "\n");
}

TEST_F(CTcpCoreComTest, FlushStopsAfterTheFirstFrameWithoutAnswer)
{
    testsupport::PanelPeer peer;
    CTcpCoreCom com(CTcpCoreCom::CONNECT, CTcpCoreCom::REQUESTOR, config(peer.port()), nullptr);
    // connectByMode connects on this thread without start, so only flush does any sending here.
    ASSERT_TRUE(com.connectByMode());
    ASSERT_TRUE(peer.acceptBoard(testsupport::hangBoundMs()));
    const int asked = com.queueReply(CoreFrame::plain(5), true);
    com.queueReply(CoreFrame::plain(8), false);
    com.queueReply(CoreFrame::plain(9), true);
    std::thread answerer([&] {
        if (peer.waitForFrames(1, testsupport::hangBoundMs()))
            peer.send(CoreFrame::standardReply(5, 0));
    });
    testsupport::StdStreamCapture output(STDOUT_FILENO);
    // Flush sends frame 5 and waits for its answer, which the helper thread sends once frame 5
    // arrives. It then sends frame 8, which asks for none, and stops; frame 9 stays unsent.
    com.flush();
    answerer.join();
    EXPECT_EQ(output.text(), "Flush send queue ...\nSend queue flushed\n");
    ASSERT_TRUE(peer.waitForFrames(2, testsupport::hangBoundMs()));
    pause(100);
    EXPECT_EQ(peer.frames(), (std::vector<ByteVector>{CoreFrame::plain(5), CoreFrame::plain(8)}));
    // The answer to frame 5 was stored during the flush, so this wait finds it and returns 0.
    EXPECT_EQ(com.waitResponse(asked, 1), 0);
}

TEST_F(CTcpCoreComTest, WaitResponseGivesUpAfterItsTimeOut)
{
    testsupport::PanelPeer peer;
    CTcpCoreCom com(CTcpCoreCom::CONNECT, CTcpCoreCom::REQUESTOR, config(peer.port()), nullptr);
    com.start();
    ASSERT_TRUE(peer.acceptBoard(testsupport::hangBoundMs()));
    ASSERT_TRUE(waitFor([&] { return com.isConnected(); }));

    const int receipt = com.queueReply(CoreFrame::plain(5), true);
    testsupport::StdStreamCapture errors(STDERR_FILENO);
    const testsupport::LatenessProbe lateness;
    const auto started = std::chrono::steady_clock::now();
    // With no answer within the 1-second time-out, waitResponse throws. The transport then
    // disconnects and its thread ends, which the checks after the catch confirm.
    try {
        com.waitResponse(receipt, 1);
        ADD_FAILURE() << "no time-out";
    } catch (const OZR_BRX2::CBrx2Exception& exception) {
        EXPECT_STREQ(exception.what(), "Timeout occured while waiting for response");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, lateness.widened(kPromptEndMs));
    ASSERT_TRUE(waitFor([&] { return !com.isRunning(); }));
    EXPECT_NE(errors.text().indexOf("Disconnect because of timeout occured\n"), -1);
    EXPECT_FALSE(com.isConnected());
}

TEST_F(CTcpCoreComTest, ListenModeAcceptsOneConnection)
{
    ChunkLog log;
    // Port 0 lets the system choose; portInUse reports the port actually bound once it is
    // non-zero.
    CoreComConfig listening = config(0);
    testsupport::StdStreamCapture output(STDOUT_FILENO);
    std::uint16_t port = 0;
    {
        CTcpCoreCom com(CTcpCoreCom::LISTEN, CTcpCoreCom::RESPONDER, listening, log.callback());
        com.start();
        ASSERT_TRUE(waitFor([&] { return com.portInUse() != 0; }));
        port = com.portInUse();

        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_TRUE(waitFor([&] { return com.isConnected(); }));
        const ByteVector frame = CoreFrame::plain(8);
        // MSG_NOSIGNAL keeps a failed send from raising SIGPIPE in the test; the plain frame is 4
        // bytes.
        ASSERT_EQ(::send(client, frame.data(), frame.size(), MSG_NOSIGNAL), 4);
        ASSERT_TRUE(waitFor([&] { return log.count() == 2; }));
        EXPECT_EQ(log.chunks()[1], frame);
        ::close(client);
    }
    const std::string text = output.text().toStdString();
    // The configured port 0 is printed, while the connect message names the real port.
    EXPECT_NE(text.find("Listening on port 0\n"), std::string::npos);
    EXPECT_NE(text.find("127.0.0.1 successfully connected to port " + std::to_string(port) + "\n"), std::string::npos)
        << text;
}

TEST_F(CTcpCoreComTest, ListenModeWaitEndsWithTheTransport)
{
    auto com = std::make_unique<CTcpCoreCom>(CTcpCoreCom::LISTEN, CTcpCoreCom::RESPONDER, config(0), nullptr);
    com->start();
    ASSERT_TRUE(waitFor([&] { return com->portInUse() != 0; }));
    const testsupport::LatenessProbe lateness;
    const auto started = std::chrono::steady_clock::now();
    // Destroying the transport must end its wait for a connection promptly even though nobody
    // connects.
    com.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, lateness.widened(kPromptEndMs));
}

TEST_F(CTcpCoreComTest, WaitConnectedReturnsOnceConnected)
{
    testsupport::PanelPeer peer;
    CTcpCoreCom com(CTcpCoreCom::CONNECT, CTcpCoreCom::RESPONDER, config(peer.port()), nullptr);
    testsupport::StdStreamCapture output(STDOUT_FILENO);
    const SleepCountingClock clock;
    std::thread waiter([&] { com.waitConnected(); });
    // The waiter sleeps once it has found the transport unconnected.
    ASSERT_TRUE(waitFor([&] { return clock.sleeps() > 0; }));
    // The transport is started only now, so the output must show at least one 1-second wait before
    // the success line.
    com.start();
    ASSERT_TRUE(peer.acceptBoard(testsupport::hangBoundMs()));
    waiter.join();
    EXPECT_TRUE(com.isConnected());
    const std::string text = output.text().toStdString();
    EXPECT_NE(text.find("Wait until connected ...\nNot yet connected. Wait 1 second ...\n"), std::string::npos);
    EXPECT_NE(text.find("Successfully connected\n"), std::string::npos);
}

} // namespace
