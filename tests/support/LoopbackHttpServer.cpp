/*
 * Serves in-memory files over HTTP from a worker thread. The server object owns a QThread and a
 * worker listening on it; each accepted socket gets an exchange that reads one request head, takes
 * a script from the mutex-guarded shared state, queued scripts first and then the default, and
 * streams the answer. Sending is driven through pump() by bytesWritten and pause timers, which
 * keeps the socket's backlog bounded and applies pieces, pauses, byte limits and repetition before
 * closing or stalling. Test-side calls touch only the shared state, under its mutex.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <QHash>
#include <QMutexLocker>
#include <QQueue>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <limits>

namespace testsupport {

namespace {

// The socket's unsent bytes are kept below this, so that a large body is
// never copied into the socket at once.
const qint64 kSendWindow = 1 << 20;
// With the default piece, pump writes only while the backlog is at most 768 KiB, so it stays at or
// under 1 MiB.
const qint64 kSendPiece = 256 << 10;

// Only an open-ended range matches; "bytes=N-M" or several ranges get the whole file.
const QRegularExpression kRange(QStringLiteral("^bytes=(\\d+)-$"));

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

QByteArray HttpRequest::header(const QByteArray& name) const
{
    for (const auto& pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    return QByteArray();
}

bool HttpRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Used by the test thread and the server thread; every access holds mutex, mutable so const reads
// can lock it.
struct LoopbackHttpServer::Shared
{
    mutable QMutex mutex;
    QHash<QByteArray, QByteArray> files;
    HttpScript defaultScript;
    QQueue<HttpScript> scripts;
    QList<HttpRequest> requests;

    // Records the request and picks its script.
    HttpScript take(const HttpRequest& request)
    {
        QMutexLocker lock(&mutex);
        requests.append(request);
        // A queued script is used up by one request; the default is copied and never used up.
        return scripts.isEmpty() ? defaultScript : scripts.dequeue();
    }

    bool file(const QByteArray& path, QByteArray& body) const
    {
        QMutexLocker lock(&mutex);
        const auto it = files.constFind(path);
        if (it == files.constEnd())
            return false;
        // The body is copied out under the lock, so the caller keeps its own value.
        body = it.value();
        return true;
    }
};

// One connection: its request, then its answer as the script says.
class LoopbackHttpExchange : public QObject
{
public:
    // Parented to the socket, so the socket's deleteLater after disconnect also deletes the
    // exchange.
    LoopbackHttpExchange(QTcpSocket* socket, std::shared_ptr<LoopbackHttpServer::Shared> shared)
        : QObject(socket)
        , m_socket(socket)
        , m_shared(std::move(shared))
    {
        connect(socket, &QTcpSocket::readyRead, this, [this] { readRequest(); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { pump(); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    void readRequest()
    {
        // Once the head is complete, further input is read and dropped so it does not pile up.
        if (m_answering) {
            m_socket->readAll();
            return;
        }
        m_buffer += m_socket->readAll();
        const int end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        m_answering = true;
        answer(parse(m_buffer.left(end)));
    }

    static HttpRequest parse(const QByteArray& head)
    {
        HttpRequest request;
        const QList<QByteArray> lines = head.split('\n');
        // Method and target come from the request line; the target, query and all, is the file
        // lookup key.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            // Lines without a name before the colon are skipped.
            if (colon > 0)
                request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        return request;
    }

    void answer(const HttpRequest& request)
    {
        m_script = m_shared->take(request);
        int status = m_script.status;
        QByteArray file;
        // A scripted 200 for an unknown target becomes 404; other statuses send the error page
        // even when the file exists.
        if (status == 200 && !m_shared->file(request.target, file))
            status = 404;
        QByteArray head;
        if (status != 200) {
            m_body = "<html><body>error " + QByteArray::number(status) + "</body></html>\n";
        } else {
            m_body = file;
            const QRegularExpressionMatch range = kRange.match(QString::fromLatin1(request.header("Range")));
            if (m_script.honourRange && range.hasMatch()) {
                const qint64 from = range.captured(1).toLongLong();
                // Example: a 1000-byte file with Range bytes=400- gives 206, Content-Range: bytes
                // 400-999/1000 and a body from offset 400; a start at or past the end keeps 200
                // and the whole file.
                if (from < file.size()) {
                    status = 206;
                    m_start = from;
                    head += "Content-Range: bytes " + QByteArray::number(from) + '-' +
                            QByteArray::number(file.size() - 1) + '/' + QByteArray::number(file.size()) + "\r\n";
                }
            }
        }
        // Content-Length counts from the range start even when endless or stopAfter sends more or
        // fewer bytes.
        const qint64 length = m_body.size() - m_start;
        if (m_script.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else if (m_script.sendContentLength)
            head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        // An empty body cannot repeat, so it keeps its size, 0.
        const qint64 whole =
            m_script.endless && !m_body.isEmpty() ? std::numeric_limits<qint64>::max() : qint64(m_body.size());
        // stopAfter counts from the range start: from 400 with stopAfter 100 the body ends at 500.
        m_end = m_script.stopAfter >= 0 ? qMin(whole, m_start + m_script.stopAfter) : whole;
        m_sent = m_start;
        m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n" + head +
                        "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n");
        pump();
    }

    // Sends the next part of the body when the socket has room for it.
    void pump()
    {
        // Returns while no answer is set up, during a pause, or while the backlog exceeds the
        // window less one piece.
        if (!m_answering || m_waiting || m_socket->bytesToWrite() > kSendWindow - kSendPiece)
            return;
        // finish may be reached many times until the backlog drains.
        if (m_sent >= m_end) {
            finish();
            return;
        }
        const qint64 piece = m_script.pieceBytes > 0 ? m_script.pieceBytes : kSendPiece;
        // An endless body starts over at the file's end.
        const qint64 offset = m_sent % m_body.size();
        const QByteArray bytes =
            m_body.mid(int(offset), int(qMin(piece, qMin(m_end - m_sent, m_body.size() - offset))));
        // Chunk framing is the size in hex, CRLF, the data and CRLF; a 256-byte piece starts with
        // "100".
        m_socket->write(m_script.chunked ? QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n" : bytes);
        m_sent += bytes.size();
        // m_waiting holds off bytesWritten calls until the timer fires; the timer's context is
        // this exchange, so it is dropped with it.
        if (m_script.pieceDelayMs > 0) {
            m_waiting = true;
            QTimer::singleShot(m_script.pieceDelayMs, this, [this] {
                m_waiting = false;
                pump();
            });
        }
    }

    void finish()
    {
        // Waits until all queued bytes are written; the next bytesWritten comes back here through
        // pump.
        if (m_finished || m_socket->bytesToWrite() > 0)
            return;
        m_finished = true;
        // Stopped before the file's size with Stall: the connection stays open without a last
        // chunk.
        if (m_sent < m_body.size() && m_script.atStop == HttpScript::AtStop::Stall)
            return;
        // The last chunk goes out only after the whole body, so a cut chunked body ends without
        // it.
        if (m_script.chunked && m_sent >= m_body.size())
            m_socket->write("0\r\n\r\n");
        m_socket->disconnectFromHost();
    }

    QTcpSocket* m_socket;
    std::shared_ptr<LoopbackHttpServer::Shared> m_shared;
    QByteArray m_buffer;
    bool m_answering = false;
    bool m_waiting = false;
    bool m_finished = false;
    HttpScript m_script;
    QByteArray m_body;
    qint64 m_start = 0;
    qint64 m_sent = 0;
    qint64 m_end = 0;
};

// Lives on the server thread; the listening socket and every accepted socket are its children, so
// deleting it closes them all.
class LoopbackHttpWorker : public QObject
{
public:
    explicit LoopbackHttpWorker(std::shared_ptr<LoopbackHttpServer::Shared> shared)
        : m_shared(std::move(shared))
    {}

    quint16 listen()
    {
        m_server = new QTcpServer(this);
        // Port 0 lets the system pick a free port; returning 0 means listening failed.
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            // Takes every pending connection per signal and reparents each socket to the worker.
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                socket->setParent(this);
                new LoopbackHttpExchange(socket, m_shared);
            }
        });
        return m_server->serverPort();
    }

private:
    std::shared_ptr<LoopbackHttpServer::Shared> m_shared;
    QTcpServer* m_server = nullptr;
};

LoopbackHttpServer::LoopbackHttpServer()
    : m_shared(std::make_shared<Shared>())
    , m_worker(new LoopbackHttpWorker(m_shared))
    , m_port(0)
{
    // Moved before the thread starts; the blocking call runs listen on the server thread and sets
    // m_port before the constructor returns.
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        m_worker, [this] { m_port = m_worker->listen(); }, Qt::BlockingQueuedConnection);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The worker and its sockets are deleted on their own thread, before it stops; the blocking
    // call waits for that.
    QMetaObject::invokeMethod(
        m_worker, [this] { delete m_worker; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QString LoopbackHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void LoopbackHttpServer::setFile(const QByteArray& path, const QByteArray& body)
{
    QMutexLocker lock(&m_shared->mutex);
    // Replaces any body at that path; answers already started keep the copy they took.
    m_shared->files.insert(path, body);
}

void LoopbackHttpServer::setDefaultScript(const HttpScript& script)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->defaultScript = script;
}

void LoopbackHttpServer::pushScript(const HttpScript& script)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->scripts.enqueue(script);
}

QList<HttpRequest> LoopbackHttpServer::requests() const
{
    QMutexLocker lock(&m_shared->mutex);
    // A copy, so the server thread can go on appending.
    return m_shared->requests;
}

int LoopbackHttpServer::requestCount() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->requests.size();
}

} // namespace testsupport
