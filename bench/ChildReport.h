#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

// The report a measuring child leaves for its parent: one "<name> <value>"
// line per figure.
class ChildReport
{
public:
    static bool write(const QString& path, const QVector<QPair<QString, double>>& values);
    // The figures of the report at path; lines of another form are skipped,
    // an unreadable report gives none.
    static QHash<QString, double> read(const QString& path);
};
