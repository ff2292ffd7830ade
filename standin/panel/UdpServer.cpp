/*
 * Publishes the server object to QML as udpServer; the parser argument goes unused.
 */
#include "standin/panel/UdpServer.h"

#include <QQmlContext>
#include <QQmlEngine>

UdpServer::UdpServer(QQmlEngine* engine, DataStoreParser* /*parser*/, QObject* parent)
    : QObject(parent)
{
    engine->rootContext()->setContextProperty(QStringLiteral("udpServer"), this);
}
