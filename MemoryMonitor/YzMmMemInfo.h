#pragma once

#include <QString>

class QQuickView;

// One set of the process's memory figures: glibc's heap statistics, the
// resident-set figures of the process and the system's free and cached
// memory from /proc, and three QML-engine columns, which are not measured
// (777 each with a view, "-1" each without). Formatted either as one CSV row
// in the order of the header or as one labelled text for the debug log.
class YzMmMemInfo
{
public:
    // The names of the CSV row's ten fields, 128 characters.
    static const QString hdr;

    // The heap, proc and QML figures, concatenated without separator.
    static QString row(QQuickView* view, bool csv);

    // Logs the time, "YzMmMemInfo: " and the labelled row.
    static void dump(QQuickView* view);
    // Logs the time, "YzMmMemInfo (", the header, "): " and the CSV row.
    static void dumpCsv(QQuickView* view);

    static QString heapFigures(bool csv);
    static QString procFigures(bool csv);
    static QString qmlFigures(QQuickView* view, bool csv);

    // The time stamp of the log, "MM.dd hh:mm:ss" in local time.
    static QString timeStamp();
};
