/*
 * Tests setter commands that change the SysConfigRecord held by a HandlerBoard in READY. Each
 * command must reply done for its code, and the tests check the record field and, where there is
 * one, the call passed on to a fake device, the configuration file or stdout. Most checks are
 * table-driven: a case pairs a request with a way to read the changed field. Standby bounds,
 * counters, resets and commands named by text get their own tests.
 */
#include "controlUnit/CuPhaseType.h"
#include "core_comp/CoreFrame.h"
#include "core_comp/CoreLocalDate.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/board/HandlerBoard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

using coretest::HandlerBoard;
using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreFrame;
using OZR_BRX2::SysConfigRecord;

// A standard reply for the code with result 0.
std::vector<ByteVector> done(std::uint8_t code)
{
    return {CoreFrame::standardReply(code, 0)};
}

class CoreSetterHandlersTest : public ::testing::Test
{
protected:
    void SetUp() override { handlers.enter(OZR_BRX2::ST_READY); }

    HandlerBoard handlers;
};

// Commands whose effect is one value of the record.
struct SetterCase
{
    const char* name;
    ByteVector request;
    // The reader returns an int, so text fields are compared with strcmp and expect 0.
    std::function<int(const SysConfigRecord&)> field;
    int expected;
};

TEST_F(CoreSetterHandlersTest, SettersStoreTheirValueAndReplyDone)
{
    // Traced pairs: byte 236 on code 11 gives user_offset -40, byte 25 on code 28 gives
    // factory_offset 5, and the word 0x01020304 on code 30 is stored whole.
    const SetterCase cases[] = {
        {"position", CoreFrame::withByte(32, 3), [](const SysConfigRecord& r) { return r.position; }, 3},
        {"cleaning", CoreFrame::withByte(35, 1), [](const SysConfigRecord& r) { return r.cleaning_enabled; }, 1},
        {"sound", CoreFrame::withWord(30, 0x01020304), [](const SysConfigRecord& r) { return r.sound; }, 0x01020304},
        {"lift speed", CoreFrame::withByte(27, 7), [](const SysConfigRecord& r) { return r.lift_speed; }, 7},
        {"user offset", CoreFrame::withByte(11, 236), [](const SysConfigRecord& r) { return r.user_offset; }, -40},
        {"factory offset", CoreFrame::withByte(28, 25), [](const SysConfigRecord& r) { return r.factory_offset; }, 5},
        {"name", CoreFrame::withTextField(26, "Kiln A"),
         [](const SysConfigRecord& r) { return std::strcmp(r.name, "Kiln A"); }, 0},
        {"serial", CoreFrame::withTextField(31, "SN-42"),
         [](const SysConfigRecord& r) { return std::strcmp(r.serial_number, "SN-42"); }, 0},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply code is taken from the request's first byte.
        EXPECT_EQ(handlers.exchange(c.request), done(c.request[0]));
        EXPECT_EQ(c.field(handlers.record()), c.expected);
    }
}

TEST_F(CoreSetterHandlersTest, OffsetsReachTheControlLoopInTenths)
{
    // Byte 236 (stored as -40) reaches the loop as -400, and byte 255 (stored as -21) as -210,
    // i.e. ten times the stored offset.
    handlers.exchange(CoreFrame::withByte(11, 236));
    handlers.exchange(CoreFrame::withByte(28, 255));

    EXPECT_TRUE(handlers.board->fakes.log.contains("controlLoop.setUserCompensation -400"));
    EXPECT_TRUE(handlers.board->fakes.log.contains("controlLoop.setFactoryCompensation -210"));
    EXPECT_EQ(handlers.record().factory_offset, -21);
}

TEST_F(CoreSetterHandlersTest, LiftSpeedReachesTheLift)
{
    handlers.exchange(CoreFrame::withByte(27, 4));

    EXPECT_TRUE(handlers.board->fakes.log.contains("lift.setLiftSpeed 4"));
}

TEST_F(CoreSetterHandlersTest, TextSettingIsSavedInTheConfigurationFile)
{
    handlers.exchange(CoreFrame::withTextField(26, "Front kiln"));

    // The reloaded store uses the same mSettings, so retrieveUserConfig reads the file the handler
    // wrote; ASSERT stops the name check when loading fails.
    OvenConfiguration reloaded;
    reloaded.mSettings = handlers.board->store->mSettings;
    reloaded.initFiles();
    ASSERT_TRUE(reloaded.retrieveUserConfig());
    EXPECT_EQ(reloaded.mUser.mName.value, QStringLiteral("Front kiln"));
}

TEST_F(CoreSetterHandlersTest, StandbyTemperatureOutsideTheBoundsFallsBack)
{
    // With bounds 100 to 900, both bounds are kept, while 1000, 99 and 0xFFFFFF9C (-100 as a
    // signed 32-bit value) are replaced by 500.
    SysConfigRecord& record = handlers.record();
    record.min_standby_temperature = 100;
    record.max_standby_temperature = 900;
    const struct
    {
        std::uint32_t sent;
        int stored;
    } cases[] = {{900, 900}, {100, 100}, {1000, 500}, {99, 500}, {0xFFFFFF9Cu, 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        EXPECT_EQ(handlers.exchange(CoreFrame::withWord(29, c.sent)), done(29));
        EXPECT_EQ(handlers.record().standby_temperature, c.stored);
    }
}

TEST(CoreSetterHandlersSintering, StandbyTemperatureFallsBackTo200)
{
    coretest::CoreBoard::Options options;
    // The configure hook runs on the store before the board is built; with mIdentType 5, an
    // out-of-range 2000 falls back to 200 instead of 500.
    options.configure = [](OvenConfiguration& store) { store.mFactory.mIdentType.value = 5; };
    HandlerBoard handlers(options);
    handlers.enter(OZR_BRX2::ST_READY);
    handlers.record().max_standby_temperature = 900;

    handlers.exchange(CoreFrame::withWord(29, 2000));

    EXPECT_EQ(handlers.record().standby_temperature, 200);
}

TEST_F(CoreSetterHandlersTest, StandbyTemperatureRegulatesAtOnceInStandby)
{
    // In STANDBY with active_standby 0, the new temperature 400 is regulated at once to 4000 and
    // 400, with heating on.
    handlers.record().min_standby_temperature = 100;
    handlers.record().max_standby_temperature = 900;
    handlers.record().active_standby = 0;
    handlers.enter(OZR_BRX2::ST_STANDBY);

    EXPECT_EQ(handlers.exchange(CoreFrame::withWord(29, 400)), done(29));

    EXPECT_TRUE(handlers.board->fakes.log.contains("controlLoop.selectRegulator 0 4000 400"));
    EXPECT_TRUE(handlers.board->fakes.log.contains("controlLoop.setHeating 1"));
}

TEST_F(CoreSetterHandlersTest, StandbyTemperatureOutsideStandbyLeavesTheRegulator)
{
    handlers.record().min_standby_temperature = 100;
    handlers.record().max_standby_temperature = 900;

    // In READY the same command stores the value but never turns heating on.
    handlers.exchange(CoreFrame::withWord(29, 400));

    EXPECT_EQ(handlers.board->fakes.log.count("controlLoop.setHeating 1"), 0u);
}

TEST_F(CoreSetterHandlersTest, CountersAndResets)
{
    SysConfigRecord& record = handlers.record();
    record.number_programs = 12;
    record.burning_minutes_muffel = 50;
    // Read before the commands, because the test does not set its starting value.
    const int cleanFirings = record.programs_cleanfiring;

    // Together, codes 36, 34 and 33 reset the program count and both burning counters, add one
    // clean firing and stamp date_cleanfiring with today.
    EXPECT_EQ(handlers.exchange(CoreFrame::plain(36)), done(36));
    EXPECT_EQ(handlers.exchange(CoreFrame::plain(34)), done(34));
    EXPECT_EQ(handlers.exchange(CoreFrame::plain(33)), done(33));

    EXPECT_EQ(record.number_programs, 0);
    EXPECT_EQ(record.burning_minutes_muffel, 0);
    EXPECT_EQ(record.burning_minutes_clean, 0);
    EXPECT_EQ(record.programs_cleanfiring, cleanFirings + 1);
    EXPECT_EQ(std::string(record.date_cleanfiring), OZR_BRX2::coreLocalDate());
}

TEST_F(CoreSetterHandlersTest, WarningLimitsAddLongOrShortPeriods)
{
    SysConfigRecord& record = handlers.record();
    const int operating = record.warning_operating_minutes;
    const int burning = record.warning_burning_minutes;

    // Byte 1 on code 43 adds 180000 operating minutes; byte 0 on code 44 adds 600 burning minutes.
    handlers.exchange(CoreFrame::withByte(43, 1));
    handlers.exchange(CoreFrame::withByte(44, 0));

    EXPECT_EQ(record.warning_operating_minutes, operating + 180000);
    EXPECT_EQ(record.warning_burning_minutes, burning + 600);
}

TEST_F(CoreSetterHandlersTest, CounterNamesAreComparedExactly)
{
    SysConfigRecord& record = handlers.record();
    const struct
    {
        const char* name;
        const char* line;
        // A pointer to member, so one loop can check a different counter for each name.
        std::int32_t SysConfigRecord::*field;
    } cases[] = {
        {"vacuum", "increment VACUUM program counter ", &SysConfigRecord::programs_vac},
        {"press", "increment Press program counter ", &SysConfigRecord::programs_press},
        {"sinter", "increment Sinter program counter ", &SysConfigRecord::programs_sinter},
        {"sinterspeed", "increment Sinter Speed program counter ", &SysConfigRecord::programs_sinterspeed},
        {"tempjustage", "increment Temp Justage counter ", &SysConfigRecord::programs_tempjustage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = record.*c.field;
        // Captures stdout for this case only, so the logged line can be matched.
        testsupport::StdStreamCapture out(STDOUT_FILENO);
        EXPECT_EQ(handlers.exchange(CoreFrame::withTextField(54, c.name)), done(54));
        EXPECT_TRUE(out.text().contains(c.line));
        EXPECT_EQ(record.*c.field, before + 1);
    }
    // Of these names, tempjustage also stamps date_tempjustage with today.
    EXPECT_EQ(std::string(record.date_tempjustage), OZR_BRX2::coreLocalDate());

    const int vacuum = record.programs_vac;
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    // Names must match in case: "Vacuum" is still answered done, but it logs an unknown program
    // type and leaves programs_vac as it was.
    EXPECT_EQ(handlers.exchange(CoreFrame::withTextField(54, "Vacuum")), done(54));
    EXPECT_TRUE(out.text().contains("unknown program type "));
    EXPECT_EQ(record.programs_vac, vacuum);
}

TEST_F(CoreSetterHandlersTest, FirstRunStoresToday)
{
    // "firstrun" stores today as date_firstrun.
    EXPECT_EQ(handlers.exchange(CoreFrame::withTextField(54, "firstrun")), done(54));

    EXPECT_EQ(std::string(handlers.record().date_firstrun), OZR_BRX2::coreLocalDate());
}

TEST_F(CoreSetterHandlersTest, PreheatOnlyEchoesTheUserOffset)
{
    // In PREHEAT the user offset command is echoed back unchanged as the only frame and not
    // applied; the record's offset is checked against 10.
    handlers.enter(OZR_BRX2::ST_PREHEAT);
    const ByteVector request = CoreFrame::withByte(11, 30);

    EXPECT_EQ(handlers.exchange(request), std::vector<ByteVector>{request});
    EXPECT_NE(handlers.record().user_offset, 10);
}

} // namespace
