/*
 * Writes figures as "name value" text lines and reads them back into a hash keyed by name, where a
 * repeated name keeps its last value.
 */
#include "bench/ChildReport.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

bool ChildReport::write(const QString& path, const QVector<QPair<QString, double>>& values)
{
    QFile report(path);
    if (!report.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&report);
    // Nine significant digits keep the figures close through the text round trip.
    out.setRealNumberPrecision(9);
    for (const auto& value : values)
        out << value.first << ' ' << value.second << '\n';
    return true;
}

QHash<QString, double> ChildReport::read(const QString& path)
{
    QHash<QString, double> values;
    QFile report(path);
    if (!report.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    while (!report.atEnd()) {
        const QStringList fields = QString::fromUtf8(report.readLine()).trimmed().split(QLatin1Char(' '));
        // A value that does not parse is stored as 0.
        if (fields.size() == 2)
            values.insert(fields.at(0), fields.at(1).toDouble());
    }
    return values;
}
