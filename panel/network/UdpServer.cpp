/*
 * Makes the panel findable and receives shared files for the QML context object "udpServer". The
 * constructor registers the object with QML, ties the application's quit to stop(), and calls
 * backgroundStartUdpServer(). That call reads PanelSerial and GuiType from the settings and goes
 * on only for GuiType "1" or "2". It then empties the share folder, opens the TCP listener, and
 * runs a discovery responder on a pool thread; a global weak list lets a post routine stop every
 * responder at exit. Each connection is announced with receivingNewFile(), and QML's
 * startDownloadFile() hands it to a FileShareExchange; the exchange's finished() deletes it and
 * announces one waiting connection.
 */
#include "panel/network/UdpServer.h"

#include "Interfaces/DataInterface/DataStoreParser.h"
#include "SystemAccess/FSLib/TreeRemoval.h"
#include "panel/network/DiscoveryResponder.h"
#include "panel/network/FileShareExchange.h"
#include "platform/SystemPaths.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>
#include <QtConcurrent>

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {
// shareFolder() passes this path through platform::SystemPaths::map on every call.
const char* const mcszShareFolder = "/data/downloads/share/";

// Flushes at once, so a printed line is not left in stdio's buffer, which ::_exit in
// startUdpServer skips.
void print(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// The value at Settings/Current/<key>/@, as a string.
QString setting(DataStoreParser* parser, const char* key)
{
    return parser
        ->retrieveKeyFromSettingsByList(
            {QStringLiteral("Settings"), QStringLiteral("Current"), QString::fromLatin1(key), QStringLiteral("@")})
        .toString();
}

QString shareFolder()
{
    return platform::SystemPaths::map(QString::fromLatin1(mcszShareFolder));
}

// Removes the share folder with everything in it. A link in its place is
// removed as an entry: the folder it names, wherever that is, stays whole.
void emptyShareFolder()
{
    RemoveTree(shareFolder());
}

// The responders still running. The global thread pool waits for its
// threads at exit, so every responder ends when the application object
// goes, also when its server is never destroyed.
QMutex gRespondersMutex;
// Weak pointers never keep a responder alive. UdpServer holds an owning pointer, and so does the
// pool task, which got its own copy.
std::vector<std::weak_ptr<DiscoveryResponder>> gResponders;

void stopAllResponders()
{
    QMutexLocker locker(&gRespondersMutex);
    for (const std::weak_ptr<DiscoveryResponder>& entry : gResponders)
        if (const std::shared_ptr<DiscoveryResponder> responder = entry.lock())
            responder->stop();
    // Emptied so that the next registration finds the list empty and installs the post routine
    // again.
    gResponders.clear();
}

void registerResponder(const std::shared_ptr<DiscoveryResponder>& responder)
{
    QMutexLocker locker(&gRespondersMutex);
    // The post routine is added only for the first entry of a run: with two servers, the second
    // registration adds none.
    if (gResponders.empty())
        qAddPostRoutine(stopAllResponders);
    gResponders.push_back(responder);
}
} // namespace

UdpServer::UdpServer(QQmlEngine* engine, DataStoreParser* parser, QObject* parent)
    : UdpServer(engine, parser, platform::DiscoveryNetwork(), parent)
{}

UdpServer::UdpServer(QQmlEngine* engine, DataStoreParser* parser, const platform::DiscoveryNetwork& network,
                     QObject* parent)
    : QObject(parent)
    , mpEngine(engine)
    , mpParser(parser)
    , mNetwork(network)
{
    // Set before anything starts, so QML can call the slots as soon as the engine loads.
    mpEngine->rootContext()->setContextProperty(QStringLiteral("udpServer"), this);
    // Without an application object only the destructor stops the responder.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &UdpServer::stop);
    backgroundStartUdpServer();
}

UdpServer::~UdpServer()
{
    // mpShareServer has no parent, so it is deleted here; delete does nothing when it was never
    // made.
    stop();
    delete mpShareServer;
}

void UdpServer::backgroundStartUdpServer()
{
    // A repeated call only prints. A refused GuiType resets the flag, so a later call can try
    // again.
    if (mbRunning) {
        print("UDP Server already running! ");
        return;
    }
    mbRunning = true;
    const QString serial = setting(mpParser, "PanelSerial");
    const QString guiType = setting(mpParser, "GuiType");
    if (guiType != QLatin1String("1") && guiType != QLatin1String("2")) {
        print("UDP Server NOT starting for guiType 0 ...");
        mbRunning = false;
        return;
    }
    // Emptied before the listener opens, so nothing from an earlier run is mixed with the new
    // files.
    emptyShareFolder();
    print("Starting UDP Server...");
    startFileShareServer();
    mpResponder = std::make_shared<DiscoveryResponder>(mNetwork);
    registerResponder(mpResponder);
    // The arguments are copied into the task, so the responder lives as long as the pool thread
    // uses it.
    QtConcurrent::run(QThreadPool::globalInstance(), &UdpServer::startUdpServer, mpResponder, serial, guiType);
    print("done...");
}

void UdpServer::startUdpServer(std::shared_ptr<DiscoveryResponder> responder, QString serial, QString guiType)
{
    qDebug() << "UDP qLumSerial: " << serial << "  qLumGuiType: " << guiType;
    if (!responder->open()) {
        // fflush(nullptr) flushes every stdio stream, because ::_exit runs no exit handlers and
        // flushes nothing.
        std::fflush(nullptr);
        ::_exit(1);
    }
    // Only "1" or "2" reach this point, so toInt() gives 1 or 2.
    responder->run(serial, guiType.toInt());
}

void UdpServer::sendWord(const char* address, const char* serial, int guiType)
{
    // Uses a temporary responder with the same network settings, separate from the running one.
    DiscoveryResponder(mNetwork).sendWord(address, serial, guiType);
}

void UdpServer::stop()
{
    // Null before a start and after a refused GuiType.
    if (mpResponder)
        mpResponder->stop();
}

quint16 UdpServer::discoveryPort() const
{
    return mpResponder ? mpResponder->boundPort() : 0;
}

quint16 UdpServer::sharePort() const
{
    return mpShareServer && mpShareServer->isListening() ? mpShareServer->serverPort() : 0;
}

// A listener that cannot be opened leaves the share closed, unreported.
void UdpServer::startFileShareServer()
{
    print("fileShareServer start ");
    // No parent: the destructor deletes it.
    mpShareServer = new QTcpServer;
    const QHostAddress address =
        mNetwork.bindAddress.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(mNetwork.bindAddress);
    mpShareServer->listen(address, mNetwork.sharePort);
    connect(mpShareServer, &QTcpServer::newConnection, this, &UdpServer::onNewConncetion);
}

// While an exchange runs, the next connection is announced after its end.
void UdpServer::onNewConncetion()
{
    // Extra connections wait in the server's pending queue; only the count of them is kept here.
    if (mpExchange) {
        ++miUnannounced;
        return;
    }
    emit receivingNewFile();
}

void UdpServer::startDownloadFile(bool ozriSelected, bool busy, bool desktopNotVisible)
{
    // A call while an exchange runs, or before the listener exists, leaves the connection pending.
    if (mpExchange || !mpShareServer)
        return;
    QTcpSocket* const socket = mpShareServer->nextPendingConnection();
    if (!socket)
        return;
    mpExchange = new FileShareExchange(socket, mNetwork, shareFolder(), this);
    connect(mpExchange, &FileShareExchange::fileReceived, this, &UdpServer::receivingFileSuccessful);
    connect(mpExchange, &FileShareExchange::finished, this, &UdpServer::onExchangeFinished);
    mpExchange->start(ozriSelected, busy, desktopNotVisible);
}

void UdpServer::onExchangeFinished()
{
    // deleteLater, because finished() is emitted from inside the exchange's own call chain, and
    // deleting it at once would destroy it while its code still runs.
    mpExchange->deleteLater();
    mpExchange = nullptr;
    // One announcement per ended exchange. For example, two connections arrive during an exchange:
    // the count is 2, and each later end announces one of them.
    if (miUnannounced > 0) {
        --miUnannounced;
        emit receivingNewFile();
    }
}
