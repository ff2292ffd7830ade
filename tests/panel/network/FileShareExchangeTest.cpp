#include "panel/network/FileShareExchange.h"

#include "platform/VolumeQuery.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

const int kWaitMs = testsupport::hangBoundMs();
const int kStallWaitMs = 50;

// One exchange between a listener on loopback and a client socket that
// plays the network tool. The exchange's waits only guard against a hang,
// so that a busy machine's late delivery never passes for a silent tool;
// a test that wants a stall shortens the read wait.
class FileShareExchangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        m_network.shareReadWaitMs = kWaitMs;
        m_network.shareWriteWaitMs = kWaitMs;
        connectExchange();
    }
    void TearDown() override { platform::VolumeQuery::setFunction({}); }

    // A new connection from the client and a new exchange on it.
    void connectExchange()
    {
        m_client.abort();
        m_client.connectToHost(QHostAddress::LocalHost, m_server.serverPort());
        ASSERT_TRUE(m_client.waitForConnected(kWaitMs));
        ASSERT_TRUE(m_server.waitForNewConnection(kWaitMs));
        m_exchange = std::make_unique<FileShareExchange>(m_server.nextPendingConnection(), m_network, share());
        m_finished = std::make_unique<QSignalSpy>(m_exchange.get(), &FileShareExchange::finished);
    }

    QString share() const { return m_dir.filePath(QStringLiteral("share")); }

    // Everything the panel sent until it closed the connection.
    QByteArray linesUntilClosed()
    {
        EXPECT_TRUE(m_finished->count() > 0 || m_finished->wait(kWaitMs));
        EXPECT_TRUE(
            QTest::qWaitFor([this] { return m_client.state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
        return m_client.readAll();
    }

    testsupport::TempDir m_dir;
    QTcpServer m_server;
    QTcpSocket m_client;
    platform::DiscoveryNetwork m_network;
    std::unique_ptr<FileShareExchange> m_exchange;
    std::unique_ptr<QSignalSpy> m_finished;
};

TEST_F(FileShareExchangeTest, ReceivesAFile)
{
    QSignalSpy received(m_exchange.get(), &FileShareExchange::fileReceived);
    m_exchange->start(false, false, false);
    m_client.write("fileInfo;photo.png;1000\n");
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_client.bytesAvailable() >= 31; }, kWaitMs));
    EXPECT_EQ(m_client.readAll(), QByteArray("qLum_Ready\nqLum_Awaiting_Image\n"));
    m_client.write(QByteArray(1000, 'p'));
    EXPECT_EQ(linesUntilClosed(), QByteArray("sendingSuccessful\n"));
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toString(), share() + "/photo.png");
    EXPECT_EQ(QFileInfo(share() + "/photo.png").size(), 1000);
}

// A file that came whole with its request, and bytes beyond its size, wait
// in the socket's buffer, several receive buffers of them: the file is
// taken whole and in order, the bytes beyond it are not written.
TEST_F(FileShareExchangeTest, AFileThatCameWithItsRequestIsTakenWhole)
{
    QByteArray content(int(3 * FileShareExchange::mciReceiveBufferSize + 5), Qt::Uninitialized);
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(' ' + (i * 31 + i / 1021) % 90);
    const QByteArray sent = "fileInfo;early.bin;" + QByteArray::number(content.size()) + '\n' + content + "XYZ";
    auto* const socket = m_exchange->findChild<QTcpSocket*>();
    ASSERT_NE(socket, nullptr);
    m_client.write(sent);
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket->bytesAvailable() == sent.size(); }, kWaitMs));
    QSignalSpy received(m_exchange.get(), &FileShareExchange::fileReceived);

    m_exchange->start(false, false, false);

    EXPECT_EQ(linesUntilClosed(), QByteArray("qLum_Ready\nqLum_Awaiting_Image\nsendingSuccessful\n"));
    EXPECT_EQ(received.count(), 1);
    QFile file(share() + "/early.bin");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    EXPECT_EQ(stored.size(), content.size());
    EXPECT_TRUE(stored == content);
}

TEST_F(FileShareExchangeTest, RefusalsFollowTheFlagsOrder)
{
    m_exchange->start(true, true, true);
    EXPECT_EQ(linesUntilClosed(), QByteArray("qLum_Ozri_Selected\n"));
}

// A transfer that ends before its announced size fails and leaves no
// partial file, whether the sender stalls with the connection open or cuts
// it midway; an older file of the name is gone as well.
TEST_F(FileShareExchangeTest, FailedTransferLeavesNoPartialFile)
{
    const struct
    {
        const char* name;
        bool cut;
    } cases[] = {{"stalled", false}, {"cut", true}};
    // The stalled sender's empty receive cycles pass in moments.
    m_network.shareReadWaitMs = kStallWaitMs;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        connectExchange();
        ASSERT_TRUE(m_dir.write(QStringLiteral("share/part.bin"), "older"));
        m_exchange->start(false, false, false);
        m_client.write("fileInfo;part.bin;1000\n");
        m_client.write(QByteArray(600, 'p'));
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_client.bytesAvailable() >= 31; }, kWaitMs));
        m_client.readAll();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QFileInfo(share() + "/part.bin").size() == 600; }, kWaitMs));
        if (test.cut)
            m_client.disconnectFromHost();
        const QByteArray lines = linesUntilClosed();
        if (!test.cut) {
            EXPECT_EQ(lines, QByteArray("sendingFailed\n"));
        }
        EXPECT_EQ(m_finished->count(), 1);
        EXPECT_FALSE(QFileInfo::exists(share() + "/part.bin"));
    }
}

TEST_F(FileShareExchangeTest, HostileRequestsAreRefusedBeforeAnyWrite)
{
    m_exchange->start(false, false, false);
    m_client.write("fileInfo;../x;3\n");
    EXPECT_EQ(linesUntilClosed(), QByteArray("qLum_Ready\nsendingFailed\n"));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("x"))));
}

TEST_F(FileShareExchangeTest, OtherRequestIsClosedWithoutAnswer)
{
    m_exchange->start(false, false, false);
    m_client.write("FileInfo;a;3\n");
    EXPECT_EQ(linesUntilClosed(), QByteArray("qLum_Ready\n"));
}

} // namespace
