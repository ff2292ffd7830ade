#pragma once

#include <QString>

// One report of the data layer: a warning ('W') or an error ('E') with the
// reporting module's code, source path and line, the key it is about and
// the message text.
class EventLogEntry
{
public:
    EventLogEntry(char level, int code, const QString& source, int line, const QString& key, const QString& hint);

    char level() const { return mLevel; }
    int code() const { return mCode; }
    const QString& source() const { return mSource; }
    int line() const { return mLine; }
    const QString& key() const { return mKey; }
    const QString& hint() const { return mHint; }

    // The three-line text the entry is written to the debug log with.
    QString text() const;

private:
    char mLevel;
    int mCode;
    QString mSource;
    int mLine;
    QString mKey;
    QString mHint;
};
