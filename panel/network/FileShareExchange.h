#pragma once

#include "platform/DiscoveryNetwork.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

class QTcpSocket;

// One exchange of the file share on one connection: the refusal or the
// ready line, the request "fileInfo;<name>;<size>", the file's bytes into
// the share folder and the result line. It is driven by the socket's
// signals and its timers, so the GUI thread never blocks; the file stays
// open across the receive cycles. While the file's bytes arrive, Qt's
// socket only signals them: each receive cycle reads them from the
// socket's descriptor into one buffer and writes them straight into the
// file. A transfer that fails, or whose exchange goes before it ends,
// leaves no partial file. finished() comes once, after the connection has
// been closed.
class FileShareExchange : public QObject
{
    Q_OBJECT

public:
    // The largest file the share takes.
    static constexpr qint64 mciMaxFileSize = qint64(2) * 1024 * 1024 * 1024;
    // The file's bytes go from the socket into the file through one buffer
    // of this size, taken once per transfer.
    static constexpr qint64 mciReceiveBufferSize = qint64(1) << 20;

    // Takes the connection over; shareFolder is the folder's real path.
    FileShareExchange(QTcpSocket* socket, const platform::DiscoveryNetwork& network, const QString& shareFolder,
                      QObject* parent = nullptr);
    ~FileShareExchange() override;

    // Refuses with the first of the set flags, in the order selected,
    // desktop not visible, busy; or starts the exchange.
    void start(bool ozriSelected, bool busy, bool desktopNotVisible);

signals:
    void fileReceived(const QString& filePath);
    void finished();

private:
    void onReadyRead();
    void takeRequest();
    bool acceptRequest(const QString& request);
    bool makeShareFolder() const;
    void startReceiving();
    void receiveCycle();
    qint64 writeWaitingBytes();
    qint64 readWaitingBytes();
    void waitForData();
    void finishTransfer(bool failed);
    void send(const char* line);
    void close();
    void end();

    enum class Phase
    {
        Idle,
        AwaitingRequest,
        Receiving,
        Closing
    };

    QTcpSocket* mpSocket;
    const platform::DiscoveryNetwork mNetwork;
    const QString mShareFolder;
    Phase mPhase = Phase::Idle;
    QTimer mWait;
    QFile mFile;
    QByteArray mBuffer;
    qint64 miAnnounced = 0;
    qint64 miReceived = 0;
    qint64 miPreviousTotal = 0;
    int miStalls = 0;
    bool mbEnded = false;
};
