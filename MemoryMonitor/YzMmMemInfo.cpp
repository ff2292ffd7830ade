/*
 * Collects the memory figures behind each log row and debug dump. row joins heapFigures (glibc's
 * mallinfo2), procFigures (the process's status file and /proc/meminfo) and qmlFigures. In CSV
 * mode each part ends in its own "; ", so the fields follow the header's order. The logger appends
 * that row and timeStamp to its file, while dump and dumpCsv only write to the debug log. Every
 * member is static and rereads its sources on each call, so nothing is cached between rows.
 */
#include "MemoryMonitor/YzMmMemInfo.h"

#include "platform/SystemPaths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QTextStream>

#include <malloc.h>

const QString YzMmMemInfo::hdr = QStringLiteral(
    "arena; uordblks; hblkhd; VmRSS; VmHWM; MemFree; Cached; Qml(JSE); Qml(JSE used) "
    "Qml-Large(JSE malloced) -  all units in [kBytes]");

namespace {
// The value printed in each of the three QML columns when a view is given; no engine figure is
// read.
const int mciQmlFigure = 777;

// mallinfo2's fields are size_t; the figures are the signed values in kB.
QString kiloBytes(size_t bytes)
{
    // Integer division drops the remainder: 3000 bytes give "2".
    return QString::number(static_cast<long long>(bytes) / 1024);
}

// The proc figures as the files give them, the unit still in them.
struct ProcFigures
{
    QString vmRss;
    QString vmHwm;
    QString memFree;
    QString cached;
};

// Reads the file line by line and sets the value of every line that starts
// with one of the keys: the line without "<key>:", trimmed. A later line
// overwrites an earlier one; a missing file sets nothing.
void readProcValues(const QString& path, const QList<QPair<QString, QString*>>& keys)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream stream(&file);
    QString line;
    while (stream.readLineInto(&line)) {
        if (line.isEmpty())
            continue;
        for (const auto& key : keys) {
            // A prefix test, so any line that begins with the key counts; "Cached" does not match
            // "SwapCached", which starts differently.
            if (line.startsWith(key.first))
                *key.second = QString(line).remove(key.first + QLatin1Char(':')).trimmed();
        }
    }
}

QString withoutUnit(QString value)
{
    // "1234 kB" becomes "1234"; a figure that was never found stays empty, leaving an empty CSV
    // field.
    return value.remove(QStringLiteral("kB")).trimmed();
}
} // namespace

QString YzMmMemInfo::row(QQuickView* view, bool csv)
{
    // Three heap, four proc and three QML fields, in the order of hdr.
    return heapFigures(csv) + procFigures(csv) + qmlFigures(view, csv);
}

void YzMmMemInfo::dump(QQuickView* view)
{
    qDebug().noquote() << timeStamp() << QStringLiteral("YzMmMemInfo: ") << row(view, false) << "\n";
}

void YzMmMemInfo::dumpCsv(QQuickView* view)
{
    qDebug().noquote() << timeStamp() << QStringLiteral("YzMmMemInfo (") << hdr << QStringLiteral("): ")
                       << row(view, true) << "\n";
}

QString YzMmMemInfo::heapFigures(bool csv)
{
    const struct mallinfo2 mi = mallinfo2();
    // CSV mode gives only arena, uordblks and hblkhd, each followed by "; ".
    if (csv)
        return kiloBytes(mi.arena) + QStringLiteral("; ") + kiloBytes(mi.uordblks) + QStringLiteral("; ") +
               kiloBytes(mi.hblkhd) + QStringLiteral("; ");
    const QString kb = QStringLiteral(" kb ");
    // The counts ordblks, smblks and hblks are printed as plain numbers, not in kB, and the text
    // ends with the time stamp.
    return QStringLiteral("mi.arena(brk all) = ") + kiloBytes(mi.arena) + kb + QStringLiteral("mi.ordblks = ") +
           QString::number(mi.ordblks) + QStringLiteral(" ") + QStringLiteral("mi.smblks = ") +
           QString::number(mi.smblks) + QStringLiteral(" ") + QStringLiteral("mi.hblks(mmap regions) = ") +
           QString::number(mi.hblks) + QStringLiteral(" ") + QStringLiteral("mi.hblkhd(mmap bytes) = ") +
           kiloBytes(mi.hblkhd) + kb + QStringLiteral("mi.usmblks = ") + kiloBytes(mi.usmblks) + kb +
           QStringLiteral("mi.fsmblks = ") + kiloBytes(mi.fsmblks) + kb + QStringLiteral("mi.uordblks(used brk) = ") +
           kiloBytes(mi.uordblks) + kb + QStringLiteral("mi.fordblks(unused brk) = ") + kiloBytes(mi.fordblks) + kb +
           QStringLiteral("mi.keepcost = ") + kiloBytes(mi.keepcost) + kb + timeStamp();
}

QString YzMmMemInfo::procFigures(bool csv)
{
    ProcFigures figures;
    const QString statusPath =
        QStringLiteral("/proc/%1/status").arg(QString::number(QCoreApplication::applicationPid()));
    // The path is built from this process's own pid, so the figures are this application's, not
    // the system's.
    readProcValues(platform::SystemPaths::map(statusPath),
                   {{QStringLiteral("VmRSS"), &figures.vmRss}, {QStringLiteral("VmHWM"), &figures.vmHwm}});
    readProcValues(platform::SystemPaths::map(QStringLiteral("/proc/meminfo")),
                   {{QStringLiteral("MemFree"), &figures.memFree}, {QStringLiteral("Cached"), &figures.cached}});
    if (csv) {
        const QString separator = QStringLiteral("; ");
        return withoutUnit(figures.vmRss) + separator + withoutUnit(figures.vmHwm) + separator +
               withoutUnit(figures.memFree) + separator + withoutUnit(figures.cached) + separator;
    }
    return QStringLiteral("VmRSS = ") + figures.vmRss + QStringLiteral("kb ") + QStringLiteral("VmHWM (VmRSS peak) = ") +
           figures.vmHwm + QStringLiteral(" kb ") + QStringLiteral("MemFree (/proc/meminfo) = ") + figures.memFree +
           QStringLiteral("kb ") + QStringLiteral("Cached (/proc/meminfo) = ") + figures.cached + QStringLiteral("kb ");
}

QString YzMmMemInfo::qmlFigures(QQuickView* view, bool csv)
{
    // Without a view the text ends in ";" with no trailing space, unlike the three figures below.
    if (!view)
        return QStringLiteral("-1; -1; -1;");
    const QString figure = QString::number(mciQmlFigure);
    if (csv)
        return figure + QStringLiteral("; ") + figure + QStringLiteral("; ") + figure + QStringLiteral("; ");
    return QStringLiteral("QmlEngine (alloc/used/large)= ") + figure + QStringLiteral(" / ") + figure +
           QStringLiteral(" / ") + figure + QStringLiteral(" kB ");
}

QString YzMmMemInfo::timeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("MM.dd hh:mm:ss"));
}
