#include "Interfaces/UpdateInterface/UpdateHelper.h"

#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "SystemAccess/FSLib/PlainName.h"
#include "SystemAccess/FSLib/RegularFileRead.h"
#include "panel/UpdateFileCheck.h"
#include "platform/SystemPaths.h"
#include "platform/VolumeQuery.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

namespace {

// A finished update file: read, write and execute for its owner, read and
// execute for everybody else (the oven update takes only executable files).
const mode_t cFinishedFileMode = 0755;

// What a reply holds before the transfer waits for the file: a large file
// never piles up in memory.
const qint64 cReplyBufferBytes = 1 << 20;

// A URL as the log shows it: without a password.
QString loggedUrl(const QString& url)
{
    return QUrl(url).toString(QUrl::RemovePassword);
}

} // namespace

void UpdateHelper::checkForOnlineUpdate(const QString& url)
{
    startDownload(url, platform::SystemPaths::map(ONLINE_UPDATE_LIST));
    m_listMode = true;
}

// The name becomes a path in the download folder: only a plain name is
// taken.
void UpdateHelper::startUpdateDownload(const QString& baseUrl, const QString& fileName)
{
    if (!isPlainName(fileName)) {
        qDebug().noquote() << QStringLiteral("startUpdateDownload: refused file name ") + fileName;
        emit downloadFailed();
        return;
    }
    m_listMode = false;
    qDebug().noquote() << QStringLiteral("startUpdateDownload: ") + fileName;
    startDownload(baseUrl + fileName, platform::SystemPaths::map(ONLINE_UPDATE_FOLDER) + fileName);
}

// A download that still runs is cancelled first.
void UpdateHelper::startDownload(const QString& url, const QString& targetFile)
{
    cancelDownload();
    qDebug().noquote() << QStringLiteral("startDownload: ") + loggedUrl(url) + QLatin1Char(' ') + targetFile;
    m_aborted = false;
    m_noSpace = false;
    m_fileNotFound = false;
    m_tooLarge = false;
    // A new file, whatever stood at the name; a target that cannot be made
    // receives nothing, and the size check ends the download.
    m_targetFile = std::make_unique<QFile>(targetFile);
    OpenFreshFile(*m_targetFile);
    resetTransferCounts();

    if (m_networkManager)
        m_networkManager->deleteLater();
    m_networkManager = new QNetworkAccessManager(this);
    m_request = std::make_unique<QNetworkRequest>(QUrl(url));
    m_reply = m_networkManager->get(*m_request);
    connectReply();

    m_timedOut = false;
    m_watchdogInterval = m_timing.watchdogMs;
    if (m_watchdog)
        m_watchdog->deleteLater();
    m_watchdog = new QTimer(this);
    connect(m_watchdog, &QTimer::timeout, this, &UpdateHelper::downloadTimerTimeout);
    m_watchdog->start(m_watchdogInterval);
    emit processProgressChanged(0);
}

QString UpdateHelper::downloadUpdateFile(const QString& /*file*/)
{
    qDebug() << "downloadUpdateFile";
    return QStringLiteral("nothing happened yet");
}

// A resumed reply counts on top of the bytes the file held before it; an
// unknown total gives 0. The reply reports its last progress as it
// finishes, so a finished reply still counts until its end is handled.
void UpdateHelper::updateDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    if (!isCurrentReply() || !deliversContent())
        return;
    qint64 progress = 0;
    if (bytesTotal > 0) {
        bytesReceived += m_resumeOffset;
        bytesTotal += m_resumeOffset;
        progress = bytesReceived * 100 / bytesTotal;
    }
    emit processProgressChanged(static_cast<int>(progress));
}

// The first reply that delivers data announces the total, and the free
// space is tested against it once per download. The body of a reply that
// is no success (an error page) never reaches the file; data past what the
// download may hold ends it as failed.
void UpdateHelper::httpReadyRead()
{
    if (!isCurrentReply())
        return;
    if (!deliversContent()) {
        m_reply->readAll();
        return;
    }
    if (!writeReceivedData()) {
        qDebug() << (m_listMode ? "update list too large" : "more data than announced");
        m_watchdog->stop();
        m_aborted = true;
        m_tooLarge = true;
        m_reply->abort();
        return;
    }
    m_watchdog->start(m_watchdogInterval);
    if (m_totalSize != 0)
        return;
    m_totalSize = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    const qint64 freeBytes = platform::VolumeQuery::freeBytes(platform::SystemPaths::map(QStringLiteral("/data")));
    qDebug().noquote() << QStringLiteral("bytesTotalSize: ") + QString::number(m_totalSize) +
                              QStringLiteral("   bytesFreeOnData: ") + QString::number(freeBytes);
    if (m_totalSize == 0 && !m_listMode) {
        qDebug() << "file not found";
        m_watchdog->stop();
        m_aborted = true;
        m_fileNotFound = true;
        m_reply->abort();
        return;
    }
    if (static_cast<double>(m_totalSize) * 1.2 > static_cast<double>(freeBytes)) {
        qDebug() << "not enough free space on /data";
        m_watchdog->stop();
        m_aborted = true;
        m_noSpace = true;
        m_reply->abort();
    }
}

// The most bytes the download may hold: the update list's bound, or the
// length the first reply announced; -1 while no length is known (outside
// list mode such a reply fails as soon as it is seen).
qint64 UpdateHelper::sizeLimit() const
{
    if (m_listMode)
        return MAX_UPDATE_LIST_SIZE;
    if (m_totalSize != 0)
        return m_totalSize;
    const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    return announced > 0 ? announced : -1;
}

// Takes what the reply holds into the target file, but never more than the
// download may hold: false, with nothing written, when the reply brings
// more. Only one byte past the limit is read, the rest stays in the
// reply's bounded buffer.
bool UpdateHelper::writeReceivedData()
{
    const qint64 limit = sizeLimit();
    const qint64 held = m_resumeOffset + m_replyBytes;
    // One byte past the room left tells an overrun; no more than has
    // arrived is asked for, as the reply makes a buffer of the size asked.
    const qint64 wanted = qMin(m_reply->bytesAvailable(), qMax<qint64>(limit - held, 0) + 1);
    const QByteArray data = limit < 0 ? m_reply->readAll() : m_reply->read(wanted);
    if (limit >= 0 && held + data.size() > limit)
        return false;
    m_replyBytes += data.size();
    if (m_targetFile->isOpen())
        m_targetFile->write(data);
    return true;
}

// A network error, a time-out, an error status or a reply that ended before
// its announced length ends the transfer as failed: outside list mode it
// resumes, in list mode the list is dropped.
void UpdateHelper::httpDownloadFinished()
{
    if (!isCurrentReply() || !m_reply->isFinished())
        return;
    qDebug() << "httpDownloadFinished";
    m_watchdog->stop();
    const bool failed = m_reply->error() != QNetworkReply::NoError || m_timedOut || !deliversContent() || endedEarly();
    detachReply();
    if (m_aborted) {
        finishAborted();
        return;
    }
    m_targetFile->flush();
    if (failed && !m_listMode) {
        finishFailedTransfer();
        return;
    }
    if (failed) {
        qDebug() << "ERROR during download of the update list";
        discardTarget();
        emit downloadFailed();
        return;
    }
    if (m_listMode)
        finishListDownload();
    else
        finishFileDownload();
}

// Nothing happens while no download runs.
void UpdateHelper::cancelDownload()
{
    if (!isRunning())
        return;
    qDebug() << "cancelDownload";
    m_watchdog->stop();
    m_aborted = true;
    if (m_reply)
        m_reply->abort();
    // The reply reports its end at once; a download between a failed
    // transfer and its resume has no reply to report.
    if (isRunning()) {
        detachReply();
        finishAborted();
    }
}

void UpdateHelper::resumeDownload()
{
    if (!isRunning() || m_reply)
        return;
    m_resumeTimer->stop();
    const qint64 size = m_targetFile->size();
    qDebug().noquote() << QStringLiteral("trying to resume download at: ") + QString::number(size);
    qDebug().noquote() << QStringLiteral("       retryCounter: ") + QString::number(m_retryCounter);
    m_request->setRawHeader("Range", "bytes=" + QByteArray::number(size) + '-');
    m_reply = m_networkManager->get(*m_request);
    connectReply();
    m_watchdog->start(m_watchdogInterval);
}

void UpdateHelper::downloadTimerTimeout()
{
    if (!m_reply)
        return;
    qDebug() << "Download Timer Timeout";
    m_watchdog->stop();
    m_timedOut = true;
    m_reply->abort();
}

// A download runs from its start until its end is handled; its target file
// lives as long.
bool UpdateHelper::isRunning() const
{
    return m_targetFile != nullptr;
}

// The reply of the running transfer, when the call comes from it or from a
// direct call.
bool UpdateHelper::isCurrentReply() const
{
    const QObject* from = sender();
    return m_reply && (!from || from == m_reply);
}

// Whether the reply's body is content of the file: a success status (a
// reply without status, as from a file URL, counts as one).
bool UpdateHelper::deliversContent() const
{
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return !status.isValid() || (status.toInt() >= 200 && status.toInt() < 300);
}

// Qt reports a connection that closes before the first byte of the body as
// a complete reply.
bool UpdateHelper::endedEarly() const
{
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() && m_replyBytes < length.toLongLong();
}

void UpdateHelper::connectReply()
{
    m_replyBytes = 0;
    m_reply->setReadBufferSize(cReplyBufferBytes);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &UpdateHelper::updateDownloadProgress);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateHelper::httpDownloadFinished);
    connect(m_reply, &QIODevice::readyRead, this, &UpdateHelper::httpReadyRead);
}

void UpdateHelper::detachReply()
{
    if (!m_reply)
        return;
    disconnect(m_reply, nullptr, this, nullptr);
    m_reply->deleteLater();
    m_reply = nullptr;
}

void UpdateHelper::resetTransferCounts()
{
    m_resumeOffset = 0;
    m_totalSize = 0;
    m_retryCounter = 0;
}

// Ends the download with its file deleted.
void UpdateHelper::discardTarget()
{
    m_resumeTimer->stop();
    resetTransferCounts();
    m_targetFile->close();
    m_targetFile->remove();
    m_targetFile.reset();
}

void UpdateHelper::finishAborted()
{
    discardTarget();
    if (m_noSpace)
        emit notEnoughSpace();
    else if (m_fileNotFound || m_tooLarge)
        emit downloadFailed();
    else
        emit downloadCanceled();
}

// The file stays open; the resume appends to it after the pause.
void UpdateHelper::finishFailedTransfer()
{
    m_timedOut = false;
    if (m_retryCounter >= m_timing.maxResumes) {
        qDebug() << "ERROR during download, maxRetries exceeded, aborting download";
        discardTarget();
        emit downloadFailed();
        return;
    }
    ++m_retryCounter;
    m_resumeOffset = m_targetFile->size();
    qDebug().noquote() << QStringLiteral("ERROR during download    size: ") + QString::number(m_resumeOffset);
    m_resumeTimer->start(m_timing.resumePauseMs);
}

// The list must not be empty; its lines, empty ones included, go to QML and
// the file goes.
void UpdateHelper::finishListDownload()
{
    qDebug() << "Download successfull";
    qDebug().noquote() << QStringLiteral("fileTotalSize: ") + QString::number(m_totalSize) + QLatin1Char(' ') +
                              QString::number(m_targetFile->size());
    if (m_targetFile->size() == 0) {
        qDebug() << "Size of downloaded file wrong!!!";
        discardTarget();
        emit downloadFailed();
        return;
    }
    resetTransferCounts();
    m_targetFile->close();
    readUpdateList();
}

// The list is read again within its bound, from a regular file only: what
// was put in its place meanwhile is neither waited for nor read without end.
void UpdateHelper::readUpdateList()
{
    const std::unique_ptr<QFile> list = std::move(m_targetFile);
    QByteArray content;
    const RegularFileRead::Result read = RegularFileRead::read(list->fileName(), MAX_UPDATE_LIST_SIZE, content);
    if (read == RegularFileRead::CannotOpen)
        return;
    if (read != RegularFileRead::Read) {
        qDebug().noquote() << QStringLiteral("update list refused: ") + list->fileName();
        list->remove();
        emit downloadFailed();
        return;
    }
    qDebug() << "file opened";
    QBuffer buffer(&content);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    QStringList entries;
    QTextStream in(&buffer);
    while (!in.atEnd())
        entries.append(in.readLine());
    emit updateListDownloaded(entries);
    list->remove();
}

// The file must have the announced size and pass the update-file check.
void UpdateHelper::finishFileDownload()
{
    qDebug() << "Download successfull";
    const qint64 size = m_targetFile->size();
    qDebug().noquote() << QStringLiteral("fileTotalSize: ") + QString::number(m_totalSize) + QLatin1Char(' ') +
                              QString::number(size);
    if (size != m_totalSize) {
        qDebug() << "Size of downloaded file wrong!!!";
        discardTarget();
        emit downloadFailed();
        return;
    }
    resetTransferCounts();
    m_targetFile->close();
    const QString path = m_targetFile->fileName();
    UpdateFileCheck::OpenFile file;
    if (UpdateFileCheck::open(QFile::encodeName(path).toStdString(), file) != UpdateFileCheck::Accepted) {
        qDebug().noquote() << QStringLiteral("update file refused: ") + path;
        discardTarget();
        emit downloadFailed();
        return;
    }
    ::fchmod(file.fd, cFinishedFileMode);
    m_targetFile.reset();
    emit downloadFinished(path);
}
