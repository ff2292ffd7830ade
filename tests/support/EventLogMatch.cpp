/*
 * Builds gtest assertion results that compare EventLog entries with ExpectedEntry values on level,
 * code, source, key and hint. describe turns an entry into an ExpectedEntry only to print it. It
 * then goes through the same operator<< as the expected side, so both lines of a failure message
 * read alike.
 */
#include "tests/support/EventLogMatch.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/EventLogEntry.h"

namespace testsupport {

namespace {

ExpectedEntry describe(const EventLogEntry& entry)
{
    return {entry.level(), entry.code(), entry.source(), entry.key(), entry.hint()};
}

bool sameFields(const EventLogEntry& entry, const ExpectedEntry& expected)
{
    return entry.level() == expected.level && entry.code() == expected.code && entry.source() == expected.source &&
           entry.key() == expected.key && entry.hint() == expected.hint;
}

} // namespace

std::ostream& operator<<(std::ostream& os, const ExpectedEntry& expected)
{
    // Prints, for example, {'W', 12, "Store", key "k", hint "h"}.
    return os << "{'" << expected.level << "', " << expected.code << ", \"" << expected.source.toStdString()
              << "\", key \"" << expected.key.toStdString() << "\", hint \"" << expected.hint.toStdString() << "\"}";
}

bool operator==(const ExpectedEntry& a, const ExpectedEntry& b)
{
    return a.level == b.level && a.code == b.code && a.source == b.source && a.key == b.key && a.hint == b.hint;
}

::testing::AssertionResult entryMatches(const EventLogEntry& entry, const ExpectedEntry& expected)
{
    if (sameFields(entry, expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "entry " << describe(entry) << "\n expected " << expected;
}

::testing::AssertionResult entriesMatch(const EventLog& log, const QList<ExpectedEntry>& expected)
{
    const QList<EventLogEntry*>& entries = log.entries();
    bool same = entries.size() == expected.size();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    // The count line leads the message even when the sizes agree and only contents differ; it is
    // shown only on failure.
    failure << "collector holds " << entries.size() << " entries, expected " << expected.size();
    // Walking to the end of the longer list reports each surplus item against "(none)" on the
    // other side.
    const int count = std::max(entries.size(), expected.size());
    for (int i = 0; i < count; ++i) {
        const bool hasEntry = i < entries.size();
        const bool hasExpected = i < expected.size();
        if (hasEntry && hasExpected && sameFields(*entries[i], expected[i]))
            continue;
        same = false;
        failure << "\n #" << i << ": ";
        if (hasEntry)
            failure << describe(*entries[i]);
        else
            failure << "(none)";
        failure << "\n    expected ";
        if (hasExpected)
            failure << expected[i];
        else
            failure << "(none)";
    }
    // Success needs equal sizes and every pair matching.
    return same ? ::testing::AssertionSuccess() : failure;
}

} // namespace testsupport
