/*
 * Stores each reported warning or error as a heap entry owned by the list, and can print it to the
 * debug log when verbose. The list can be handed out as debug text or as JSON. toJson and the
 * destructor both end in clear, which deletes the entries, so a pointer taken from entries() is
 * invalid after either.
 */
#include "DataKeeping/Access/EventLog.h"

#include "DataKeeping/Access/EventLogEntry.h"

#include <QDebug>
#include <QJsonArray>

namespace {

void writeToDebugLog(const EventLogEntry& entry)
{
    qDebug().noquote() << entry.text();
}

} // namespace

EventLog::EventLog(bool verbose)
    : mbVerbose(verbose)
{}

EventLog::~EventLog()
{
    clear();
}

void EventLog::addWarning(int code, const QString& source, int line, const QString& key, const QString& hint) noexcept
{
    add('W', code, source, line, key, hint);
}

void EventLog::addError(int code, const QString& source, int line, const QString& key, const QString& hint) noexcept
{
    add('E', code, source, line, key, hint);
}

void EventLog::add(char level, int code, const QString& source, int line, const QString& key,
                   const QString& hint) noexcept
{
    try {
        // If the allocation or the entry's construction throws, the outer catch drops the report.
        // If append throws, the entry is deleted here so it does not leak.
        auto* entry = new EventLogEntry(level, code, source, line, key, hint);
        try {
            mEntries.append(entry);
        } catch (...) {
            delete entry;
            return;
        }
        if (mbVerbose)
            writeToDebugLog(*entry);
    } catch (...) {
        // The report is lost; the caller goes on.
    }
}

void EventLog::clear()
{
    // qDeleteAll frees the entries first; emptying the list alone would leak them.
    qDeleteAll(mEntries);
    mEntries.clear();
}

void EventLog::dump() const
{
    for (const EventLogEntry* entry : mEntries)
        writeToDebugLog(*entry);
}

QJsonObject& EventLog::toJson(QJsonObject& out, bool result)
{
    QJsonArray array;
    for (const EventLogEntry* entry : qAsConst(mEntries)) {
        QJsonObject item;
        item["level"] = QString(QChar(entry->level()));
        item["code"] = entry->code();
        item["key"] = entry->key();
        item["hint"] = entry->hint();
        item["line"] = entry->line();
        item["source"] = entry->source();
        array.append(item);
        writeToDebugLog(*entry);
    }
    clear();
    out["result"] = result;
    out["dump"] = array;
    return out;
}

QString& EventLog::formatPosition(QString& out, const QString& where, int line, int column, const QString& message)
{
    out = QString::asprintf("[%s] @ L%05u C%05u '%s'", qUtf8Printable(message), static_cast<unsigned>(line),
                            static_cast<unsigned>(column), qUtf8Printable(where));
    return out;
}
