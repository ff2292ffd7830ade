#pragma once

#include <QObject>

class DataStoreParser;
class QQmlEngine;

// Stand-in for the network discovery: the QML context object "udpServer".
// It opens no socket.
class UdpServer : public QObject
{
    Q_OBJECT

public:
    UdpServer(QQmlEngine* engine, DataStoreParser* parser, QObject* parent = nullptr);
};
