/*
 * Logs the process's peak resident size as getrusage reports it, prefixed by a timestamp.
 */
#include "standin/panel/YzMmMemInfo.h"

#include <QDateTime>
#include <QDebug>

#include <sys/resource.h>

void YzMmMemInfo::dump()
{
    // Zero-initialised, so a failed getrusage, whose result is not checked, reports 0.
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    qDebug().noquote() << QDateTime::currentDateTime().toString(QStringLiteral("MM.dd hh:mm:ss")) +
                              QStringLiteral(" YzMmMemInfo: peak resident %1 kB").arg(usage.ru_maxrss);
}
