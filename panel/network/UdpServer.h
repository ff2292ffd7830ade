#pragma once

#include "platform/DiscoveryNetwork.h"

#include <QObject>
#include <QString>

#include <memory>

class DataStoreParser;
class DiscoveryResponder;
class FileShareExchange;
class QQmlEngine;
class QTcpServer;

// Makes the panel findable on the local network and takes single files that
// a tool shares with it: the QML context object "udpServer". For GUI types
// 1 and 2 of the settings it runs the discovery responder on a thread of the
// global thread pool and opens the file share; QML answers each new
// connection with startDownloadFile(). One exchange runs at a time.
class UdpServer : public QObject
{
    Q_OBJECT

public:
    UdpServer(QQmlEngine* engine, DataStoreParser* parser, QObject* parent = nullptr);
    UdpServer(QQmlEngine* engine, DataStoreParser* parser, const platform::DiscoveryNetwork& network,
              QObject* parent = nullptr);
    ~UdpServer() override;

    Q_INVOKABLE void backgroundStartUdpServer();
    Q_INVOKABLE void sendWord(const char* address, const char* serial, int guiType);

    // The responder loop on the pool thread; a socket that cannot be made
    // ready ends the process with exit code 1.
    static void startUdpServer(std::shared_ptr<DiscoveryResponder> responder, QString serial, QString guiType);
    void startFileShareServer();

    // Ends the responder loop; the application's quit does it too.
    void stop();
    // The ports actually listened on: 0 while not started, and the
    // discovery port also until the responder's thread has bound it.
    quint16 discoveryPort() const;
    quint16 sharePort() const;

signals:
    void receivingFileSuccessful(QString fileName);
    void receivingNewFile();

public slots:
    void onNewConncetion();
    void startDownloadFile(bool ozriSelected, bool busy, bool desktopNotVisible);

private:
    void onExchangeFinished();

    QQmlEngine* mpEngine;
    DataStoreParser* mpParser;
    const platform::DiscoveryNetwork mNetwork;
    bool mbRunning = false;
    std::shared_ptr<DiscoveryResponder> mpResponder;
    QTcpServer* mpShareServer = nullptr;
    FileShareExchange* mpExchange = nullptr;
    int miUnannounced = 0;
};
