#pragma once

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

class EventLog;
class EventLogEntry;

namespace testsupport {

// An expected report of the data layer: every field of an EventLogEntry
// but the line, which moves whenever the reporting source file changes.
struct ExpectedEntry
{
    char level;
    int code;
    QString source;
    QString key;
    QString hint;
};

std::ostream& operator<<(std::ostream& os, const ExpectedEntry& expected);
// Equal on every field.
bool operator==(const ExpectedEntry& a, const ExpectedEntry& b);

// Success when the entry matches on level, code, source, key and hint.
::testing::AssertionResult entryMatches(const EventLogEntry& entry, const ExpectedEntry& expected);

// Success when the collector holds exactly the expected entries, in order;
// the failure message lists every entry that differs.
::testing::AssertionResult entriesMatch(const EventLog& log, const QList<ExpectedEntry>& expected);

} // namespace testsupport
