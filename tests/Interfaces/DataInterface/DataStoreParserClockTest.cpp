// The panel's clock set from QML texts: the system clock through a recorder
// in place of settimeofday, a fake hwclock below the test root and a fake
// oven board connected to the facade.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "DataKeeping/Access/EventLog.h"
#include "core_comp/CoreProtocol.h"
#include "panel/KxUpdater.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "platform/SystemTime.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/panel/LinkBench.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/HangBound.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

using datastoretest::StoreRoot;
using testsupport::ExpectedEntry;
using testsupport::FakeOvenBoard;

// The source path that the store's reports carry, compared in each expected entry.
const QString kStoreSource = QStringLiteral("Interfaces/DataInterface/DataStoreParser");
// The script appends its arguments as one line to hwclock.log in the parent of its own directory.
// Written to sbin/hwclock, it logs to the root's hwclock.log, which is the file hwclockCalls
// reads.
const QByteArray kFakeHwclock = "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/../hwclock.log\"\n";

// The instant of hour:minute UTC on the test's day. For example, utcSeconds(5, 5) is 7:05 in a
// zone two hours ahead.
qint64 utcSeconds(int hour, int minute)
{
    return QDateTime(QDate(2026, 12, 11), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch();
}

// The index of the first zone of the platform's list that is two hours
// ahead of UTC on the test's day; -1 when there is none.
int zoneTwoHoursAhead()
{
    // The index refers to this list. setDateAndTimeTZ receives it, and the refusal cases treat the
    // list's size as the first invalid index.
    const QList<QByteArray> zones = QTimeZone::availableTimeZoneIds();
    const QDateTime day = QDateTime::fromSecsSinceEpoch(utcSeconds(5, 5), Qt::UTC);
    for (int index = 0; index < zones.size(); ++index) {
        // The offset is taken on the test's day, so a zone's daylight-saving rule decides whether
        // it counts.
        if (QTimeZone(zones.at(index)).offsetFromUtc(day) == 2 * 3600)
            return index;
    }
    return -1;
}

// The root with a fake hwclock; the clock setter records instead of setting
// the host's clock. The facade exists on a free port, since the store tells
// the ovens of every clock it sets.
class ClockBench
{
public:
    ClockBench()
    {
        root.write(QStringLiteral("sbin/hwclock"), kFakeHwclock);
        QFile::setPermissions(root.path(QStringLiteral("sbin/hwclock")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The recorder keeps every seconds value it is asked to set, even a refused one. It
        // returns -1 when refuse is set, or 0 otherwise.
        mPrevious = SystemTime::setClockSetter([this](const timeval& time, const struct timezone*) {
            set.push_back(time.tv_sec);
            return refuse ? -1 : 0;
        });
        facadeCreated = KxUpdater::createInstance(CoreLinkConfig{"0"}, LinkBench::shrunkTiming());
    }

    // Restores the clock setter that was in place before, then resets the oven state machines and
    // destroys the facade.
    ~ClockBench()
    {
        SystemTime::setClockSetter(mPrevious);
        KxOvenStatemachine::resetAll();
        KxUpdater::destroyInstance();
    }

    // The clock setter lambda captures this, so a copy would leave the recorder writing into the
    // original bench.
    ClockBench(const ClockBench&) = delete;
    ClockBench& operator=(const ClockBench&) = delete;

    QStringList hwclockCalls() const
    {
        // Each hwclock run becomes one entry holding its arguments. SkipEmptyParts drops the empty
        // piece after the final newline.
        return QString::fromUtf8(root.dir.read(QStringLiteral("hwclock.log"))).split('\n', Qt::SkipEmptyParts);
    }

    StoreRoot root;
    std::vector<time_t> set;
    bool refuse = false;
    bool facadeCreated = false;
    // The log is declared before the store because the store receives its address when
    // constructed.
    EventLog log{false};
    DataStoreParser store{&log, nullptr};

private:
    SystemTime::ClockSetter mPrevious;
};

class DataStoreParserClockTest : public ::testing::Test
{
protected:
    // Every test needs the facade, because the store passes each clock it sets on to the connected
    // ovens.
    void SetUp() override { ASSERT_TRUE(bench.facadeCreated); }

    ClockBench bench;
    DataStoreParser& store = bench.store;
};

TEST_F(DataStoreParserClockTest, TheClockTheHardwareClockAndTheOvensFollow)
{
    FakeOvenBoard board("127.0.0.2");
    board.setConfig(FakeOvenBoard::makeConfig("First", 0, 0));
    ASSERT_TRUE(board.connect(CoreComManager::instance().boundPort()));
    // The board must be connected to oven slot 0 before the clock is set, so the new time can
    // reach it.
    ASSERT_TRUE(LinkBench::waitUntil([] { return KxUpdater::instance()->isOvenConnected(0); }, testsupport::hangBoundMs()));
    // The greeting's clock command comes first.
    ASSERT_TRUE(board.waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 1, testsupport::hangBoundMs()));

    EXPECT_TRUE(
        store.setDateAndTime(QStringLiteral("7:05"), QStringLiteral("11.12.2026"), QStringLiteral("dd.MM.yyyy")));
    // Exactly one call to the clock setter, holding 7:05 in the process's local time.
    ASSERT_EQ(bench.set.size(), 1u);
    const QDateTime local = QDateTime::fromSecsSinceEpoch(bench.set.front(), Qt::LocalTime);
    EXPECT_EQ(local.date(), QDate(2026, 12, 11));
    EXPECT_EQ(local.time(), QTime(7, 5));
    EXPECT_EQ(bench.hwclockCalls(), QStringList{"--systohc"});
    // A second SET_TIME frame follows the one from the greeting, carrying the clock that was just
    // set.
    ASSERT_TRUE(board.waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 2, testsupport::hangBoundMs()));
    EXPECT_EQ(board.framesWithCode(OZR_BRX2::D_COMU_CMD_SET_TIME).back().size(), 8u);
    // A successful set leaves no entry in the log.
    EXPECT_TRUE(testsupport::entriesMatch(bench.log, {}));
}

TEST_F(DataStoreParserClockTest, TheZoneFormTakesTheTimeInThatZone)
{
    // The test fails if the platform lists no zone two hours ahead on the test's day.
    const int zone = zoneTwoHoursAhead();
    ASSERT_GE(zone, 0);
    EXPECT_TRUE(store.setDateAndTimeTZ(QStringLiteral("7:05"), QStringLiteral("11.12.2026"),
                                       QStringLiteral("dd.MM.yyyy"), zone));
    // 7:05 in a zone two hours ahead is 05:05 UTC, so that is the only value the recorder may
    // hold.
    EXPECT_EQ(bench.set, std::vector<time_t>{utcSeconds(5, 5)});
    EXPECT_EQ(bench.hwclockCalls(), QStringList{"--systohc"});
}

// Texts that do not parse and zones outside the list set nothing.
enum class Form
{
    // setDateAndTime, read in the process's local time.
    Local,
    // The zone form with the zone two hours ahead, one past the list's end,
    // or -1.
    Zone,
    ZonePastTheList,
    ZoneBelowTheList,
};

// One refused input. The key is the method name that the warning names, and the hint is its
// message.
struct RefusalCase
{
    const char* name;
    Form form;
    QString time;
    QString date;
    const char* key;
    const char* hint;
};

class DataStoreParserClockRefusals : public DataStoreParserClockTest, public ::testing::WithParamInterface<RefusalCase>
{
protected:
    // Calls the setter for the case's form, always with the same date format.
    bool set(const RefusalCase& refusal)
    {
        const QString format = QStringLiteral("dd.MM.yyyy");
        switch (refusal.form) {
        case Form::Local:
            return store.setDateAndTime(refusal.time, refusal.date, format);
        case Form::Zone:
            return store.setDateAndTimeTZ(refusal.time, refusal.date, format, zoneTwoHoursAhead());
        case Form::ZonePastTheList:
            // The list's size is one past its last valid index.
            return store.setDateAndTimeTZ(refusal.time, refusal.date, format, QTimeZone::availableTimeZoneIds().size());
        case Form::ZoneBelowTheList:
            return store.setDateAndTimeTZ(refusal.time, refusal.date, format, -1);
        }
        // This is reached only by a form that the switch does not handle, and returning true makes
        // that case fail the test.
        return true;
    }
};

// A refusal records no clock, runs no hwclock, and leaves exactly one warning.
TEST_P(DataStoreParserClockRefusals, SetNothing)
{
    const RefusalCase& refusal = GetParam();
    EXPECT_FALSE(set(refusal));
    EXPECT_TRUE(bench.set.empty());
    EXPECT_TRUE(bench.hwclockCalls().isEmpty());
    EXPECT_TRUE(
        testsupport::entriesMatch(bench.log, {ExpectedEntry{'W', 26, kStoreSource, refusal.key, refusal.hint}}));
}

const char* const kLocal = "setDateAndTime";
const char* const kZone = "setDateAndTimeTZ";
const char* const kUnparsed = "no valid date and time";
const char* const kNoZone = "no such time zone";

// The name lambda turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Texts, DataStoreParserClockRefusals,
    ::testing::Values(RefusalCase{"NoSuchDay", Form::Local, "7:05", "31.02.2026", kLocal, kUnparsed},
                      RefusalCase{"NoSuchHour", Form::Local, "25:05", "11.12.2026", kLocal, kUnparsed},
                      RefusalCase{"DateOutOfFormat", Form::Local, "7:05", "2026-12-11", kLocal, kUnparsed},
                      RefusalCase{"ZoneFormNoSuchDay", Form::Zone, "7:05", "31.02.2026", kZone, kUnparsed},
                      RefusalCase{"ZoneFormNoSuchTime", Form::Zone, "7:5x", "11.12.2026", kZone, kUnparsed},
                      RefusalCase{"ZoneIndexPastTheList", Form::ZonePastTheList, "7:05", "11.12.2026", kZone, kNoZone},
                      RefusalCase{"ZoneIndexBelowTheList", Form::ZoneBelowTheList, "7:05", "11.12.2026", kZone,
                                  kNoZone}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// A clock that the system refuses to set leaves the hardware clock alone.
TEST_F(DataStoreParserClockTest, ARefusedClockGoesNoFurther)
{
    bench.refuse = true;
    EXPECT_FALSE(
        store.setDateAndTime(QStringLiteral("7:05"), QStringLiteral("11.12.2026"), QStringLiteral("dd.MM.yyyy")));
    // The setter is still called once, but its -1 result stops the store before hwclock runs.
    EXPECT_EQ(bench.set.size(), 1u);
    EXPECT_TRUE(bench.hwclockCalls().isEmpty());
}

// In a process three hours ahead of UTC, 7:05 local time is 04:05 UTC.
TEST(DataStoreParserLocalClockTest, TheTimeIsTheProcessLocalTime)
{
    // A child process is used so that changing TZ cannot affect the other tests in this process.
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [] {
            // In a POSIX TZ string the offset's sign is inverted, so "-3" means three hours ahead
            // of UTC.
            setenv("TZ", "PANEL-3", 1);
            // tzset makes the new TZ take effect before any local time is computed.
            tzset();
            ClockBench bench;
            const bool set =
                bench.facadeCreated && bench.store.setDateAndTime(QStringLiteral("7:05"), QStringLiteral("11.12.2026"),
                                                                  QStringLiteral("dd.MM.yyyy"));
            // The exit code is 0 only when the set succeeded and recorded exactly 04:05 UTC. A
            // value of 07:05 would show that the time was read as UTC.
            return set && bench.set == std::vector<time_t>{utcSeconds(4, 5)} ? 0 : 1;
        },
        testsupport::hangBoundMs());
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString() << result.errors.toStdString();
}

} // namespace
