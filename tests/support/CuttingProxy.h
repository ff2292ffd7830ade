#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

namespace testsupport {

// A TCP proxy on 127.0.0.1 with a free port in front of a server on
// loopback, driven by the event loop of its thread. It relays every
// connection both ways, but cuts the first one as soon as it has passed the
// given number of bytes from the server: the server's side is aborted, the
// client's side closed after those bytes. It keeps the
// head of each connection's answer (up to the empty line).
class CuttingProxy : public QObject
{
public:
    CuttingProxy(quint16 serverPort, qint64 cutFirstAfter);

    quint16 port() const { return m_listener.serverPort(); }
    int connectionCount() const { return m_heads.size(); }
    // The answer heads, one per connection in order.
    QList<QByteArray> answerHeads() const { return m_heads; }

private:
    void accept();
    void relay(QTcpSocket* from, QTcpSocket* to, int connection);

    QTcpServer m_listener;
    const quint16 m_serverPort;
    const qint64 m_cutFirstAfter;
    qint64 m_firstPassed = 0;
    QList<QByteArray> m_heads;
};

} // namespace testsupport
