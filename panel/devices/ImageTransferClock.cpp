// The time services of ImageTransfer: time zones, the time in a zone and
// the panel's clock set from the network and passed on to the ovens.
#include "panel/devices/ImageTransfer.h"

#include "panel/devices/IOvenClock.h"
#include "platform/AsyncProcess.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

const char* const ImageTransfer::mcszNtpHost = "pool.ntp.org";

namespace {
const char* const mcszNtpdateTool = "/usr/sbin/ntpdate";
const char* const mcszHwclockTool = "/sbin/hwclock";
// ntpdate asks the pool's servers several times, each with a wait of its own.
const int mciNtpdateTimeoutMs = 60000;
// hwclock waits for the next second of the hardware clock.
const int mciHwclockTimeoutMs = 10000;
} // namespace

void ImageTransfer::setOvenClock(IOvenClock* ovenClock)
{
    m_ovenClock = ovenClock;
}

QStringList ImageTransfer::listAvailableTimeZones()
{
    QList<QByteArray> ids = QTimeZone::availableTimeZoneIds();
    std::sort(ids.begin(), ids.end());
    QStringList zones;
    for (const QByteArray& id : ids)
        zones.append(QString::fromLatin1(id));
    return zones;
}

QString ImageTransfer::getTime(int index, QString format)
{
    const QStringList zones = listAvailableTimeZones();
    if (index < 0 || index >= zones.size())
        return QString();
    const QDateTime now = QDateTime::currentDateTime().toTimeZone(QTimeZone(zones.at(index).toLatin1()));
    const QString dateFormat = format == QLatin1String("MM-dd-yyyy") ? QStringLiteral("hh:mm:ss/MM-dd-yyyy")
                                                                     : QStringLiteral("hh:mm:ss/dd.MM.yyyy");
    return now.toString(dateFormat);
}

// Starts the tool on a process object that goes once its end has been
// reported; a tool that cannot be started is reported as finished with -1.
platform::AsyncProcess* ImageTransfer::startTool(const char* systemPath, const QStringList& arguments, int timeoutMs)
{
    auto* const process = new platform::AsyncProcess(this);
    connect(process, &platform::AsyncProcess::finished, process, &QObject::deleteLater);
    process->start(QString::fromLatin1(systemPath), arguments, timeoutMs);
    return process;
}

// An ntpdate that cannot be started ends like a failed one.
void ImageTransfer::setRemoteTime()
{
    connect(startTool(mcszNtpdateTool, {QString::fromLatin1(mcszNtpHost)}, mciNtpdateTimeoutMs),
            &platform::AsyncProcess::finished, this, &ImageTransfer::setRemoteTimeFinished);
}

void ImageTransfer::setRemoteTimeFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    Q_UNUSED(exitStatus);
    if (exitCode != 0) {
        emit clockSetResultChanged(false);
        return;
    }
    platform::ProcessRunner::run(platform::SystemPaths::map(QString::fromLatin1(mcszHwclockTool)),
                                 {QStringLiteral("--systohc")}, mciHwclockTimeoutMs);
    if (m_ovenClock)
        m_ovenClock->setDateTimeOfAllOvens();
    emit clockSetResultChanged(true);
}
