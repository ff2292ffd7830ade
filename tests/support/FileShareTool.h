#pragma once

#include <QByteArray>

#include <atomic>
#include <thread>

namespace testsupport {

// The network tool's side of the panel's file share on loopback. It
// connects at construction; run() then plays one exchange on a thread of its
// own, so that the panel's event loop goes on in the test's thread: it reads
// the panel's first line, sends its request after "qLum_Ready\n", sends the
// file's bytes after "qLum_Awaiting_Image\n" in the way its mode says, and
// records every byte the panel sends until the panel closes the connection.
// Each of its waits ends after a deadline, so a panel that never answers
// cannot hold it.
class FileShareTool
{
public:
    enum class Mode {
        // The bytes and the extra bytes in one write.
        Whole,
        // The bytes in chunks of chunkSize with a pause of pauseMs after each.
        Slow,
        // The first stopAfter bytes, then silence on the open connection.
        Stalling,
        // The first stopAfter bytes, then the connection closed.
        Closing,
    };

    struct Script
    {
        // Sent after "qLum_Ready\n" as it is, line ends included.
        QByteArray request;
        // The request in two pieces, split in its middle; the second piece
        // goes out only when the panel has not closed the connection within
        // pauseMs.
        bool splitRequest = false;
        QByteArray content;
        // Sent right after the content, in the same write.
        QByteArray extra;
        Mode mode = Mode::Whole;
        int stopAfter = 0;
        int chunkSize = 1;
        int pauseMs = 0;
    };

    // "fileInfo;<name>;<size>\n"
    static QByteArray request(const QByteArray& name, const QByteArray& size);
    // The request for the content under the name, its size as decimal text.
    static Script file(const QByteArray& name, const QByteArray& content);

    explicit FileShareTool(quint16 port, int deadlineMs = 20000);
    ~FileShareTool();

    FileShareTool(const FileShareTool&) = delete;
    FileShareTool& operator=(const FileShareTool&) = delete;

    bool isConnected() const { return m_socket >= 0; }

    // Plays the script; once only.
    void run(const Script& script);
    // The exchange is over: the panel closed the connection, or a deadline
    // passed.
    bool isFinished() const { return m_finished.load(); }
    // After isFinished(): every byte the panel sent, and whether the panel
    // closed the connection (false when a deadline ended the exchange).
    QByteArray received() const { return m_received; }
    bool closedByPanel() const { return m_closedByPanel; }

private:
    void play(const Script& script);
    bool sendAll(const QByteArray& bytes);
    bool sendContent(const Script& script);
    // Reads until a line end or the connection's end; false at its end.
    bool readLine(QByteArray* line, int waitMs);
    void readUntilClosed(int waitMs);
    // One receive of up to 4096 bytes into m_received: its byte count, 0 at
    // the connection's end, -1 when nothing came within waitMs.
    int receive(int waitMs);

    int m_socket = -1;
    const int m_deadlineMs;
    std::thread m_thread;
    std::atomic<bool> m_finished{false};
    QByteArray m_received;
    // Where the next line of m_received begins.
    int m_lineStart = 0;
    bool m_closedByPanel = false;
};

} // namespace testsupport
