#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QThread>

#include <memory>

namespace testsupport {

// How the server answers one request.
struct HttpScript
{
    enum class AtStop
    {
        Close,
        Stall,
    };

    // The status of the answer; any other than 200 carries a short error
    // page instead of the file.
    int status = 200;
    bool sendContentLength = true;
    // The body in the chunked transfer coding, without a Content-Length; a
    // complete body ends with the last chunk.
    bool chunked = false;
    // The file's body repeated without end (a file must be set).
    bool endless = false;
    // "Range: bytes=N-" is answered with 206, Content-Range and the rest of
    // the file; otherwise the whole file comes with 200.
    bool honourRange = true;
    // After this many body bytes the server closes the connection or stops
    // sending and keeps it open; negative: the whole body.
    qint64 stopAfter = -1;
    AtStop atStop = AtStop::Close;
    // A slow server: the body in pieces of this size with this pause after
    // each; 0: as fast as the connection takes it.
    int pieceBytes = 0;
    int pieceDelayMs = 0;
};

// One request as the server received it.
struct HttpRequest
{
    QByteArray method;
    QByteArray target;
    // Header names as sent, in order.
    QList<QPair<QByteArray, QByteArray>> headers;

    // The value of the header (names compared without regard to case);
    // empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

class LoopbackHttpWorker;

// An HTTP/1.1 server on 127.0.0.1 with a free port, on a thread of its own,
// that serves files from memory as scripted: the scripts queued with
// pushScript answer the next requests in order, then the default script
// answers. It records every request's headers. Each answer closes its
// connection at the end.
class LoopbackHttpServer
{
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by the path.
    QString url(const QString& path) const;

    // The body served at the path (an unknown path is answered 404).
    void setFile(const QByteArray& path, const QByteArray& body);
    void setDefaultScript(const HttpScript& script);
    void pushScript(const HttpScript& script);

    QList<HttpRequest> requests() const;
    int requestCount() const;

    // The files, scripts and records, shared with the server's thread.
    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    QThread m_thread;
    LoopbackHttpWorker* m_worker;
    quint16 m_port;
};

} // namespace testsupport
