/*
 * Turns wpa_supplicant reply texts into lines, network ids, table rows and WpaScanResult records,
 * with static members only and no shared state besides the patterns built once. Most parsers first
 * split the reply into non-empty lines, then keep the lines that an anchored pattern covers whole
 * or fill record fields by line prefix. SSIDs pass through WpaSsid::decode once a record is
 * complete.
 */
#include "panel/network/WpaReplyParser.h"

#include "panel/network/WpaSsid.h"

#include <QRegularExpression>

namespace {
const QChar kTab = QLatin1Char('\t');
const int kScanFields = 5;

// Pairs a reply line prefix with a pointer to the WpaScanResult member it fills, so takeBssLine
// can set any of the five fields with one loop.
struct BssField
{
    const char* prefix;
    QString WpaScanResult::*field;
};

// The lines of a BSS reply that fill a record, tested in this order.
const BssField kBssFields[] = {
    {"bssid=", &WpaScanResult::bssid},
    {"freq=", &WpaScanResult::freq},
    {"level=", &WpaScanResult::level},
    {"flags=", &WpaScanResult::flags},
    {"ssid=", &WpaScanResult::ssid},
};

// The patterns are anchored, so a line is kept only when the match covers all of it; the lines
// keep their order.
QStringList wholeMatches(const QStringList& lines, const QRegularExpression& pattern)
{
    QStringList matching;
    for (const QString& line : lines) {
        if (pattern.match(line).hasMatch())
            matching.append(line);
    }
    return matching;
}

// "freq=2412" gives "2412"; a line without '=' makes indexOf return -1, so mid(0) gives the whole
// line.
QString valueAfterEquals(const QString& line)
{
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

void takeBssLine(const QString& line, WpaScanResult& record)
{
    // The first prefix that matches wins and ends the search; a line with no listed prefix leaves
    // the record unchanged.
    for (const BssField& bssField : kBssFields) {
        if (line.startsWith(QLatin1String(bssField.prefix))) {
            record.*bssField.field = valueAfterEquals(line);
            return;
        }
    }
}
} // namespace

QStringList WpaReplyParser::lines(const QString& reply)
{
    return reply.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int WpaReplyParser::networkId(const QString& reply)
{
    // "12\n" passes, "12", "12\r\n" and "12\n\n" do not; digits too many for an int still fail
    // toInt, so "99999999999\n" gives -1.
    static const QRegularExpression idReply(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+\\n")));
    if (!idReply.match(reply).hasMatch())
        return -1;
    bool ok = false;
    const int id = reply.trimmed().toInt(&ok, 10);
    return ok ? id : -1;
}

QStringList WpaReplyParser::scanRows(const QString& reply)
{
    static const QRegularExpression row(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9A-Fa-f]{2}[./0-9:]){5}[0-9A-Fa-f]{2}\\t.*")));
    return wholeMatches(lines(reply), row);
}

QVector<WpaScanResult> WpaReplyParser::scanRecords(const QStringList& rows)
{
    QVector<WpaScanResult> records;
    for (const QString& row : rows) {
        const QStringList parts = row.split(kTab, Qt::KeepEmptyParts);
        // Empty parts are kept so an empty flags or SSID column still counts as a field; a row
        // with any extra tab has more than five parts and is skipped.
        if (parts.size() == kScanFields)
            records.append({parts.at(0), parts.at(1), parts.at(2), parts.at(3), WpaSsid::decode(parts.at(4))});
    }
    return records;
}

WpaScanResult WpaReplyParser::bssRecord(const QString& reply)
{
    WpaScanResult record;
    for (const QString& line : lines(reply))
        takeBssLine(line, record);
    // Decoding happens after all lines are read, because takeBssLine stores the raw text after
    // "ssid=".
    record.ssid = WpaSsid::decode(record.ssid);
    return record;
}

QString WpaReplyParser::rssi(const QString& reply)
{
    QString value;
    for (const QString& line : lines(reply)) {
        // The split is at every '=', so "RSSI=-52" gives "-52" but "RSSI=a=b" gives only "a".
        const QStringList parts = line.split(QLatin1Char('='), Qt::KeepEmptyParts);
        if (parts.size() >= 2 && parts.at(0) == QLatin1String("RSSI"))
            value = parts.at(1);
    }
    return value;
}

QStringList WpaReplyParser::capabilityWords(const QString& reply)
{
    return reply.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QStringList WpaReplyParser::configuredRows(const QString& reply)
{
    static const QRegularExpression row(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+\\t.*")));
    return wholeMatches(lines(reply), row);
}

int WpaReplyParser::rowNetworkId(const QString& row)
{
    // The text before the first tab; toInt returns 0 when it is not a decimal number, as in
    // "x\tname".
    return row.split(kTab, Qt::KeepEmptyParts).at(0).toInt(nullptr, 10);
}
