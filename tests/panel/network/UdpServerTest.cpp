// The discovery and file-share service as the panel starts it: the GUI type
// and serial read from a settings file by the real data store, the
// responder on loopback against the discovery probe, and the file share
// against the file-share tool with its hostile modes, on free ports and with
// short waits, the share folder below a temporary root.
#include "panel/network/UdpServer.h"

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "platform/SystemPaths.h"
#include "platform/VolumeQuery.h"
#include "tests/support/DiscoveryProbe.h"
#include "tests/support/FileShareTool.h"
#include "tests/support/HangBound.h"
#include "tests/support/MetaObjectBoundary.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <memory>
#include <type_traits>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using testsupport::FileShareTool;

namespace {

const int kWaitMs = testsupport::hangBoundMs();
// The share's waits when a test waits for them to pass.
const int kShortWaitMs = 30;
const QRegularExpression kResponderLine(QStringLiteral("^waiting for data on port UDP \\d+\n"),
                                        QRegularExpression::MultilineOption);

// The QML boundary: no properties, no enumerations.
TEST(UdpServerQmlTest, MetaObjectFollowsTheBoundaryTable)
{
    testsupport::expectMethods(UdpServer::staticMetaObject,
                               {
                                   {QMetaMethod::Signal, "receivingFileSuccessful(QString)", "void", {"fileName"}},
                                   {QMetaMethod::Signal, "receivingNewFile()", "void", {}},
                                   {QMetaMethod::Slot, "onNewConncetion()", "void", {}},
                                   {QMetaMethod::Slot, "startDownloadFile(bool,bool,bool)", "void", {}},
                                   {QMetaMethod::Method, "backgroundStartUdpServer()", "void", {}},
                                   {QMetaMethod::Method, "sendWord(const char*,const char*,int)", "void", {}},
                               });
    const QMetaObject& meta = UdpServer::staticMetaObject;
    EXPECT_EQ(meta.propertyCount(), meta.propertyOffset());
    EXPECT_EQ(meta.enumeratorCount(), meta.enumeratorOffset());
}

// The service on loopback with the data store's settings below a temporary
// root; the share folder lies below the root too.
class UdpServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SystemPaths::setRoot(m_root.path());
        m_network.bindAddress = QStringLiteral("127.0.0.1");
        m_network.requestPort = 0;
        m_network.sharePort = 0;
        m_network.replyPort = m_probe.replyPort();
        m_network.shareWriteWaitMs = kWaitMs;
        m_network.shareReadWaitMs = kWaitMs;
    }

    void TearDown() override
    {
        m_server.reset();
        platform::VolumeQuery::setFunction({});
        platform::SystemPaths::setRoot(QString());
    }

    // Loads a settings file whose Current element holds the given elements
    // from the folder "settings" of the folder.
    static bool load(DataStoreAccess& store, const testsupport::TempDir& folder, const QByteArray& current)
    {
        return folder.write(QStringLiteral("settings/Settings.xml"),
                            "<Settings><Current><DeviceType>Prestiva</DeviceType>" + current +
                                "</Current></Settings>\n") &&
               store.init(QStringLiteral(KILN_SCHEMA_SET_DIR), QString(), QString(),
                          folder.filePath(QStringLiteral("settings")), folder.filePath(QStringLiteral("users")),
                          folder.filePath(QStringLiteral("desktops")), 0);
    }

    void loadSettings(const QByteArray& current)
    {
        ASSERT_TRUE(load(m_store, m_root, current));
        m_parser = m_store.getDataStoreParser();
    }

    // Creates the service, which starts at once, and gives what it printed.
    QString startServer()
    {
        testsupport::StdStreamCapture out(STDOUT_FILENO);
        m_server = std::make_unique<UdpServer>(&m_engine, m_parser, m_network);
        m_newFile = std::make_unique<QSignalSpy>(m_server.get(), &UdpServer::receivingNewFile);
        m_fileReceived = std::make_unique<QSignalSpy>(m_server.get(), &UdpServer::receivingFileSuccessful);
        return withoutResponderLines(out.text());
    }

    // A responder prints its first line from its own thread at any time,
    // also one of an earlier test that is ending.
    static QString withoutResponderLines(const QByteArray& printed)
    {
        return QString::fromLatin1(printed).remove(kResponderLine);
    }

    QString shareFolder() const { return m_root.filePath(QStringLiteral("data/downloads/share")); }
    QString sharePath(const QString& name) const { return shareFolder() + QLatin1Char('/') + name; }

    testsupport::TempDir m_root;
    QQmlEngine m_engine;
    DataStoreAccess m_store{&m_engine};
    DataStoreParser* m_parser = nullptr;
    testsupport::DiscoveryProbe m_probe;
    platform::DiscoveryNetwork m_network;
    std::unique_ptr<UdpServer> m_server;
    std::unique_ptr<QSignalSpy> m_newFile;
    std::unique_ptr<QSignalSpy> m_fileReceived;
};

// A port that no socket of the protocol holds at this moment.
template <typename Socket> quint16 freePort()
{
    Socket socket;
    if constexpr (std::is_same_v<Socket, QTcpServer>)
        return socket.listen(QHostAddress::LocalHost, 0) ? socket.serverPort() : 0;
    else
        return socket.bind(QHostAddress(QHostAddress::LocalHost), 0) ? socket.localPort() : 0;
}

struct NotStartingCase
{
    const char* name;
    QByteArray current;
};

class UdpServerNotStarting : public UdpServerTest, public ::testing::WithParamInterface<NotStartingCase>
{
};

// Neither the responder nor the share runs: both ports stay free, and the
// share folder keeps what it holds.
TEST_P(UdpServerNotStarting, NothingListensAndTheShareKeepsItsFiles)
{
    loadSettings(GetParam().current);
    m_network.requestPort = freePort<QUdpSocket>();
    m_network.sharePort = freePort<QTcpServer>();
    ASSERT_TRUE(m_root.write(QStringLiteral("data/downloads/share/kept.png"), "kept"));

    EXPECT_EQ(startServer(), QStringLiteral("UDP Server NOT starting for guiType 0 ...\n"));

    EXPECT_EQ(m_root.read(QStringLiteral("data/downloads/share/kept.png")), QByteArray("kept"));
    EXPECT_EQ(m_server->discoveryPort(), 0);
    EXPECT_EQ(m_server->sharePort(), 0);
    QUdpSocket discovery;
    EXPECT_TRUE(discovery.bind(QHostAddress(QHostAddress::LocalHost), m_network.requestPort));
    QTcpServer share;
    EXPECT_TRUE(share.listen(QHostAddress::LocalHost, m_network.sharePort));
}

INSTANTIATE_TEST_SUITE_P(
    GuiTypes, UdpServerNotStarting,
    ::testing::Values(NotStartingCase{"GuiType0", "<GuiType>0</GuiType><PanelSerial>SN123</PanelSerial>"},
                      NotStartingCase{"GuiType3", "<GuiType>3</GuiType><PanelSerial>SN123</PanelSerial>"},
                      NotStartingCase{"GuiTypeMissing", "<PanelSerial>SN123</PanelSerial>"}),
    [](const ::testing::TestParamInfo<NotStartingCase>& info) { return std::string(info.param.name); });

struct AnswerCase
{
    const char* name;
    QByteArray current;
    QByteArray reply;
};

class UdpServerAnswers : public UdpServerTest, public ::testing::WithParamInterface<AnswerCase>
{
};

// The settings' GUI type and serial make the answer; the start empties the
// share folder and opens the share; a second start changes nothing.
TEST_P(UdpServerAnswers, StartsFromTheSettingsAndAnswersDiscovery)
{
    loadSettings(GetParam().current);
    ASSERT_TRUE(m_root.write(QStringLiteral("data/downloads/share/old.png"), "old"));

    EXPECT_EQ(startServer(), QStringLiteral("Starting UDP Server...\nfileShareServer start \ndone...\n"));

    EXPECT_FALSE(QFileInfo::exists(shareFolder()));
    EXPECT_NE(m_server->sharePort(), 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_server->discoveryPort() != 0; }, kWaitMs));
    ASSERT_TRUE(m_probe.send(m_server->discoveryPort(), "qLumIdent"));
    QByteArray reply;
    ASSERT_TRUE(m_probe.waitForReply(&reply, kWaitMs));
    EXPECT_EQ(reply, GetParam().reply);

    const quint16 discoveryPort = m_server->discoveryPort();
    const quint16 sharePort = m_server->sharePort();
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    m_server->backgroundStartUdpServer();
    EXPECT_EQ(withoutResponderLines(out.text()), QStringLiteral("UDP Server already running! \n"));
    EXPECT_EQ(m_server->discoveryPort(), discoveryPort);
    EXPECT_EQ(m_server->sharePort(), sharePort);
}

INSTANTIATE_TEST_SUITE_P(
    GuiTypes, UdpServerAnswers,
    ::testing::Values(AnswerCase{"GuiType1", "<GuiType>1</GuiType><PanelSerial>SN123</PanelSerial>",
                                 QByteArray("topazglow#SN123\0", 16)},
                      AnswerCase{"GuiType2", "<GuiType>2</GuiType><PanelSerial>SN123</PanelSerial>",
                                 QByteArray("prestiva2#SN123\0", 16)},
                      AnswerCase{"NoSerial", "<GuiType>1</GuiType>", QByteArray("topazglow#\0", 11)}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// The share of a started service (GUI type 1) and the tools that meet it.
// The settings are loaded once for the suite.
class UdpServerShareTest : public UdpServerTest
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new testsupport::TempDir;
        s_engine = new QQmlEngine;
        s_store = new DataStoreAccess(s_engine);
        s_loaded = load(*s_store, *s_folder, "<GuiType>1</GuiType><PanelSerial>SN123</PanelSerial>");
    }

    static void TearDownTestSuite()
    {
        delete s_store;
        delete s_engine;
        delete s_folder;
    }

    void SetUp() override
    {
        UdpServerTest::SetUp();
        ASSERT_TRUE(s_loaded);
        m_parser = s_store->getDataStoreParser();
    }

    void start()
    {
        startServer();
        ASSERT_NE(m_server->sharePort(), 0);
    }

    // A tool that has connected and been announced.
    std::unique_ptr<FileShareTool> connectTool()
    {
        const int announced = m_newFile->count();
        auto tool = std::make_unique<FileShareTool>(m_server->sharePort());
        EXPECT_TRUE(tool->isConnected());
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_newFile->count() > announced; }, kWaitMs));
        return tool;
    }

    // Plays the script against the flags until the tool and the panel's
    // exchange have ended; what the tool received.
    QByteArray exchange(const FileShareTool::Script& script, bool ozriSelected = false, bool busy = false,
                        bool desktopNotVisible = false)
    {
        const std::unique_ptr<FileShareTool> tool = connectTool();
        const int finished = m_messages.count(QStringLiteral("Finished!"));
        tool->run(script);
        m_server->startDownloadFile(ozriSelected, busy, desktopNotVisible);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return tool->isFinished() && m_messages.count(QStringLiteral("Finished!")) > finished; }, kWaitMs));
        EXPECT_TRUE(tool->closedByPanel());
        return tool->received();
    }

    // The receive cycles without a byte since the last one that brought
    // bytes.
    int emptyCycles() const
    {
        static const QRegularExpression cycle(QStringLiteral("^file size: "));
        static const QRegularExpression empty(QStringLiteral(" 0$"));
        const QStringList cycles = m_messages.messages().filter(cycle);
        int count = 0;
        while (count < cycles.size() && cycles.at(cycles.size() - 1 - count).contains(empty))
            ++count;
        return count;
    }

    testsupport::QtMessageCapture m_messages;

    static testsupport::TempDir* s_folder;
    static QQmlEngine* s_engine;
    static DataStoreAccess* s_store;
    static bool s_loaded;
};

testsupport::TempDir* UdpServerShareTest::s_folder = nullptr;
QQmlEngine* UdpServerShareTest::s_engine = nullptr;
DataStoreAccess* UdpServerShareTest::s_store = nullptr;
bool UdpServerShareTest::s_loaded = false;

TEST_F(UdpServerShareTest, AFileArrivesInTheShareFolder)
{
    start();
    EXPECT_EQ(exchange(FileShareTool::file("photo.png", QByteArray(1000, 'p'))),
              QByteArray("qLum_Ready\nqLum_Awaiting_Image\nsendingSuccessful\n"));
    EXPECT_EQ(m_root.read(QStringLiteral("data/downloads/share/photo.png")), QByteArray(1000, 'p'));
    ASSERT_EQ(m_fileReceived->count(), 1);
    EXPECT_EQ(m_fileReceived->at(0).at(0).toString(), sharePath(QStringLiteral("photo.png")));
    EXPECT_EQ(emptyCycles(), 0);
}

// A file of many receive buffers arrives whole and in order: its first
// bytes come in the request's own segment, so that they wait in the
// socket's buffer while the rest waits in the kernel, and bytes beyond its
// size follow it at once.
TEST_F(UdpServerShareTest, ALargeFileArrivesWholeAndInOrder)
{
    start();
    // Printable bytes, so that the part beside the request holds no line.
    QByteArray content(12 * 1024 * 1024 + 7, Qt::Uninitialized);
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(' ' + (i * 31 + i / 1021) % 90);
    FileShareTool::Script script = FileShareTool::file("large.bin", content);
    script.request += content.left(1000);
    script.content = content.mid(1000);
    script.extra = "XYZ";

    EXPECT_EQ(exchange(script), QByteArray("qLum_Ready\nqLum_Awaiting_Image\nsendingSuccessful\n"));

    const QByteArray stored = m_root.read(QStringLiteral("data/downloads/share/large.bin"));
    EXPECT_EQ(stored.size(), content.size());
    EXPECT_TRUE(stored == content);
    EXPECT_EQ(m_fileReceived->count(), 1);
}

struct FlagCase
{
    bool ozriSelected;
    bool busy;
    bool desktopNotVisible;
    QByteArray answer;
};

class UdpServerShareFlags : public UdpServerShareTest, public ::testing::WithParamInterface<FlagCase>
{
};

// The first set flag of selected, desktop not visible, busy refuses; none
// set makes the panel ready (the tool's "hello" is no request).
TEST_P(UdpServerShareFlags, TheFirstSetFlagRefuses)
{
    start();
    FileShareTool::Script script;
    script.request = "hello\n";
    EXPECT_EQ(exchange(script, GetParam().ozriSelected, GetParam().busy, GetParam().desktopNotVisible),
              GetParam().answer);
    EXPECT_EQ(m_fileReceived->count(), 0);
}

INSTANTIATE_TEST_SUITE_P(AllEight, UdpServerShareFlags,
                         ::testing::Values(FlagCase{false, false, false, "qLum_Ready\n"},
                                           FlagCase{false, false, true, "qLum_Desktop_Not_Visible\n"},
                                           FlagCase{false, true, false, "qLum_Busy\n"},
                                           FlagCase{false, true, true, "qLum_Desktop_Not_Visible\n"},
                                           FlagCase{true, false, false, "qLum_Ozri_Selected\n"},
                                           FlagCase{true, false, true, "qLum_Ozri_Selected\n"},
                                           FlagCase{true, true, false, "qLum_Ozri_Selected\n"},
                                           FlagCase{true, true, true, "qLum_Ozri_Selected\n"}));

struct RequestCase
{
    const char* name;
    QByteArray request;
    // Empty: the connection is closed after "qLum_Ready\n".
    QByteArray storedContent;
};

class UdpServerShareRequests : public UdpServerShareTest, public ::testing::WithParamInterface<RequestCase>
{
};

// What the request line holds decides whether the bytes are taken: the
// last complete line of the first data is the request, its word is
// case-sensitive, a fractional size is cut, bytes beyond the size are never
// written, and a request in pieces is none.
TEST_P(UdpServerShareRequests, TheRequestDecides)
{
    start();
    FileShareTool::Script script;
    script.request = GetParam().request;
    script.content = "0123456789";
    script.extra = "XYZ";
    script.splitRequest = QByteArray(GetParam().name) == "SplitLine";
    // The second piece follows only while the panel has not closed: no
    // piece is sent on a guess of how soon the panel reads the first.
    script.pauseMs = kWaitMs;
    const QByteArray stored = GetParam().storedContent;
    const QByteArray received = exchange(script);
    if (stored.isEmpty()) {
        EXPECT_EQ(received, QByteArray("qLum_Ready\n"));
        EXPECT_FALSE(QFileInfo::exists(shareFolder()));
        EXPECT_EQ(m_fileReceived->count(), 0);
        return;
    }
    EXPECT_EQ(received, QByteArray("qLum_Ready\nqLum_Awaiting_Image\nsendingSuccessful\n"));
    EXPECT_EQ(m_root.read(QStringLiteral("data/downloads/share/a")), stored);
    EXPECT_EQ(m_fileReceived->count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Lines, UdpServerShareRequests,
                         ::testing::Values(RequestCase{"FractionalSize", "fileInfo;a;3.9\n", "012"},
                                           RequestCase{"ExtraBytesAfterTheSize", "fileInfo;a;10\n", "0123456789"},
                                           RequestCase{"HelloThenRequest", "hello\nfileInfo;a;3\n", "012"},
                                           RequestCase{"RequestThenHello", "fileInfo;a;3\nhello\n", ""},
                                           RequestCase{"OtherLetterCase", "FileInfo;a;3\n", ""},
                                           RequestCase{"TwoFields", "fileInfo;a\n", ""},
                                           RequestCase{"SplitLine", "fileInfo;a;3\n", ""}),
                         [](const ::testing::TestParamInfo<RequestCase>& info) {
                             return std::string(info.param.name);
                         });

// "1000.9" announces 1000 bytes: the 1000 bytes complete the file.
TEST_F(UdpServerShareTest, FractionalThousandAnnouncesAThousand)
{
    start();
    FileShareTool::Script script = FileShareTool::file("a", QByteArray(1000, 'q'));
    script.request = FileShareTool::request("a", "1000.9");
    EXPECT_EQ(exchange(script), QByteArray("qLum_Ready\nqLum_Awaiting_Image\nsendingSuccessful\n"));
    EXPECT_EQ(QFileInfo(sharePath(QStringLiteral("a"))).size(), 1000);
}

TEST_F(UdpServerShareTest, SizeZeroGivesAnEmptyFileAndTheSignal)
{
    start();
    EXPECT_EQ(exchange(FileShareTool::file("empty.txt", QByteArray())),
              QByteArray("qLum_Ready\nqLum_Awaiting_Image\nsendingSuccessful\n"));
    EXPECT_TRUE(QFileInfo(sharePath(QStringLiteral("empty.txt"))).isFile());
    EXPECT_EQ(QFileInfo(sharePath(QStringLiteral("empty.txt"))).size(), 0);
    ASSERT_EQ(m_fileReceived->count(), 1);
    EXPECT_EQ(m_fileReceived->at(0).at(0).toString(), sharePath(QStringLiteral("empty.txt")));
}

// A later file of the same name replaces the earlier one.
TEST_F(UdpServerShareTest, ASecondFileOfTheSameNameReplacesTheFirst)
{
    start();
    exchange(FileShareTool::file("a", "first file"));
    EXPECT_EQ(exchange(FileShareTool::file("a", "second")),
              QByteArray("qLum_Ready\nqLum_Awaiting_Image\nsendingSuccessful\n"));
    EXPECT_EQ(m_root.read(QStringLiteral("data/downloads/share/a")), QByteArray("second"));
}

struct StopCase
{
    const char* name;
    FileShareTool::Mode mode;
    QByteArray received;
};

class UdpServerShareStops : public UdpServerShareTest, public ::testing::WithParamInterface<StopCase>
{
};

// A tool that stops after 600 of 1000 bytes, silent on the open connection
// or having closed it: twelve empty receive cycles fail the transfer, and
// its partial file is removed. "sendingFailed\n" to a closed connection is
// lost.
TEST_P(UdpServerShareStops, TwelveEmptyCyclesFailTheTransfer)
{
    m_network.shareReadWaitMs = kShortWaitMs;
    start();
    FileShareTool::Script script = FileShareTool::file("part.bin", QByteArray(1000, 'p'));
    script.mode = GetParam().mode;
    script.stopAfter = 600;
    EXPECT_EQ(exchange(script), GetParam().received);
    EXPECT_EQ(emptyCycles(), 12);
    EXPECT_FALSE(QFileInfo::exists(sharePath(QStringLiteral("part.bin"))));
    EXPECT_EQ(m_fileReceived->count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Tools, UdpServerShareStops,
                         ::testing::Values(StopCase{"Stalling", FileShareTool::Mode::Stalling,
                                                    "qLum_Ready\nqLum_Awaiting_Image\nsendingFailed\n"},
                                           StopCase{"Closing", FileShareTool::Mode::Closing,
                                                    "qLum_Ready\nqLum_Awaiting_Image\n"}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

struct HostileCase
{
    const char* name;
    QByteArray fileName;
    QByteArray size;
};

class UdpServerShareHostile : public UdpServerShareTest, public ::testing::WithParamInterface<HostileCase>
{
};

// A name that would leave the share folder or hide the file, or a size that
// is no count of bytes, does not fit the volume (1000 bytes free here) or
// passes the cap: "sendingFailed\n" before any byte is taken, nothing
// written or removed inside the share folder or beside it.
TEST_P(UdpServerShareHostile, IsRefusedBeforeAnyWrite)
{
    platform::VolumeQuery::setFunction([](const QString&) { return qint64(1000); });
    start();
    ASSERT_TRUE(m_root.write(QStringLiteral("data/downloads/share/kept.png"), "kept"));
    FileShareTool::Script script;
    script.request = FileShareTool::request(GetParam().fileName, GetParam().size);
    script.content = "abc";

    EXPECT_EQ(exchange(script), QByteArray("qLum_Ready\nsendingFailed\n"));

    EXPECT_EQ(m_fileReceived->count(), 0);
    EXPECT_EQ(QDir(shareFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("kept.png")});
    EXPECT_EQ(m_root.read(QStringLiteral("data/downloads/share/kept.png")), QByteArray("kept"));
    EXPECT_EQ(QDir(m_root.filePath(QStringLiteral("data/downloads")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("share")});
}

INSTANTIATE_TEST_SUITE_P(
    NamesAndSizes, UdpServerShareHostile,
    ::testing::Values(HostileCase{"ParentPath", "../x", "3"}, HostileCase{"FolderPart", "a/b", "3"},
                      HostileCase{"DotDot", "..", "3"}, HostileCase{"Dot", ".", "3"},
                      HostileCase{"Hidden", ".hidden", "3"}, HostileCase{"Empty", "", "3"},
                      HostileCase{"ControlCharacter",
                                  "a\x01"
                                  "b",
                                  "3"},
                      HostileCase{"Negative", "a", "-5"}, HostileCase{"NotANumber", "a", "abc"},
                      HostileCase{"AboveTheFreeSpace", "a", "834"}, HostileCase{"AboveTheCap", "a", "2147483649"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// The cap holds whatever the volume's free space.
TEST_F(UdpServerShareTest, TheCapHoldsOnAnyVolume)
{
    platform::VolumeQuery::setFunction([](const QString&) { return qint64(1) << 50; });
    start();
    FileShareTool::Script script;
    script.request = FileShareTool::request("a", "2147483649");
    EXPECT_EQ(exchange(script), QByteArray("qLum_Ready\nsendingFailed\n"));
    script.request = FileShareTool::request("a", "0");
    EXPECT_EQ(exchange(script), QByteArray("qLum_Ready\nqLum_Awaiting_Image\nsendingSuccessful\n"));
}

// The exchange leaves the GUI thread free: a 100 ms timer keeps firing
// during a slow transfer, and a second tool that connects meanwhile is
// announced only after the first exchange has ended; it is then served.
TEST_F(UdpServerShareTest, ASlowTransferLeavesTheEventLoopFreeAndTheNextToolWaits)
{
    m_network.shareReadWaitMs = kWaitMs;
    start();
    QStringList events;
    QObject::connect(m_server.get(), &UdpServer::receivingNewFile, [&events] { events << QStringLiteral("new"); });
    QObject::connect(m_server.get(), &UdpServer::receivingFileSuccessful,
                     [&events](const QString& path) { events << QFileInfo(path).fileName(); });
    int ticks = 0;
    QTimer timer;
    timer.setInterval(100);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });

    const std::unique_ptr<FileShareTool> first = connectTool();
    ASSERT_EQ(events, QStringList{QStringLiteral("new")});
    FileShareTool::Script slow = FileShareTool::file("slow.bin", QByteArray(1500, 's'));
    slow.mode = FileShareTool::Mode::Slow;
    slow.chunkSize = 100;
    slow.pauseMs = 100;
    first->run(slow);
    m_server->startDownloadFile(false, false, false);
    timer.start();
    FileShareTool second(m_server->sharePort());
    ASSERT_TRUE(second.isConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->isFinished() && events.size() == 3; }, kWaitMs));
    timer.stop();
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(first->received(), QByteArray("qLum_Ready\nqLum_Awaiting_Image\nsendingSuccessful\n"));
    EXPECT_EQ(events, (QStringList{QStringLiteral("new"), QStringLiteral("slow.bin"), QStringLiteral("new")}));

    second.run(FileShareTool::file("next.bin", "next"));
    m_server->startDownloadFile(false, false, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.isFinished() && events.size() == 4; }, kWaitMs));
    EXPECT_EQ(second.received(), QByteArray("qLum_Ready\nqLum_Awaiting_Image\nsendingSuccessful\n"));
    EXPECT_EQ(events.last(), QStringLiteral("next.bin"));
    EXPECT_EQ(QFileInfo(sharePath(QStringLiteral("slow.bin"))).size(), 1500);
}

// Tools that connect and close at once, before the panel has answered:
// each of their connections is dropped as soon as QML takes it, so that a
// real transfer queued behind them ends before a single read wait has
// passed, not after a read wait per connection.
TEST_F(UdpServerShareTest, ConnectionsClosedByTheirToolsAreDroppedAtOnce)
{
    const int closedConnections = 40;
    start();
    // QML takes each announced connection at once.
    QObject::connect(m_server.get(), &UdpServer::receivingNewFile, m_server.get(),
                     [this] { m_server->startDownloadFile(false, false, false); });
    const auto timedTransfer = [this](const QByteArray& name) {
        const int received = m_fileReceived->count();
        QElapsedTimer clock;
        clock.start();
        FileShareTool tool(m_server->sharePort());
        EXPECT_TRUE(tool.isConnected());
        tool.run(FileShareTool::file(name, "content"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return tool.isFinished() && m_fileReceived->count() > received; }, kWaitMs));
        EXPECT_EQ(tool.received(), QByteArray("qLum_Ready\nqLum_Awaiting_Image\nsendingSuccessful\n"));
        return clock.elapsed();
    };
    qint64 idleMs = 0;
    for (int i = 0; i < 3; ++i)
        idleMs = qMax(idleMs, timedTransfer("idle" + QByteArray::number(i)));

    for (int i = 0; i < closedConnections; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_server->sharePort());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    // A dropped connection that waited for its tool would hold the queue for
    // a whole read wait, the hang bound.
    const qint64 queuedMs = timedTransfer("queued");
    EXPECT_LT(queuedMs, m_network.shareReadWaitMs) << "idle transfer: " << idleMs << " ms";
    EXPECT_EQ(m_root.read(QStringLiteral("data/downloads/share/queued")), QByteArray("content"));
}

struct ShareLinkCase
{
    const char* name;
    // The link names a folder that does not exist.
    bool dangling;
    // The link is put in place after the start instead of before it.
    bool afterStart;
};

class UdpServerShareLink : public UdpServerShareTest, public ::testing::WithParamInterface<ShareLinkCase>
{
};

// A link in the share folder's place, to a folder outside or to nothing:
// the start removes it as an entry and a file then arrives in a share
// folder of the panel's own; a link put there later fails the transfer.
// Either way what the link names stays as it was.
TEST_P(UdpServerShareLink, WhatTheLinkNamesStaysAsItWas)
{
    const QString outside = m_root.filePath(QStringLiteral("outside"));
    if (!GetParam().dangling) {
        ASSERT_TRUE(m_root.write(QStringLiteral("outside/kept.png"), "kept"));
    }
    ASSERT_TRUE(QDir().mkpath(m_root.filePath(QStringLiteral("data/downloads"))));
    const auto expectOutsideUnchanged = [&] {
        if (GetParam().dangling) {
            EXPECT_FALSE(QFileInfo::exists(outside));
            return;
        }
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("kept.png")});
        EXPECT_EQ(m_root.read(QStringLiteral("outside/kept.png")), QByteArray("kept"));
    };
    if (GetParam().afterStart) {
        start();
        ASSERT_TRUE(QFile::link(outside, shareFolder()));
        EXPECT_EQ(exchange(FileShareTool::file("photo.png", "abc")), QByteArray("qLum_Ready\nsendingFailed\n"));
        EXPECT_EQ(m_fileReceived->count(), 0);
        expectOutsideUnchanged();
        return;
    }
    ASSERT_TRUE(QFile::link(outside, shareFolder()));
    start();
    EXPECT_FALSE(QFileInfo(shareFolder()).isSymLink());
    expectOutsideUnchanged();
    EXPECT_EQ(exchange(FileShareTool::file("photo.png", "abc")),
              QByteArray("qLum_Ready\nqLum_Awaiting_Image\nsendingSuccessful\n"));
    EXPECT_FALSE(QFileInfo(shareFolder()).isSymLink());
    EXPECT_EQ(m_root.read(QStringLiteral("data/downloads/share/photo.png")), QByteArray("abc"));
    expectOutsideUnchanged();
}

INSTANTIATE_TEST_SUITE_P(Links, UdpServerShareLink,
                         ::testing::Values(ShareLinkCase{"ToAFolderOutside", false, false},
                                           ShareLinkCase{"Dangling", true, false},
                                           ShareLinkCase{"ToAFolderOutsideAfterTheStart", false, true},
                                           ShareLinkCase{"DanglingAfterTheStart", true, true}),
                         [](const ::testing::TestParamInfo<ShareLinkCase>& info) {
                             return std::string(info.param.name);
                         });

// Without a pending connection the call does nothing.
TEST_F(UdpServerShareTest, StartWithoutAConnectionDoesNothing)
{
    start();
    m_server->startDownloadFile(false, false, false);
    EXPECT_EQ(exchange(FileShareTool::file("a", "abc")),
              QByteArray("qLum_Ready\nqLum_Awaiting_Image\nsendingSuccessful\n"));
}

} // namespace
