/*
 * Relays TCP connections from a loopback listener to a server on loopback, and cuts the first
 * connection after a set number of server bytes. accept pairs each client socket with a new server
 * socket and connects both directions to relay. The server-to-client direction carries the
 * connection's index, so relay can record that connection's answer head in m_heads and count the
 * first connection's bytes in m_firstPassed.
 */
#include "tests/support/CuttingProxy.h"

#include <QTcpSocket>

namespace testsupport {

CuttingProxy::CuttingProxy(quint16 serverPort, qint64 cutFirstAfter)
    : m_serverPort(serverPort)
    , m_cutFirstAfter(cutFirstAfter)
{
    // Port 0 lets the system pick a free port, which port() reads back.
    m_listener.listen(QHostAddress::LocalHost, 0);
    connect(&m_listener, &QTcpServer::newConnection, this, &CuttingProxy::accept);
}

void CuttingProxy::accept()
{
    while (QTcpSocket* client = m_listener.nextPendingConnection()) {
        client->setParent(this);
        auto* server = new QTcpSocket(client);
        // Indices follow the order of acceptance, so the first accepted connection is 0, the only
        // one relay cuts.
        const int connection = m_heads.size();
        m_heads.append(QByteArray());
        connect(client, &QTcpSocket::readyRead, server, [=] { relay(client, server, -1); });
        // Client bytes that arrived before the server side connected wait in the client socket;
        // this flushes them once the connection is up.
        connect(server, &QTcpSocket::connected, server, [=] { relay(client, server, -1); });
        connect(server, &QTcpSocket::readyRead, client, [=] { relay(server, client, connection); });
        // Passes on whatever the server sent last before closing the client side.
        connect(server, &QTcpSocket::disconnected, client, [=] {
            relay(server, client, connection);
            client->disconnectFromHost();
        });
        // The server socket is the client's child, so it is deleted along with it.
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        server->connectToHost(QHostAddress::LocalHost, m_serverPort);
    }
}

// Bytes from the client wait until the server's side is connected; bytes
// from the server are counted for the cut and their head is kept.
void CuttingProxy::relay(QTcpSocket* from, QTcpSocket* to, int connection)
{
    if (!from->isOpen() || (connection < 0 && to->state() != QAbstractSocket::ConnectedState))
        return;
    QByteArray data = from->readAll();
    if (connection < 0) {
        to->write(data);
        return;
    }
    QByteArray& head = m_heads[connection];
    if (!head.endsWith("\r\n\r\n")) {
        const int end = (head + data).indexOf("\r\n\r\n");
        // Example: head "HTTP/1.1 200 OK\r\n" plus data "A: b\r\n\r\nxyz" keeps the text up to and
        // including the empty line; after that the head never grows.
        head = end < 0 ? head + data : (head + data).left(end + 4);
    }
    // Example: with a limit of 100, 80 already passed and 50 arriving, 20 bytes are written and
    // then the cut is made. Reaching the limit exactly also cuts.
    if (connection == 0 && m_firstPassed + data.size() >= m_cutFirstAfter) {
        to->write(data.left(int(m_cutFirstAfter - m_firstPassed)));
        m_firstPassed = m_cutFirstAfter;
        from->abort();
        to->disconnectFromHost();
        return;
    }
    if (connection == 0)
        m_firstPassed += data.size();
    to->write(data);
}

} // namespace testsupport
