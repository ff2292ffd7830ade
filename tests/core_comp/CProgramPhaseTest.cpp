/*
 * Checks CProgramPhase: the values of a new phase, what each setter stores, the names of phase
 * types, and its two encodings. The download record is appended after the header of an init-burn
 * frame and read back from an offset by fromDownloadRecord. The 48-byte header record is the
 * little-endian form kept in the program file, read back by fromHeaderRecord. fullPhase sets every
 * field to a different value, so a field written at the wrong place or dropped shows up.
 */
#include "core_comp/CProgramPhase.h"
#include "core_comp/CoreFrameBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreFrameBuilder;
using OZR_BRX2::CProgramPhase;

namespace {

// A phase with a distinct value in every field.
CProgramPhase fullPhase()
{
    CProgramPhase phase;
    phase.setExecutionOrder(CProgramPhase::EXECUTION_LIFT_FIRST);
    phase.setHoldFlag(1);
    phase.setStartTemperature(403, CProgramPhase::CONDITION_AT_BEGIN);
    phase.setStopTemperature(930, CProgramPhase::CONDITION_AT_END);
    phase.setDuration(0x1234);
    phase.setVacuum(95, CProgramPhase::CONDITION_AT_END);
    phase.setLiftPosition(100, CProgramPhase::CONDITION_AT_BEGIN);
    phase.setPhaseType(CProgramPhase::PHASE_BRAND_VAC);
    phase.setExecute(1);
    phase.setJoint(2);
    phase.setTurbo(1);
    return phase;
}

// The download frame with one phase record after the header.
ByteVector downloadOf(const CProgramPhase& phase)
{
    // The builder's frame starts with a 4-byte header, so the record begins at offset 4, where the
    // reading tests start.
    CoreFrameBuilder builder(OZR_BRX2::D_COMU_CMD_INIT_BURN);
    phase.appendDownloadRecord(builder);
    return builder.frame();
}

} // namespace

TEST(CProgramPhaseTest, NewRecordIsAPhaseOfNoTypeThatDoesNothing)
{
    const CProgramPhase phase;
    // A new phase has type 14, which getPhaseTypeName reports as NO_PHASE, and every other field
    // is 0.
    EXPECT_EQ(phase.getPhaseType(), 14);
    EXPECT_EQ(phase.getExecutionOrder(), 0);
    EXPECT_EQ(phase.getHoldFlag(), 0);
    EXPECT_EQ(phase.getStartTemperature(), 0);
    EXPECT_EQ(phase.getStartCondition(), 0);
    EXPECT_EQ(phase.getStopTemperature(), 0);
    EXPECT_EQ(phase.getStopCondition(), 0);
    EXPECT_EQ(phase.getDuration(), 0);
    EXPECT_EQ(phase.getVacuum(), 0);
    EXPECT_EQ(phase.getVacuumCondition(), 0);
    EXPECT_EQ(phase.getLiftPosition(), 0);
    EXPECT_EQ(phase.getLiftCondition(), 0);
    EXPECT_EQ(phase.getExecute(), 0);
    EXPECT_EQ(phase.getJoint(), 0);
    EXPECT_EQ(phase.getTurbo(), 0);
}

TEST(CProgramPhaseTest, SettersStoreValueAndConditionInTheirOwnFields)
{
    const CProgramPhase phase = fullPhase();
    // The constants read back as numbers: EXECUTION_LIFT_FIRST is 2, CONDITION_AT_BEGIN 1,
    // CONDITION_AT_END 2 and PHASE_BRAND_VAC 8.
    EXPECT_EQ(phase.getExecutionOrder(), 2);
    EXPECT_EQ(phase.getHoldFlag(), 1);
    EXPECT_EQ(phase.getStartTemperature(), 403);
    EXPECT_EQ(phase.getStartCondition(), 1);
    EXPECT_EQ(phase.getStopTemperature(), 930);
    EXPECT_EQ(phase.getStopCondition(), 2);
    EXPECT_EQ(phase.getDuration(), 0x1234);
    EXPECT_EQ(phase.getVacuum(), 95);
    EXPECT_EQ(phase.getVacuumCondition(), 2);
    EXPECT_EQ(phase.getLiftPosition(), 100);
    EXPECT_EQ(phase.getLiftCondition(), 1);
    EXPECT_EQ(phase.getPhaseType(), 8);
    EXPECT_EQ(phase.getExecute(), 1);
    EXPECT_EQ(phase.getJoint(), 2);
    EXPECT_EQ(phase.getTurbo(), 1);
}

TEST(CProgramPhaseTest, PhaseTypeNamesCoverBothFamiliesAndTheGaps)
{
    // Named types come from two ranges, one ending at 14 and one at 116; -1 reads [invalid], while
    // -2, 15, 99 and 117 read [unknown].
    const struct
    {
        std::int32_t type;
        const char* name;
    } cases[] = {
        {-1, "[invalid]"},       {0, "PREDRY_LIFT1"}, {3, "PREDRY_VAC"},       {7, "BRAND"},      {12, "PLATEAU_VAC"},
        {13, "COMPRESSION2"},    {14, "NO_PHASE"},    {15, "[unknown]"},       {99, "[unknown]"}, {100, "HEATING1"},
        {104, "HEATING_TURBO2"}, {108, "BRAND"},      {114, "COOLDOWN_HOLD3"}, {115, "PREDRY"},   {116, "NO_PHASE"},
        {117, "[unknown]"},      {-2, "[unknown]"},
    };
    for (const auto& sample : cases)
        EXPECT_STREQ(CProgramPhase::getPhaseTypeName(sample.type), sample.name) << sample.type;
}

TEST(CProgramPhaseTest, DownloadRecordIsFifteenBigEndianBytes)
{
    // After the header come start and stop as 32-bit big-endian values (403 = 0x0193, 930 =
    // 0x03A2), duration as 16 bits, then vacuum, lift, type, execute and joint as one byte each: 4
    // + 15 = 19 bytes.
    const ByteVector expected{7,    0x0F, 0x00, 19,       // header
                              0,    0,    0x01, 0x93,     // start 403
                              0,    0,    0x03, 0xA2,     // stop 930
                              0x12, 0x34,                 // duration
                              95,   100,  8,    1,    2}; // vacuum, lift, type, execute, joint
    EXPECT_EQ(downloadOf(fullPhase()), expected);
}

TEST(CProgramPhaseTest, DownloadRecordSendsTheLowByteOfTheTypeAndNegativeTemperaturesAsTwosComplement)
{
    CProgramPhase phase;
    phase.setStartTemperature(-1, 0);
    phase.setStopTemperature(1600, 2);
    phase.setPhaseType(CProgramPhase::PHASE_PLOR_COOLDOWN_HOLD3);
    const ByteVector frame = downloadOf(phase);
    ASSERT_EQ(frame.size(), 19u);
    // Start is at bytes 4 to 7, where -1 becomes FF FF FF FF; stop is at 8 to 11, where 1600 is
    // 0x0640.
    EXPECT_EQ(ByteVector(frame.begin() + 4, frame.begin() + 8), (ByteVector{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(ByteVector(frame.begin() + 8, frame.begin() + 12), (ByteVector{0, 0, 0x06, 0x40}));
    // Byte 16 is the type; PHASE_PLOR_COOLDOWN_HOLD3, named COOLDOWN_HOLD3 above, is 114.
    EXPECT_EQ(frame[16], 114);
}

TEST(CProgramPhaseTest, DownloadRecordReadsBackWithTheHandlersConditions)
{
    const CProgramPhase sent = fullPhase();
    const auto received = CProgramPhase::fromDownloadRecord(downloadOf(sent), 4);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->getStartTemperature(), 403);
    EXPECT_EQ(received->getStopTemperature(), 930);
    EXPECT_EQ(received->getDuration(), 0x1234);
    EXPECT_EQ(received->getVacuum(), 95);
    EXPECT_EQ(received->getLiftPosition(), 100);
    EXPECT_EQ(received->getPhaseType(), 8);
    EXPECT_EQ(received->getExecute(), 1);
    EXPECT_EQ(received->getJoint(), 2);
    // What the download does not carry.
    EXPECT_EQ(received->getStartCondition(), 0);
    // The reader sets the stop condition to 2 and leaves the other conditions, the order, the hold
    // flag and turbo at 0, whatever the sent phase had.
    EXPECT_EQ(received->getStopCondition(), 2);
    EXPECT_EQ(received->getVacuumCondition(), 0);
    EXPECT_EQ(received->getLiftCondition(), 0);
    EXPECT_EQ(received->getExecutionOrder(), 0);
    EXPECT_EQ(received->getHoldFlag(), 0);
    EXPECT_EQ(received->getTurbo(), 0);
}

TEST(CProgramPhaseTest, DownloadRecordThatRunsPastTheFrameGivesNoPhase)
{
    const ByteVector frame = downloadOf(fullPhase());
    // A record needs 15 bytes from its offset: in the 19-byte frame offset 4 works and offset 5
    // does not; a frame one byte short and an offset far past the end give no phase either.
    EXPECT_TRUE(CProgramPhase::fromDownloadRecord(frame, frame.size() - 15).has_value());
    EXPECT_FALSE(CProgramPhase::fromDownloadRecord(frame, frame.size() - 14).has_value());
    EXPECT_FALSE(CProgramPhase::fromDownloadRecord(ByteVector(frame.begin(), frame.end() - 1), 4).has_value());
    EXPECT_FALSE(CProgramPhase::fromDownloadRecord(frame, frame.size() + 100).has_value());
}

TEST(CProgramPhaseTest, HeaderRecordHasTheFieldsAtTheirOffsetsAndZeroFill)
{
    // Each field is a little-endian 32-bit word except duration (2 bytes) and vacuum, lift,
    // execute, joint and turbo (1 byte each), padded with zero bytes at 27, 33 to 35 and 47.
    CProgramPhase::HeaderRecord expected{};
    const std::uint8_t bytes[] = {
        2,    0,    0, 0, // execution order
        1,    0,    0, 0, // hold flag
        0x93, 1,    0, 0, // start temperature 403
        1,    0,    0, 0, // start condition
        0xA2, 3,    0, 0, // stop temperature 930
        2,    0,    0, 0, // stop condition
        0x34, 0x12,       // duration
        95,   0,          // vacuum, fill
        2,    0,    0, 0, // vacuum condition
        100,  0,    0, 0, // lift position, fill
        1,    0,    0, 0, // lift condition
        8,    0,    0, 0, // phase type
        1,    2,    1, 0, // execute, joint, turbo, fill
    };
    // Keeps the table and kHeaderRecordSize (48) in step.
    static_assert(sizeof bytes == CProgramPhase::kHeaderRecordSize, "record size");
    std::memcpy(expected.data(), bytes, sizeof bytes);
    EXPECT_EQ(fullPhase().toHeaderRecord(), expected);
}

TEST(CProgramPhaseTest, HeaderRecordRoundTripKeepsEveryFieldAndIgnoresFill)
{
    CProgramPhase phase = fullPhase();
    phase.setStartTemperature(-40, 1);
    phase.setPhaseType(CProgramPhase::PHASE_PLOR_PREDRY);
    CProgramPhase::HeaderRecord record = phase.toHeaderRecord();
    // These are exactly the fill bytes; 0xEE in them must not reach any field on reading.
    for (std::size_t fill : {27u, 33u, 34u, 35u, 47u})
        record[fill] = 0xEE;
    const CProgramPhase restored = CProgramPhase::fromHeaderRecord(record);
    EXPECT_EQ(restored, phase);
    EXPECT_EQ(restored.getStartTemperature(), -40);
    EXPECT_EQ(restored.getTurbo(), 1);
    // Guards against a comparison that finds every pair equal.
    EXPECT_NE(restored, CProgramPhase());
}
