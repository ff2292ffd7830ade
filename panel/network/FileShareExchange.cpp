#include "panel/network/FileShareExchange.h"

#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "SystemAccess/FSLib/PlainName.h"
#include "platform/VolumeQuery.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTcpSocket>

#include <sys/socket.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

namespace {
// The update download's margin over the announced size.
const double mcdFreeSpaceMargin = 1.2;
// A receive cycle takes what the kernel holds, but no more than this, so
// that a sender faster than the file keeps no other event waiting.
const qint64 mciCycleLimit = qint64(8) << 20;
} // namespace

FileShareExchange::FileShareExchange(QTcpSocket* socket, const platform::DiscoveryNetwork& network,
                                     const QString& shareFolder, QObject* parent)
    : QObject(parent)
    , mpSocket(socket)
    , mNetwork(network)
    , mShareFolder(shareFolder)
{
    mpSocket->setParent(this);
    mWait.setSingleShot(true);
    connect(mpSocket, &QTcpSocket::readyRead, this, &FileShareExchange::onReadyRead);
    connect(mpSocket, &QTcpSocket::disconnected, this, [this] {
        if (mPhase == Phase::Receiving && mWait.isActive()) {
            mWait.stop();
            receiveCycle();
        } else if (mPhase == Phase::AwaitingRequest) {
            close();
        }
    });
    connect(&mWait, &QTimer::timeout, this, [this] {
        if (mPhase == Phase::AwaitingRequest)
            close();
        else if (mPhase == Phase::Receiving)
            receiveCycle();
    });
}

// An exchange that goes while the file's bytes arrive takes its partial
// file with it.
FileShareExchange::~FileShareExchange()
{
    if (mPhase == Phase::Receiving)
        mFile.remove();
}

void FileShareExchange::start(bool ozriSelected, bool busy, bool desktopNotVisible)
{
    std::printf("connected!!!\n");
    std::fflush(stdout);
    if (ozriSelected || desktopNotVisible || busy) {
        send(ozriSelected ? "qLum_Ozri_Selected\n" : desktopNotVisible ? "qLum_Desktop_Not_Visible\n" : "qLum_Busy\n");
        close();
        return;
    }
    send("qLum_Ready\n");
    mPhase = Phase::AwaitingRequest;
    if (mpSocket->bytesAvailable() > 0)
        takeRequest();
    else if (mpSocket->state() != QAbstractSocket::ConnectedState)
        close(); // the tool closed before its turn: no request can come
    else
        mWait.start(mNetwork.shareReadWaitMs);
}

void FileShareExchange::onReadyRead()
{
    if (mPhase == Phase::AwaitingRequest) {
        mWait.stop();
        takeRequest();
    } else if (mPhase == Phase::Receiving && mWait.isActive()) {
        mWait.stop();
        receiveCycle();
    }
}

// The last complete line that is there when the first data arrives is the
// request; a request in pieces is none.
void FileShareExchange::takeRequest()
{
    QString request;
    while (mpSocket->canReadLine()) {
        const QByteArray line = mpSocket->readLine();
        request = QString::fromUtf8(line.left(line.indexOf('\0') < 0 ? line.size() : line.indexOf('\0')));
    }
    qDebug() << "data:" << request;
    if (!acceptRequest(request))
        close();
}

// Name and size are checked before anything is removed or written.
bool FileShareExchange::acceptRequest(const QString& request)
{
    const QStringList fields = request.split(QLatin1Char(';'));
    if (fields.size() < 3 || fields.at(0) != QLatin1String("fileInfo"))
        return false;
    bool isNumber = false;
    const double size = fields.at(2).trimmed().toDouble(&isNumber);
    const qint64 announced = isNumber && std::isfinite(size) ? qint64(std::trunc(std::min(size, 9.0e18))) : -1;
    const QString name = fields.at(1);
    if (!isPlainName(name) || announced < 0 || announced > mciMaxFileSize || !makeShareFolder()) {
        send("sendingFailed\n");
        return false;
    }
    const qint64 freeBytes = platform::VolumeQuery::freeBytes(mShareFolder);
    if (freeBytes < 0 || double(announced) * mcdFreeSpaceMargin > double(freeBytes)) {
        send("sendingFailed\n");
        return false;
    }
    send("qLum_Awaiting_Image\n");
    // A new file, made where the earlier entry of the name was removed: no
    // link or FIFO put there in between is ever written through.
    mFile.setFileName(QDir(mShareFolder).filePath(name));
    if (!OpenFreshFile(mFile, QIODevice::Append | QIODevice::Unbuffered)) {
        qDebug() << "Can't open file for written";
        send("sendingFailed\n");
        return false;
    }
    miAnnounced = announced;
    mPhase = Phase::Receiving;
    if (miAnnounced == 0)
        finishTransfer(false);
    else
        startReceiving();
    return true;
}

// The share folder, made when missing; a link in its place is no folder of
// the panel's: nothing is written where it leads.
bool FileShareExchange::makeShareFolder() const
{
    if (QFileInfo(QDir::cleanPath(mShareFolder)).isSymLink())
        return false;
    return QDir().mkpath(mShareFolder);
}

// From here on Qt's socket keeps at most one byte: it only tells that bytes
// have arrived, and each cycle reads the rest straight from the descriptor
// into the transfer's buffer, without a copy through Qt's read buffer.
void FileShareExchange::startReceiving()
{
    mpSocket->setReadBufferSize(1);
    mBuffer.resize(int(qMin(miAnnounced, mciReceiveBufferSize)));
    waitForData();
}

// One receive cycle: takes the bytes that are there (never more than the
// announced size), writes them straight to the file, and counts a stall
// when none came.
void FileShareExchange::receiveCycle()
{
    const qint64 count = writeWaitingBytes();
    qDebug() << "file size: " << mFile.size() << "  " << count;
    bool failed = false;
    if (miReceived == miPreviousTotal) {
        failed = miStalls >= mNetwork.shareStallLimit;
        ++miStalls;
    } else {
        miPreviousTotal = miReceived;
        miStalls = 0;
    }
    qDebug() << "downloadImage....  " << miReceived << "  " << miAnnounced << "  " << miPreviousTotal;
    if (failed || miReceived >= miAnnounced)
        finishTransfer(failed);
    else
        waitForData();
}

// Writes what Qt's socket holds, then what the kernel holds, until the
// kernel has nothing more, the announced size is reached or the cycle's
// limit has passed; the file is unbuffered, so each write reaches the
// kernel at once. Returns the cycle's byte count.
qint64 FileShareExchange::writeWaitingBytes()
{
    qint64 cycleBytes = 0;
    qint64 count = readWaitingBytes();
    while (count > 0) {
        mFile.write(mBuffer.constData(), count);
        miReceived += count;
        cycleBytes += count;
        if (cycleBytes >= mciCycleLimit)
            break;
        count = readWaitingBytes();
    }
    mFile.flush();
    return cycleBytes;
}

// The next bytes of the file, up to the buffer's size: those that Qt's
// socket holds come first, then what the kernel holds, read from the
// descriptor. 0 when neither holds any, the peer has closed or Qt has
// released the descriptor.
qint64 FileShareExchange::readWaitingBytes()
{
    const qint64 wanted = qMin(qint64(mBuffer.size()), miAnnounced - miReceived);
    if (mpSocket->bytesAvailable() > 0)
        return mpSocket->read(mBuffer.data(), qMin(mpSocket->bytesAvailable(), wanted));
    const qintptr descriptor = mpSocket->socketDescriptor();
    if (descriptor < 0 || wanted <= 0)
        return 0;
    ssize_t count = 0;
    do {
        count = ::recv(int(descriptor), mBuffer.data(), size_t(wanted), MSG_DONTWAIT);
    } while (count < 0 && errno == EINTR);
    return qMax<qint64>(count, 0);
}

// Each receive cycle starts once data is there, the connection is closed
// (it brings nothing more: its cycles follow at once) or the wait has passed.
void FileShareExchange::waitForData()
{
    if (mpSocket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &FileShareExchange::receiveCycle);
    else if (mpSocket->state() != QAbstractSocket::ConnectedState)
        QTimer::singleShot(0, this, &FileShareExchange::receiveCycle);
    else
        mWait.start(mNetwork.shareReadWaitMs);
}

// A failed transfer leaves no partial file behind.
void FileShareExchange::finishTransfer(bool failed)
{
    mFile.close();
    mPhase = Phase::Closing;
    if (failed) {
        mFile.remove();
        send("sendingFailed\n");
    } else {
        send("sendingSuccessful\n");
        emit fileReceived(mFile.fileName());
    }
    close();
}

void FileShareExchange::send(const char* line)
{
    mpSocket->write(line);
    mpSocket->flush();
}

// The written lines still go out; the exchange ends once the connection is
// closed or the write wait has passed.
void FileShareExchange::close()
{
    mPhase = Phase::Closing;
    mWait.stop();
    mFile.close();
    mBuffer.clear();
    // A connection that is closed already ends the exchange from the event
    // loop, so that a run of them never nests one end in the next.
    if (mpSocket->state() == QAbstractSocket::UnconnectedState) {
        QTimer::singleShot(0, this, &FileShareExchange::end);
        return;
    }
    connect(mpSocket, &QTcpSocket::disconnected, this, &FileShareExchange::end);
    QTimer::singleShot(mNetwork.shareWriteWaitMs, mpSocket, &QTcpSocket::abort);
    mpSocket->disconnectFromHost();
}

void FileShareExchange::end()
{
    if (mbEnded)
        return;
    mbEnded = true;
    qDebug() << "Finished!";
    emit finished();
}
