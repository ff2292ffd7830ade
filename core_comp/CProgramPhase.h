#pragma once

#include "core_comp/ByteVector.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace OZR_BRX2 {

class CoreFrameBuilder;

// One phase of a firing program: where the temperature goes, for how long,
// with how much vacuum, where the lift stands and what the program runner
// waits for. Both programs carry the same record; the panel sends it as a
// 15-byte download record and the oven board keeps it raw (48 bytes) in its
// program header file.
class CProgramPhase
{
public:
    enum PhaseType : std::int32_t
    {
        PHASE_INVALID = -1,
        PHASE_PREDRY_LIFT1 = 0,
        PHASE_PREDRY_LIFT2 = 1,
        PHASE_PREDRY_LIFT3 = 2,
        PHASE_PREDRY_VAC = 3,
        PHASE_HEATING_PREVAC = 4,
        PHASE_HEATING_VAC = 5,
        PHASE_HEATING = 6,
        PHASE_BRAND = 7,
        PHASE_BRAND_VAC = 8,
        PHASE_COOLDOWN = 9,
        PHASE_COMPRESSION = 10,
        PHASE_PLATEAU = 11,
        PHASE_PLATEAU_VAC = 12,
        PHASE_COMPRESSION2 = 13,
        PHASE_NO_PHASE = 14,
        PHASE_PLOR_HEATING1 = 100,
        PHASE_PLOR_HEATING_TURBO1 = 101,
        PHASE_PLOR_PLATEAU1 = 102,
        PHASE_PLOR_HEATING2 = 103,
        PHASE_PLOR_HEATING_TURBO2 = 104,
        PHASE_PLOR_PLATEAU2 = 105,
        PHASE_PLOR_HEATING3 = 106,
        PHASE_PLOR_HEATING_TURBO3 = 107,
        PHASE_PLOR_BRAND = 108,
        PHASE_PLOR_COOLDOWN_GRAD1 = 109,
        PHASE_PLOR_COOLDOWN_HOLD1 = 110,
        PHASE_PLOR_COOLDOWN_GRAD2 = 111,
        PHASE_PLOR_COOLDOWN_HOLD2 = 112,
        PHASE_PLOR_COOLDOWN_GRAD3 = 113,
        PHASE_PLOR_COOLDOWN_HOLD3 = 114,
        PHASE_PLOR_PREDRY = 115,
        PHASE_PLOR_NO_PHASE = 116,
    };

    // When the runner waits for a value: not at all, at the beginning or at
    // the end of the phase.
    enum Condition : std::int32_t
    {
        CONDITION_NONE = 0,
        CONDITION_AT_BEGIN = 1,
        CONDITION_AT_END = 2,
    };

    // Order of the two begin-of-phase steps; other values are refused when
    // the phase begins.
    enum ExecutionOrder : std::int32_t
    {
        EXECUTION_TEMPERATURE_FIRST = 0,
        EXECUTION_LIFT_FIRST = 2,
    };

    // The raw record of the program header file, native little-endian.
    static constexpr std::size_t kHeaderRecordSize = 48;
    using HeaderRecord = std::array<std::uint8_t, kHeaderRecordSize>;

    void setStartTemperature(std::int32_t degrees, std::int32_t condition);
    void setStopTemperature(std::int32_t degrees, std::int32_t condition);
    void setVacuum(std::uint8_t percent, std::int32_t condition);
    void setLiftPosition(std::uint8_t percent, std::int32_t condition);
    void setExecutionOrder(std::int32_t order) { mExecutionOrder = order; }
    void setHoldFlag(std::int32_t hold) { mHoldFlag = hold; }
    void setDuration(std::uint16_t seconds) { mDuration = seconds; }
    void setPhaseType(std::int32_t type) { mPhaseType = type; }
    void setExecute(std::uint8_t execute) { mExecute = execute; }
    void setJoint(std::uint8_t joint) { mJoint = joint; }
    void setTurbo(std::uint8_t turbo) { mTurbo = turbo; }

    std::int32_t getExecutionOrder() const { return mExecutionOrder; }
    std::int32_t getHoldFlag() const { return mHoldFlag; }
    std::int32_t getStartTemperature() const { return mStartTemperature; }
    std::int32_t getStartCondition() const { return mStartCondition; }
    std::int32_t getStopTemperature() const { return mStopTemperature; }
    std::int32_t getStopCondition() const { return mStopCondition; }
    std::uint16_t getDuration() const { return mDuration; }
    std::uint8_t getVacuum() const { return mVacuum; }
    std::int32_t getVacuumCondition() const { return mVacuumCondition; }
    std::uint8_t getLiftPosition() const { return mLiftPosition; }
    std::int32_t getLiftCondition() const { return mLiftCondition; }
    std::int32_t getPhaseType() const { return mPhaseType; }
    std::uint8_t getExecute() const { return mExecute; }
    std::uint8_t getJoint() const { return mJoint; }
    std::uint8_t getTurbo() const { return mTurbo; }

    // The name that logs show for a phase type: "[invalid]" for -1,
    // "[unknown]" for a code that is no phase type.
    static const char* getPhaseTypeName(std::int32_t type);

    // Appends the 15-byte download record (big-endian): start and stop
    // temperature, duration, vacuum, lift position, the low 8 bits of the
    // phase type, execute, joint. Conditions, execution order, hold flag and
    // turbo are not sent.
    void appendDownloadRecord(CoreFrameBuilder& builder) const;
    // Reads the download record at offset; no value when the frame ends
    // before the record does. The record waits for its stop temperature at
    // the phase's end and for nothing else.
    static std::optional<CProgramPhase> fromDownloadRecord(const ByteVector& frame, std::size_t offset);

    // Every field, fill bytes zero.
    HeaderRecord toHeaderRecord() const;
    // Fill bytes are ignored.
    static CProgramPhase fromHeaderRecord(const HeaderRecord& record);

    bool operator==(const CProgramPhase& other) const;
    bool operator!=(const CProgramPhase& other) const { return !(*this == other); }

private:
    std::int32_t mExecutionOrder = EXECUTION_TEMPERATURE_FIRST;
    std::int32_t mHoldFlag = 0;
    std::int32_t mStartTemperature = 0;
    std::int32_t mStartCondition = CONDITION_NONE;
    std::int32_t mStopTemperature = 0;
    std::int32_t mStopCondition = CONDITION_NONE;
    std::uint16_t mDuration = 0;
    std::uint8_t mVacuum = 0;
    std::int32_t mVacuumCondition = CONDITION_NONE;
    std::uint8_t mLiftPosition = 0;
    std::int32_t mLiftCondition = CONDITION_NONE;
    std::int32_t mPhaseType = PHASE_NO_PHASE;
    std::uint8_t mExecute = 0;
    std::uint8_t mJoint = 0;
    std::uint8_t mTurbo = 0;
};

} // namespace OZR_BRX2
