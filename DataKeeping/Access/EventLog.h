#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

class EventLogEntry;

// Collects the warnings and errors of the data layer, which reports here
// instead of failing. The larger operations dump the entries to the debug
// log and clear them when they end; QML fetches them as JSON. A verbose
// collector also writes each entry to the debug log as it is added.
// GUI thread only.
class EventLog
{
public:
    explicit EventLog(bool verbose);
    ~EventLog();

    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    void setVerbose(bool verbose) { mbVerbose = verbose; }
    bool isVerbose() const { return mbVerbose; }

    // Never throw: a report that cannot be stored is lost.
    void addWarning(int code, const QString& source, int line, const QString& key, const QString& hint) noexcept;
    void addError(int code, const QString& source, int line, const QString& key, const QString& hint) noexcept;

    const QList<EventLogEntry*>& entries() const { return mEntries; }
    void clear();
    // Writes every entry to the debug log; the entries stay.
    void dump() const;
    // Fills out with "result" and the entries as the array "dump", writes
    // the entries to the debug log and clears the collector.
    QJsonObject& toJson(QJsonObject& out, bool result);

    // The position text "[message] @ Lnnnnn Cnnnnn 'where'".
    static QString& formatPosition(QString& out, const QString& where, int line, int column, const QString& message);

private:
    void add(char level, int code, const QString& source, int line, const QString& key, const QString& hint) noexcept;

    QList<EventLogEntry*> mEntries;
    bool mbVerbose;
};
