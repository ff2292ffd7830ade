/*
 * Tests a UDP responder that answers the exact request "qLumIdent" with a kind name, '#', the
 * serial and a closing zero byte, sent to a configured reply port. The fixture binds it to
 * loopback with request port 0, so the system picks a free port that boundPort() reports. It then
 * runs run() on a std::thread and stops and joins that thread in TearDown. A DiscoveryProbe sends
 * the requests and collects the replies. The tests cover reply text by GUI type, ignored requests,
 * printed log lines, a reply socket that cannot be opened under a descriptor limit, and a port
 * already in use.
 */
#include "panel/network/DiscoveryResponder.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/DiscoveryProbe.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

#include <arpa/inet.h>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// The single bound for every wait on a reply, and the base of the child's process timeout.
const int kReplyWaitMs = testsupport::hangBoundMs();

// The responder on its own thread on loopback, answering to the probe.
class DiscoveryResponderTest : public ::testing::Test
{
protected:
    // open() runs before the thread starts, so a bind failure stops the test in its own thread.
    // Replies go to the probe's reply port.
    void start(const QString& serial, int guiType)
    {
        platform::DiscoveryNetwork network;
        network.bindAddress = QStringLiteral("127.0.0.1");
        network.requestPort = 0;
        network.replyPort = m_probe.replyPort();
        m_responder = std::make_unique<DiscoveryResponder>(network);
        ASSERT_TRUE(m_responder->open());
        m_thread = std::thread([this, serial, guiType] { m_responder->run(serial, guiType); });
    }

    // stop() comes first so that run() can return and the join can end.
    void TearDown() override
    {
        if (m_responder)
            m_responder->stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    // EXPECT rather than ASSERT: on failure an empty reply comes back, and the caller's comparison
    // fails as well.
    QByteArray ask(const QByteArray& request)
    {
        QByteArray reply;
        EXPECT_TRUE(m_probe.send(m_responder->boundPort(), request));
        EXPECT_TRUE(m_probe.waitForReply(&reply, kReplyWaitMs));
        return reply;
    }

    testsupport::DiscoveryProbe m_probe;
    std::unique_ptr<DiscoveryResponder> m_responder;
    std::thread m_thread;
};

TEST_F(DiscoveryResponderTest, AnswersWithKindAndSerial)
{
    start(QStringLiteral("SN123"), 1);
    // "topazglow#SN123" is 15 bytes, plus the zero byte, giving 16. The empty pending list proves
    // exactly one reply was sent.
    EXPECT_EQ(ask("qLumIdent"), QByteArray("topazglow#SN123\0", 16));
    EXPECT_TRUE(m_probe.pendingReplies().isEmpty());
}

TEST_F(DiscoveryResponderTest, GuiType2AndMissingSerial)
{
    start(QString(), 2);
    // GUI type 2 selects "prestiva2"; with an empty serial the reply is 10 characters plus the
    // zero byte, giving 11.
    EXPECT_EQ(ask("qLumIdent"), QByteArray("prestiva2#\0", 11));
}

TEST_F(DiscoveryResponderTest, MissingSerialForGuiType1)
{
    start(QString(), 1);
    EXPECT_EQ(ask("qLumIdent"), QByteArray("topazglow#\0", 11));
}

// The responder answers in order, so an answer to an ignored request would
// arrive before the answer to the valid one that follows it.
TEST_F(DiscoveryResponderTest, OnlyTheExactRequestIsAnswered)
{
    start(QStringLiteral("SN123"), 1);
    // Ignored cases: wrong case, a trailing newline, a leading space, 150 bytes of 'q', the exact
    // name padded to 150 bytes, and an empty datagram.
    const QByteArray ignored[] = {"qlumident", "qLumIdent\n", " qLumIdent", QByteArray(150, 'q'),
                                  "qLumIdent" + QByteArray(141, 'x'), QByteArray()};
    for (const QByteArray& request : ignored)
        ASSERT_TRUE(m_probe.send(m_responder->boundPort(), request));
    // Bytes after a zero byte that follows the name do not stop the answer.
    EXPECT_EQ(ask(QByteArray("qLumIdent\0xyz", 13)), QByteArray("topazglow#SN123\0", 16));
    EXPECT_TRUE(m_probe.pendingReplies().isEmpty());
}

TEST_F(DiscoveryResponderTest, ReplyGoesToTheReplyPortWhateverTheSourcePort)
{
    start(QStringLiteral("SN1"), 1);
    // The request leaves from source port 40000, yet the reply still reaches the probe's fixed
    // reply port.
    ASSERT_TRUE(m_probe.send(m_responder->boundPort(), "qLumIdent", 40000));
    QByteArray reply;
    ASSERT_TRUE(m_probe.waitForReply(&reply, kReplyWaitMs));
    EXPECT_EQ(reply, QByteArray("topazglow#SN1\0", 14));
}

TEST_F(DiscoveryResponderTest, PrintsWhatItReceivesAndAnswers)
{
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    start(QStringLiteral("SN123"), 1);
    ask("qLumIdent");
    const QByteArray text = out.text();
    // The startup line names the port the system chose.
    EXPECT_TRUE(text.contains("waiting for data on port UDP " + QByteArray::number(m_responder->boundPort()) + "\n"))
        << text.constData();
    EXPECT_TRUE(text.contains(" : qLumIdent \nBingo!!! \nsending data to '127.0.0.1' (IP : 127.0.0.1) \n"))
        << text.constData();
}

TEST_F(DiscoveryResponderTest, OtherGuiTypeSendsNothing)
{
    start(QStringLiteral("SN123"), 1);
    // GUI type 3 returns true but sends nothing, so the first reply to arrive is the type 2 one.
    EXPECT_TRUE(m_responder->sendWord("127.0.0.1", "SN", 3));
    EXPECT_TRUE(m_responder->sendWord("127.0.0.1", "SN", 2));
    QByteArray reply;
    ASSERT_TRUE(m_probe.waitForReply(&reply, kReplyWaitMs));
    EXPECT_EQ(reply, QByteArray("prestiva2#SN\0", 13));
    EXPECT_FALSE(m_responder->sendWord("not an address", "SN", 1));
}

// With no descriptor left the reply socket cannot be made: the failure is
// printed and the responder answers the next request once descriptors are
// free again. The sender's socket is made before the limit.
TEST_F(DiscoveryResponderTest, FailedReplyLeavesTheResponderRunning)
{
    // Redirecting stdout and lowering the descriptor limit stay inside the child process. Each
    // exit code other than 0 names the step that failed.
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [this] {
            // The responder's lines go to a file that the child watches.
            testsupport::TempDir dir;
            const QByteArray outPath = dir.localPath(QStringLiteral("out.txt"));
            if (!std::freopen(outPath.constData(), "w", stdout))
                return 5;
            // Opened before the limit, which leaves no descriptor to open it.
            const int watched = ::open(outPath.constData(), O_RDONLY | O_CLOEXEC);
            auto printed = [watched](const char* text) {
                char buffer[4096];
                // pread from offset 0 rereads the file from its start on each poll without moving
                // any file position; only the first 4096 bytes are searched.
                const ssize_t length = ::pread(watched, buffer, sizeof(buffer), 0);
                return length > 0 && QByteArray(buffer, int(length)).contains(text);
            };
            start(QStringLiteral("SN123"), 1);
            const int sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in destination {};
            destination.sin_family = AF_INET;
            destination.sin_port = htons(m_responder->boundPort());
            destination.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            auto request = [&] {
                return ::sendto(sender, "qLumIdent", 9, 0, reinterpret_cast<const sockaddr*>(&destination),
                                sizeof(destination)) == 9;
            };
            // The sanitizer's type checks need a descriptor the first time
            // they meet a type: the reply's steps run once beforehand.
            m_responder->sendWord("127.0.0.1", "SN", 3);
            // dup(0) returns the lowest free descriptor number. With the soft limit set to that
            // number, no new descriptor fits below it, while every open one stays usable. For
            // example, if 7 is free, only 0 to 6 remain allowed.
            const int lowestFree = ::dup(0);
            ::close(lowestFree);
            rlimit limit {};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            // The hard limit is kept so the old soft limit can be restored afterwards.
            const rlimit lowered {rlim_t(lowestFree), limit.rlim_max};
            if (sender < 0 || watched < 0 || ::setrlimit(RLIMIT_NOFILE, &lowered) != 0 || !request())
                return 2;
            QElapsedTimer waited;
            waited.start();
            // The responder must log its socket failure within the reply wait; until then the
            // child polls every 5 ms.
            while (!printed("cannot open socket ")) {
                if (waited.elapsed() > kReplyWaitMs)
                    return 4;
                QThread::msleep(5);
            }
            ::setrlimit(RLIMIT_NOFILE, &limit);
            QByteArray reply;
            std::fflush(stdout);
            const bool answered = request() && m_probe.waitForReply(&reply, kReplyWaitMs) &&
                                  reply == QByteArray("topazglow#SN123\0", 16);
            // The child stops and joins its own responder thread before returning its code.
            m_responder->stop();
            m_thread.join();
            return answered ? 0 : 3;
        },
        3 * kReplyWaitMs);
    EXPECT_EQ(result.exitCode, 0) << result.errors.constData();
}

// The first responder holds a system-chosen port, and the second asks for that same port.
TEST(DiscoveryResponderOpenTest, PortInUseFailsTheStart)
{
    platform::DiscoveryNetwork network;
    network.bindAddress = QStringLiteral("127.0.0.1");
    network.requestPort = 0;
    DiscoveryResponder first(network);
    ASSERT_TRUE(first.open());
    network.requestPort = first.boundPort();
    DiscoveryResponder second(network);
    // Capture starts after the first open, so only the second responder's output is compared, and
    // it must be exactly the bind failure line.
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    EXPECT_FALSE(second.open());
    EXPECT_EQ(out.text(), QByteArray("cannot bind port number ") + QByteArray::number(first.boundPort()) + " \n");
}

} // namespace
