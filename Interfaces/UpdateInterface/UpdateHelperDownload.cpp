#include "Interfaces/UpdateInterface/UpdateHelper.h"

void UpdateHelper::checkForOnlineUpdate(const QString& /*url*/) {}

void UpdateHelper::startUpdateDownload(const QString& /*baseUrl*/, const QString& /*fileName*/) {}

void UpdateHelper::startDownload(const QString& /*url*/, const QString& /*targetFile*/) {}

QString UpdateHelper::downloadUpdateFile(const QString& /*file*/)
{
    return QStringLiteral("nothing happened yet");
}

void UpdateHelper::updateDownloadProgress(qlonglong /*bytesReceived*/, qlonglong /*bytesTotal*/) {}

void UpdateHelper::httpReadyRead() {}

void UpdateHelper::httpDownloadFinished() {}

void UpdateHelper::cancelDownload() {}

void UpdateHelper::resumeDownload() {}

void UpdateHelper::downloadTimerTimeout() {}
