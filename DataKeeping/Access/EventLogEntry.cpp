/*
 * Keeps copies of one report's fields and renders them as debug-log text.
 */
#include "DataKeeping/Access/EventLogEntry.h"

EventLogEntry::EventLogEntry(char level, int code, const QString& source, int line, const QString& key,
                             const QString& hint)
    : mLevel(level)
    , mCode(code)
    , mSource(source)
    , mLine(line)
    , mKey(key)
    , mHint(hint)
{}

QString EventLogEntry::text() const
{
    return QString::asprintf("[%c] %s\n\t+SOURCE: @ L%05u '%s'\n\t+CONTEXT: [%d] %s", mLevel, qUtf8Printable(mHint),
                             static_cast<unsigned>(mLine), qUtf8Printable(mSource), mCode, qUtf8Printable(mKey));
}
