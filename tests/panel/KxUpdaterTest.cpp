// The per-oven facade against fake oven boards on loopback: its gates and
// fallback values, the values it derives from the records, renumbering,
// the clock of all ovens and the poll that drives the state machines.

#include "panel/KxUpdater.h"

#include "core_comp/CoreFrame.h"
#include "core_comp/CoreProtocol.h"
#include "panel/CBrx2Core.h"
#include "panel/KxDataModel.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "panel/oven/KxReadyOvenState.h"
#include "platform/SystemPaths.h"
#include "tests/panel/LinkBench.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVariant>

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreStatusRecord;
using OZR_BRX2::SysConfigRecord;
using testsupport::FakeOvenBoard;

namespace {

// Each test gets a fresh facade built with the shrunk link timing, so that every wait stays short;
// the fake boards connect to whatever port the link bound, read from CoreComManager rather than
// fixed.
class KxUpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createInstance refuses while a facade already exists, as the creation test shows, so a
        // TearDown that skipped destroyInstance would make the next test fail here.
        ASSERT_TRUE(KxUpdater::createInstance(CoreLinkConfig{"0"}, LinkBench::shrunkTiming()));
        m_facade = KxUpdater::instance();
        // Standard panel type makes error numbers read unchanged; the test that switches to
        // Medira2 switches back, and this line resets it for each test anyway.
        KxDataModel::instance()->setPanelType(PanelType::Standard);
    }

    void TearDown() override
    {
        // Clears the state machines that some tests create with initAll before the facade goes, so
        // that no machine is carried from one test into the next.
        KxOvenStatemachine::resetAll();
        KxUpdater::destroyInstance();
    }

    // Connects the board and waits until the facade sees it in the slot.
    bool connect(FakeOvenBoard& board, int slot)
    {
        // Gives false at once if the board cannot reach the bound port; otherwise the wait gives
        // false when the slot is still empty after the hang bound.
        if (!board.connect(CoreComManager::instance().boundPort()))
            return false;
        // The slot is the one the board's configuration names (the default config places it in
        // slot 0); the wait is on the facade's view of the slot, not on the board's socket.
        return LinkBench::waitUntil([&] { return m_facade->isOvenConnected(slot); }, testsupport::hangBoundMs());
    }

    // Pushes the status and waits until the facade reads it (the phase
    // number marks each push).
    bool push(FakeOvenBoard& board, int slot, CoreStatusRecord status)
    {
        // Each push carries a phase number one above the last, so the wait can tell this record
        // from an earlier one whose other fields are the same; a repeated status would otherwise
        // pass before it was read.
        status.phaseNumber = ++m_pushMark;
        board.setStatus(status);
        if (!board.pushStatus())
            return false;
        // Seeing the phase number back means the facade has taken this record, so the getters the
        // test calls next see its values.
        return LinkBench::waitUntil([&] { return m_facade->getOvenCurrentPhaseNumber(slot) == m_pushMark; },
                                    testsupport::hangBoundMs());
    }

    // Gives the board a new configuration and has the facade fetch it.
    bool reconfigure(FakeOvenBoard& board, int slot, const SysConfigRecord& config)
    {
        board.setConfig(config);
        // A false from loadActualConfig ends the wait early; the name check then waits for the
        // fetched record, so each reconfiguration needs a name unlike the last one, which is why
        // the tests number their names.
        if (!m_facade->loadActualConfig(slot))
            return false;
        return LinkBench::waitUntil([&] { return m_facade->getOvenName(slot) == QString(config.name); },
                                    testsupport::hangBoundMs());
    }

    // Set in SetUp from the singleton; the test never deletes it, destroyInstance in TearDown
    // does.
    KxUpdater* m_facade = nullptr;
    // Ends the test's signal connections with the test.
    QObject m_receiver;
    // Rises with every push and is never reset within a test.
    int m_pushMark = 0;
};

// One getter and the value it must give for a slot with no oven in it.
struct ElseCase
{
    const char* name;
    // Takes the facade and the slot, so the same table runs unchanged for every missing slot.
    std::function<QVariant(KxUpdater&, int)> read;
    QVariant expected;
};

// The fallbacks are not uniform, -1, 0, 255, false, true, an empty string or "---" depending on
// the getter, so each is listed against its own expected value.
std::vector<ElseCase> elseCases()
{
    using U = KxUpdater;
    return {
        {"main state", [](U& u, int o) { return u.getOvenMainState(o); }, 5},
        {"active standby", [](U& u, int o) { return u.getOvenActiveStandby(o); }, true},
        {"cleaning", [](U& u, int o) { return u.getOvenIsCleaningBrand(o); }, 1},
        {"start temp reached", [](U& u, int o) { return u.getOvenStartTempReached(o); }, 255},
        {"vacuum start", [](U& u, int o) { return u.getOvenVacuumStart(o); }, 255},
        {"flooding start", [](U& u, int o) { return u.getOvenFloodingStart(o); }, 255},
        {"fast cool-down start", [](U& u, int o) { return u.getOvenFastCoolDownStart(o); }, 255},
        {"fast cool-down stop", [](U& u, int o) { return u.getOvenFastCoolDownStop(o); }, 255},
        {"pressure desired", [](U& u, int o) { return u.getOvenPressureDesired(o); }, 255},
        {"leakage test", [](U& u, int o) { return u.getOvenLeastLeakageTest(o); }, 255},
        {"name", [](U& u, int o) { return u.getOvenName(o); }, QString()},
        {"serial", [](U& u, int o) { return u.getOvenSerialNumber(o); }, QString()},
        {"missing module", [](U& u, int o) { return u.getOvenMissingModuleName(o); }, QString()},
        {"version", [](U& u, int o) { return u.getOvenSoftwareVersion(o); }, QString()},
        {"date first run", [](U& u, int o) { return u.getDateFirstRun(o); }, QString()},
        {"start time", [](U& u, int o) { return u.getOvenStartTime(o); }, QString("---")},
        {"type", [](U& u, int o) { return u.getOvenType(o); }, 0},
        {"last error", [](U& u, int o) { return u.getOvenLastError(o); }, -1},
        {"lift speed", [](U& u, int o) { return u.getOvenLiftSpeed(o); }, -1},
        {"standby temp", [](U& u, int o) { return u.getOvenStandbyTemp(o); }, -1},
        {"remaining vacuum", [](U& u, int o) { return u.getOvenRemainingVacTime(o); }, -1},
        {"real temp", [](U& u, int o) { return u.getOvenCurrentRealTemp(o); }, 0},
        {"heater temp", [](U& u, int o) { return u.getOvenCurrentHeaterTemp(o); }, 0},
        {"pressure", [](U& u, int o) { return u.getOvenPressure(o); }, 0},
        {"compression", [](U& u, int o) { return u.getOvenCompression(o); }, -1},
        {"average compression", [](U& u, int o) { return u.getAverageCompression(o); }, 0},
        {"sound group", [](U& u, int o) { return u.getOvenSoundGroup(o); }, -1},
        {"start sound", [](U& u, int o) { return u.getOvenIsStartSoundEnabled(o); }, false},
        {"connected", [](U& u, int o) { return u.isOvenConnected(o); }, false},
        {"available", [](U& u, int o) { return u.isOvenAvailable(o); }, false},
        {"load config", [](U& u, int o) { return u.loadActualConfig(o); }, false},
    };
}

// Counts the notifications of the oven types; lives as long as the model.
struct TypeWatch : KxDataModel::Observer
{
    // Counts each notification for the oven types key; the test compares the count after each
    // publish.
    void changed() override { ++changes; }
    int changes = 0;
};

// Reads the 32-bit word at the offset; a frame too short for it gives 0 instead of failing, so a
// malformed clock frame shows up as a wrong time.
std::uint32_t wordAt(const ByteVector& frame, std::size_t offset)
{
    return OZR_BRX2::CoreFrame::u32(frame, offset).value_or(0);
}

} // namespace

// Slots 4 and -1 lie outside the four slots, and slot 2 is in range but empty; both kinds must
// give the same fallbacks.
TEST_F(KxUpdaterTest, MissingOvensGiveEachFallbackValue)
{
    for (int oven : {4, -1, 2}) {
        for (const ElseCase& c : elseCases()) {
            SCOPED_TRACE(testing::Message() << "oven " << oven << ", " << c.name);
            EXPECT_EQ(c.read(*m_facade, oven), c.expected);
        }
    }
}

// The eco standby limits give -1 like other fallbacks but also log a warning that names the slot
// as passed, so -1 and the empty slot 1 each appear in their own message.
TEST_F(KxUpdaterTest, EcoStandbyLimitsWarnForAMissingOven)
{
    testsupport::QtMessageCapture capture;
    EXPECT_EQ(m_facade->getOvenEcoStandbyTemp(4), -1);
    EXPECT_EQ(m_facade->getOvenMinStandbyTemp(-1), -1);
    EXPECT_EQ(m_facade->getOvenMaxStandbyTemp(1), -1);
    EXPECT_TRUE(capture.has("Core 4 is not connected or has errors!"));
    EXPECT_TRUE(capture.has("Core -1 is not connected or has errors!"));
    EXPECT_TRUE(capture.has("Core 1 is not connected or has errors!"));
}

// With a last error the oven stays connected but is not available: getters gated on availability
// fall back, while name, last error and lift speed still read the records.
TEST_F(KxUpdaterTest, AnOvenWithAnErrorPassesOnlyTheConnectedGate)
{
    FakeOvenBoard board("127.0.0.2");
    SysConfigRecord config = FakeOvenBoard::makeConfig("Alpha", 0, 0);
    // 0x1234 does not fit in one byte; with the error set the facade gives only its low byte,
    // 0x34.
    config.lift_speed = 0x1234;
    config.standby_temperature = 400;
    config.core_start_time = 3600;
    config.active_standby = 0;
    board.setConfig(config);
    ASSERT_TRUE(connect(board, 0));

    CoreStatusRecord status{};
    // With no error the standby temperature, the active standby flag and the start time are read
    // from the configuration.
    ASSERT_TRUE(push(board, 0, status));
    EXPECT_TRUE(m_facade->isOvenAvailable(0));
    EXPECT_EQ(m_facade->getOvenStandbyTemp(0), 400);
    EXPECT_FALSE(m_facade->getOvenActiveStandby(0));
    EXPECT_NE(m_facade->getOvenStartTime(0), QString("---"));

    // Any non-zero error will do; from here the same configuration gives -1 standby, true active
    // standby and "---" as the start time.
    status.lastError = 17;
    ASSERT_TRUE(push(board, 0, status));
    EXPECT_TRUE(m_facade->isOvenConnected(0));
    EXPECT_FALSE(m_facade->isOvenAvailable(0));
    EXPECT_EQ(m_facade->getOvenLastError(0), 17);
    EXPECT_EQ(m_facade->getOvenLiftSpeed(0), 0x34);
    EXPECT_EQ(m_facade->getOvenName(0), QString("Alpha"));
    EXPECT_EQ(m_facade->getOvenStandbyTemp(0), -1);
    EXPECT_TRUE(m_facade->getOvenActiveStandby(0));
    EXPECT_EQ(m_facade->getOvenStartTime(0), QString("---"));
}

// The version word is turned into text by a rule chosen by the type code; one connected board is
// reconfigured for each case.
TEST_F(KxUpdaterTest, VersionTextFollowsTheTypeCode)
{
    struct Case
    {
        int typeCode;
        std::uint64_t version;
        const char* text;
    };
    // For type code 0, 6699 is 0x1A2B and shows as eight lower-case hex digits; type code 1 shows
    // 0x123456789 in hex without padding; type codes 3 and 4 give dotted fields.
    const Case cases[] = {
        {4, (1ULL << 32) | (3ULL << 24) | 16ULL, "01.03.16"},
        {3, (1ULL << 24) | (2ULL << 16) | 3ULL, "01.02.3"},
        {5, 1667442447ULL, "99.99.9999"},
        {0, 6699, "00001a2b"},
        {1, 0x123456789ULL, "123456789"},
    };
    FakeOvenBoard board("127.0.0.2");
    ASSERT_TRUE(connect(board, 0));
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new name every round, because reconfigure waits for the name to change.
        SysConfigRecord config = FakeOvenBoard::makeConfig("Version" + std::to_string(++round), c.typeCode, 0);
        config.bsp_revision = c.version;
        ASSERT_TRUE(reconfigure(board, 0, config));
        EXPECT_EQ(m_facade->getOvenSoftwareVersion(0), QString(c.text));
    }
}

TEST_F(KxUpdaterTest, StatusValuesAreConvertedAsTheyAreShown)
{
    FakeOvenBoard board("127.0.0.2");
    ASSERT_TRUE(connect(board, 0));
    struct PressureCase
    {
        std::uint8_t raw;
        int shown;
    };
    // The cases fix the rule: raw 150 and 200 show 100, 201 shows 0, and 99 and 0 pass unchanged.
    for (PressureCase c : {PressureCase{150, 100}, {200, 100}, {201, 0}, {99, 99}, {0, 0}}) {
        SCOPED_TRACE(int(c.raw));
        CoreStatusRecord status{};
        status.vacuum = c.raw;
        ASSERT_TRUE(push(board, 0, status));
        EXPECT_EQ(m_facade->getOvenPressure(0), c.shown);
    }

    CoreStatusRecord status{};
    // Temperatures arrive in tenths: -25 shows -2 and 8519 shows 851, a division by ten truncated
    // toward zero; 19999 below shows 1999 the same way.
    status.muffleTemperature = -25;
    status.setTemperature = 8519;
    // The record's no-heater marker shows as 0, the same value a missing oven gives.
    status.heaterTemperature = CoreStatusRecord::kNoHeaterTemperature;
    ASSERT_TRUE(push(board, 0, status));
    EXPECT_EQ(m_facade->getOvenCurrentRealTemp(0), -2);
    EXPECT_EQ(m_facade->getOvenCurrentUserTemp(0), 851);
    EXPECT_EQ(m_facade->getOvenCurrentHeaterTemp(0), 0);
    status.heaterTemperature = 19999;
    ASSERT_TRUE(push(board, 0, status));
    EXPECT_EQ(m_facade->getOvenCurrentHeaterTemp(0), 1999);
}

TEST_F(KxUpdaterTest, ErrorOneHundredTwentyReadsAsOneHundredTwentyOneOnPanelTypeTwo)
{
    FakeOvenBoard board("127.0.0.2");
    ASSERT_TRUE(connect(board, 0));
    CoreStatusRecord status{};
    status.lastError = 120;
    ASSERT_TRUE(push(board, 0, status));
    EXPECT_EQ(m_facade->getOvenLastError(0), 120);
    // The device type text "Medira2" sets panel type Medira2, under which error 120 reads as 121;
    // the push of 17 below shows other errors pass unchanged.
    m_facade->setPanelTypeFromDeviceType("Medira2");
    EXPECT_EQ(KxDataModel::instance()->getPanelType(), PanelType::Medira2);
    EXPECT_EQ(m_facade->getOvenLastError(0), 121);
    status.lastError = 17;
    ASSERT_TRUE(push(board, 0, status));
    EXPECT_EQ(m_facade->getOvenLastError(0), 17);
    // The match is case-sensitive: "medira2" gives Standard, which also leaves the model as SetUp
    // set it.
    m_facade->setPanelTypeFromDeviceType("medira2");
    EXPECT_EQ(KxDataModel::instance()->getPanelType(), PanelType::Standard);
}

TEST_F(KxUpdaterTest, CleaningHoursLeftDependOnTheTypeCode)
{
    FakeOvenBoard board("127.0.0.2");
    ASSERT_TRUE(connect(board, 0));
    struct Case
    {
        int typeCode;
        int cleanMinutes;
        int hoursLeft;
    };
    int round = 0;
    // Type code 5 with 120 hours used gives 180 hours left, type code 1 with 30 hours gives 70,
    // and with 130 hours gives 0, so the result does not go below zero.
    for (Case c : {Case{5, 120 * 60, 180}, {1, 30 * 60, 70}, {1, 130 * 60, 0}}) {
        SCOPED_TRACE(testing::Message() << c.typeCode << " " << c.cleanMinutes);
        SysConfigRecord config = FakeOvenBoard::makeConfig("Clean" + std::to_string(++round), c.typeCode, 0);
        config.burning_minutes_clean = c.cleanMinutes;
        ASSERT_TRUE(reconfigure(board, 0, config));
        EXPECT_EQ(m_facade->getOvenBurningMinutesClean(0), c.hoursLeft);
    }
}

TEST_F(KxUpdaterTest, OvenTypesMapTheTypeCodeAndAnUnknownCodeWarns)
{
    FakeOvenBoard board("127.0.0.2");
    ASSERT_TRUE(connect(board, 0));
    int round = 0;
    // Type codes 0 to 5 map to types 1 to 6.
    for (int code = 0; code <= 5; ++code) {
        ASSERT_TRUE(reconfigure(board, 0, FakeOvenBoard::makeConfig("Type" + std::to_string(++round), code, 0)));
        EXPECT_EQ(m_facade->getOvenType(0), code + 1);
    }
    // Reconfigured before the capture starts, so the warning can only come from getOvenType, which
    // gives 0 for type code 7.
    ASSERT_TRUE(reconfigure(board, 0, FakeOvenBoard::makeConfig("Seven", 7, 0)));
    testsupport::QtMessageCapture capture;
    EXPECT_EQ(m_facade->getOvenType(0), 0);
    EXPECT_TRUE(capture.has("GetOvenType() of Core 0 returned invalid value!"));
}

TEST_F(KxUpdaterTest, PublishedOvenTypeReachesTheDataModel)
{
    // Static because the observer is registered with the model and never removed, and the model
    // outlives the fixture.
    static TypeWatch types;
    KxDataModel::instance()->addObserver(KxDataModelOvenTypes, &types);
    FakeOvenBoard board("127.0.0.2");
    board.setConfig(FakeOvenBoard::makeConfig("Press", 1, 0));
    ASSERT_TRUE(connect(board, 0));
    // The first publish notifies; a second with the type unchanged does not, and a changed type
    // notifies again.
    m_facade->publishOvenType(0);
    EXPECT_EQ(types.changes, 1);
    m_facade->publishOvenType(0);
    EXPECT_EQ(types.changes, 1);
    ASSERT_TRUE(reconfigure(board, 0, FakeOvenBoard::makeConfig("Seven", 7, 0)));
    m_facade->publishOvenType(0);
    EXPECT_EQ(types.changes, 2);
}

// getAverageCompression counts its own calls as samples at the current joint: the first 19 give 0,
// the twentieth gives the average, which then holds on later calls.
TEST_F(KxUpdaterTest, AveragedPressForceNeedsTwentySamplesAtOneJoint)
{
    FakeOvenBoard board("127.0.0.2");
    board.setConfig(FakeOvenBoard::makeConfig("Press", 1, 0));
    ASSERT_TRUE(connect(board, 0));
    CoreStatusRecord status{};
    status.compressionJoint = 1;
    status.compressionValue = 13000;
    ASSERT_TRUE(push(board, 0, status));
    EXPECT_EQ(m_facade->getOvenCompression(0), 13000);
    for (int call = 1; call <= 19; ++call)
        EXPECT_EQ(m_facade->getAverageCompression(0), 0) << call;
    EXPECT_EQ(m_facade->getAverageCompression(0), 100);
    EXPECT_EQ(m_facade->getAverageCompression(0), 100);

    // A new joint starts the samples again and has its own base force.
    status.compressionJoint = 2;
    // Joint 2 with the same force of 13000 gives 80, not 100, because each joint has its own base,
    // and its count of samples starts again from zero.
    ASSERT_TRUE(push(board, 0, status));
    for (int call = 1; call <= 19; ++call)
        EXPECT_EQ(m_facade->getAverageCompression(0), 0) << call;
    EXPECT_EQ(m_facade->getAverageCompression(0), 80);

    // A press force above the base truncates toward zero.
    status.compressionValue = 4999;
    // After twenty more samples at 4999 the result is 0.
    ASSERT_TRUE(push(board, 0, status));
    for (int call = 1; call <= 20; ++call)
        m_facade->getAverageCompression(0);
    EXPECT_EQ(m_facade->getAverageCompression(0), 0);
}

// On type code 0 the press values fall back, compression to -1 and pellets to 0, and the average
// stays 0 past twenty calls, while the compression joint is still read from the record.
TEST_F(KxUpdaterTest, PressValuesNeedAPressOven)
{
    FakeOvenBoard board("127.0.0.2");
    board.setConfig(FakeOvenBoard::makeConfig("Normal", 0, 0));
    ASSERT_TRUE(connect(board, 0));
    CoreStatusRecord status{};
    status.compressionJoint = 1;
    status.compressionValue = 13000;
    status.pellets = 3;
    ASSERT_TRUE(push(board, 0, status));
    EXPECT_EQ(m_facade->getOvenCompression(0), -1);
    EXPECT_EQ(m_facade->getOvenNumOfPellets(0), 0);
    EXPECT_EQ(m_facade->getOvenCompressionJoint(0), 1);
    for (int call = 1; call <= 20; ++call)
        EXPECT_EQ(m_facade->getAverageCompression(0), 0);
}

// Renumbering sends the new position, blocks for the configured renumber wait, announces once and
// closes the connection, leaving the slot empty.
TEST_F(KxUpdaterTest, RenumberingSendsThePositionWaitsAndDropsTheConnection)
{
    FakeOvenBoard board("127.0.0.2");
    ASSERT_TRUE(connect(board, 0));
    int announcements = 0;
    QObject::connect(m_facade, &KxUpdater::connectedOvenChaged, &m_receiver, [&] { ++announcements; });

    const int renumberWaitMs = CoreComManager::instance().timing().renumberWaitMs;
    QElapsedTimer timer;
    timer.start();
    // 0 means accepted; the call returns only after the wait, which the measured time checks.
    EXPECT_EQ(m_facade->updateOvenNumber(0, 2), 0);
    // How much longer than its wait the renumbering took: the lateness of
    // this machine just now.
    const qint64 lateMs = timer.elapsed() - renumberWaitMs;
    // The call must take at least the wait; the excess is this machine's lateness and widens the
    // limit below, so a slow run does not fail the check.
    EXPECT_GE(lateMs, 0);
    EXPECT_EQ(announcements, 1);
    ASSERT_TRUE(board.waitForClose(testsupport::hangBoundMs()));
    const auto position = board.framesWithCode(OZR_BRX2::D_COMU_CMD_SET_POSITION);
    ASSERT_EQ(position.size(), 1u);
    EXPECT_EQ(position.front(), (ByteVector{0x20, 0x0F, 0x00, 0x05, 0x02}));
    EXPECT_FALSE(m_facade->isOvenConnected(0));

    // The refusals do not wait: both together take less than one wait, with
    // room for the measured lateness.
    timer.restart();
    // Slot 0 is empty after the renumbering and slot 4 is out of range: both are refused with -1,
    // without the wait and without an announcement.
    EXPECT_EQ(m_facade->updateOvenNumber(0, 1), -1);
    EXPECT_EQ(m_facade->updateOvenNumber(4, 1), -1);
    // The limit is one wait plus twenty times the measured lateness; a refusal that waited even
    // once would pass it only on a very late machine.
    EXPECT_LT(timer.elapsed(), renumberWaitMs + 20 * std::max<qint64>(lateMs, 0)) << "late by " << lateMs << " ms";
    EXPECT_EQ(announcements, 1);
}

// reconnectOven on an empty slot does nothing; on a connected slot it announces and drops the
// connection, and unlike renumbering it sends no position.
TEST_F(KxUpdaterTest, ReconnectDropsAConnectedOvenOnly)
{
    int announcements = 0;
    QObject::connect(m_facade, &KxUpdater::connectedOvenChaged, &m_receiver, [&] { ++announcements; });
    m_facade->reconnectOven(1);
    EXPECT_EQ(announcements, 0);

    FakeOvenBoard board("127.0.0.2");
    board.setConfig(FakeOvenBoard::makeConfig("Beta", 1, 1));
    ASSERT_TRUE(connect(board, 1));
    m_facade->reconnectOven(1);
    EXPECT_EQ(announcements, 1);
    EXPECT_TRUE(board.waitForClose(testsupport::hangBoundMs()));
    EXPECT_TRUE(board.framesWithCode(OZR_BRX2::D_COMU_CMD_SET_POSITION).empty());
}

TEST_F(KxUpdaterTest, ClockGoesToEveryOvenInASlot)
{
    FakeOvenBoard first("127.0.0.2");
    first.setConfig(FakeOvenBoard::makeConfig("First", 0, 0));
    FakeOvenBoard second("127.0.0.3");
    // The configuration puts this board in slot 2, the slot that connect then waits on.
    second.setConfig(FakeOvenBoard::makeConfig("Second", 0, 2));
    ASSERT_TRUE(connect(first, 0));
    ASSERT_TRUE(connect(second, 2));
    // The greeting's clock command comes first.
    ASSERT_TRUE(first.waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 1, testsupport::hangBoundMs()));
    ASSERT_TRUE(second.waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 1, testsupport::hangBoundMs()));

    m_facade->setDateTimeOfAllOvens();
    for (FakeOvenBoard* board : {&first, &second}) {
        ASSERT_TRUE(board->waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 2, testsupport::hangBoundMs()));
        const ByteVector clock = board->framesWithCode(OZR_BRX2::D_COMU_CMD_SET_TIME).back();
        // The frame is a four-byte head and a 32-bit time at offset 4, which must lie within two
        // seconds of the test's own clock.
        ASSERT_EQ(clock.size(), 8u);
        EXPECT_EQ(ByteVector(clock.begin(), clock.begin() + 4), (ByteVector{0x0A, 0x0F, 0x00, 0x08}));
        EXPECT_NEAR(static_cast<double>(wordAt(clock, 4)), static_cast<double>(std::time(nullptr)), 2.0);
    }
}

TEST_F(KxUpdaterTest, RunningProgramsAndFlagsAreKept)
{
    // Four entries from the start; indexes 4 and -1 below are ignored, so only entry 2 changes.
    EXPECT_EQ(m_facade->getRunningPrograms(), QVector<QVariantMap>(4));
    const QVariantMap program{{"Single", QVariantMap{{"Process", 1}}}};
    m_facade->setRunningProgram(2, program);
    m_facade->setRunningProgram(4, program);
    m_facade->setRunningProgram(-1, program);
    const QVector<QVariantMap> programs = m_facade->getRunningPrograms();
    ASSERT_EQ(programs.size(), 4);
    EXPECT_EQ(programs[2], program);
    EXPECT_TRUE(programs[0].isEmpty());

    // The box flag starts false and keeps what it is given; in this setup restoreProgram gives an
    // empty map and there is no data store.
    EXPECT_FALSE(m_facade->getIfBoxInitialized());
    m_facade->setIfBoxInitialized(true);
    EXPECT_TRUE(m_facade->getIfBoxInitialized());
    EXPECT_TRUE(m_facade->restoreProgram(0).isEmpty());
    EXPECT_EQ(m_facade->dataStore(), nullptr);
}

TEST_F(KxUpdaterTest, CreationInstallsTheFacadeAndBindsTheLink)
{
    // A second creation is refused while the facade exists; the facade is installed as the state
    // source, the value source and its own status notifier.
    EXPECT_FALSE(KxUpdater::createInstance(CoreLinkConfig{"0"}, LinkBench::shrunkTiming()));
    EXPECT_NE(CoreComManager::instance().boundPort(), 0);
    EXPECT_EQ(&KxOvenStateSource::instance(), static_cast<KxOvenStateSource*>(m_facade));
    EXPECT_EQ(OvenValueSource::instance(), static_cast<OvenValueSource*>(m_facade));
    EXPECT_EQ(m_facade->statusNotifier(), m_facade);
}

TEST_F(KxUpdaterTest, ThePollDrivesTheMachinesAndAsksForTheStatus)
{
    testsupport::TempDir root;
    // Points the system paths at a temporary folder for the machines created by initAll; the root
    // is cleared at the end of the test.
    platform::SystemPaths::setRoot(root.path());
    KxOvenStatemachine::initAll();
    FakeOvenBoard board("127.0.0.2");
    ASSERT_TRUE(connect(board, 0));
    CoreStatusRecord status{};
    status.coreState = 0;
    ASSERT_TRUE(push(board, 0, status));

    int collections = 0;
    QObject::connect(m_facade, &KxUpdater::statusHasToBeCollected, &m_receiver, [&] { ++collections; });
    m_facade->start();
    KxOvenStatemachine* machine = KxOvenStatemachine::getInstance(0);
    // processEvents inside the wait lets the poll's timer run on this thread; the wait's result is
    // not asserted, the check after stop reports it.
    LinkBench::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return dynamic_cast<KxReadyOvenState*>(machine->currentState()) != nullptr;
        },
        testsupport::hangBoundMs());
    m_facade->stop();
    EXPECT_NE(dynamic_cast<KxReadyOvenState*>(machine->currentState()), nullptr);
    EXPECT_GE(collections, 1);
    // The other machines read missing ovens and stay where they are.
    EXPECT_EQ(dynamic_cast<KxReadyOvenState*>(KxOvenStatemachine::getInstance(1)->currentState()), nullptr);

    // After stop, 1200 ms of processed events must bring no further request for the status.
    const int afterStop = collections;
    LinkBench::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return false;
        },
        1200);
    EXPECT_EQ(collections, afterStop);
    // Runs the deletions queued with deleteLater now, before the paths root is cleared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::SystemPaths::setRoot(QString());
}

TEST(KxUpdaterCreation, BindsTheLinkSetsPanelTypeFourAndLeavesThePollStopped)
{
    // Runs in a child process; each exit code from 2 to 6 marks the step that failed, and the
    // child's error output goes with the failure message.
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [] {
            // Medira2 is set before creation; creation must set Standard, or the child exits with
            // 3.
            KxDataModel::instance()->setPanelType(PanelType::Medira2);
            if (!KxUpdater::createInstance(CoreLinkConfig{"0"}, LinkBench::shrunkTiming()))
                return 2;
            KxUpdater* facade = KxUpdater::instance();
            if (KxDataModel::instance()->getPanelType() != PanelType::Standard)
                return 3;
            FakeOvenBoard board("127.0.0.2");
            if (!board.connect(CoreComManager::instance().boundPort()) ||
                !LinkBench::waitUntil([&] { return facade->isOvenConnected(0); }, testsupport::hangBoundMs()))
                return 4;
            int collections = 0;
            QObject::connect(facade, &KxUpdater::statusHasToBeCollected, [&] { ++collections; });
            const auto processFor = [](int ms) {
                return LinkBench::waitUntil(
                    [] {
                        QCoreApplication::processEvents();
                        return false;
                    },
                    ms);
            };
            // For 1100 ms before start no status request may come; after start at least one must
            // come within 1100 ms.
            processFor(1100);
            if (collections != 0)
                return 5;
            facade->start();
            processFor(1100);
            return collections >= 1 ? 0 : 6;
        },
        testsupport::hangBoundMs());
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
}
