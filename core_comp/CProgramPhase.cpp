/*
 * Converts a firing-program phase between three forms: the big-endian download record of a panel
 * frame, the little-endian header record kept in the program file, and the in-memory object, and
 * names phase types for the logs. The download record carries only temperatures, duration, vacuum,
 * lift position, type, execute and joint; fromDownloadRecord sets the conditions to fixed values
 * and leaves the other fields as the default constructor sets them. The header record carries
 * every field, including execution order, hold flag and turbo, so a restored phase matches the
 * stored one field for field. Equality compares the header records.
 */
#include "core_comp/CProgramPhase.h"

#include "core_comp/CoreFrame.h"
#include "core_comp/CoreFrameBuilder.h"
#include "core_comp/RawRecordField.h"

namespace OZR_BRX2 {

// The record is kept raw in the program header file.
static_assert(sizeof(CProgramPhase) == CProgramPhase::kHeaderRecordSize, "phase record layout");

namespace {

// Download record, big-endian.
struct DownloadField
{
    // Fields follow each other without gaps: two four-byte temperatures, a two-byte duration, then
    // five single bytes ending at offset 14.
    static constexpr std::size_t kStartTemperature = 0;
    static constexpr std::size_t kStopTemperature = 4;
    static constexpr std::size_t kDuration = 8;
    static constexpr std::size_t kVacuum = 10;
    static constexpr std::size_t kLiftPosition = 11;
    static constexpr std::size_t kPhaseType = 12;
    static constexpr std::size_t kExecute = 13;
    static constexpr std::size_t kJoint = 14;
    static constexpr std::size_t kSize = InitBurnRequest::kPhaseRecordSize;
};

// Header record, little-endian; the bytes between the fields are fill.
struct HeaderField
{
    // Most fields sit on four-byte steps; the two-byte duration at 24 is followed directly by the
    // one-byte vacuum at 26, and the last three fields are single bytes.
    static constexpr std::size_t kExecutionOrder = 0;
    static constexpr std::size_t kHoldFlag = 4;
    static constexpr std::size_t kStartTemperature = 8;
    static constexpr std::size_t kStartCondition = 12;
    static constexpr std::size_t kStopTemperature = 16;
    static constexpr std::size_t kStopCondition = 20;
    static constexpr std::size_t kDuration = 24;
    static constexpr std::size_t kVacuum = 26;
    static constexpr std::size_t kVacuumCondition = 28;
    static constexpr std::size_t kLiftPosition = 32;
    static constexpr std::size_t kLiftCondition = 36;
    static constexpr std::size_t kPhaseType = 40;
    static constexpr std::size_t kExecute = 44;
    static constexpr std::size_t kJoint = 45;
    static constexpr std::size_t kTurbo = 46;
};

// Indexed directly by phase type; for example type 10 is "COMPRESSION".
const char* const kPhaseNames[] = {
    "PREDRY_LIFT1", "PREDRY_LIFT2", "PREDRY_LIFT3", "PREDRY_VAC", "HEATING_PREVAC", "HEATING_VAC",  "HEATING",  "BRAND",
    "BRAND_VAC",    "COOLDOWN",     "COMPRESSION",  "PLATEAU",    "PLATEAU_VAC",    "COMPRESSION2", "NO_PHASE",
};

// Indexed by the phase type minus PHASE_PLOR_HEATING1.
const char* const kSinteringPhaseNames[] = {
    "HEATING1",       "HEATING_TURBO1", "PLATEAU1",       "HEATING2",       "HEATING_TURBO2", "PLATEAU2",
    "HEATING3",       "HEATING_TURBO3", "BRAND",          "COOLDOWN_GRAD1", "COOLDOWN_HOLD1", "COOLDOWN_GRAD2",
    "COOLDOWN_HOLD2", "COOLDOWN_GRAD3", "COOLDOWN_HOLD3", "PREDRY",         "NO_PHASE",
};

template <std::size_t N> const char* nameAt(const char* const (&names)[N], std::int32_t index)
{
    // A negative or too large index gives nullptr, which getPhaseTypeName turns into "[unknown]".
    return index >= 0 && static_cast<std::size_t>(index) < N ? names[index] : nullptr;
}

} // namespace

void CProgramPhase::setStartTemperature(std::int32_t degrees, std::int32_t condition)
{
    mStartTemperature = degrees;
    mStartCondition = condition;
}

void CProgramPhase::setStopTemperature(std::int32_t degrees, std::int32_t condition)
{
    mStopTemperature = degrees;
    mStopCondition = condition;
}

void CProgramPhase::setVacuum(std::uint8_t percent, std::int32_t condition)
{
    mVacuum = percent;
    mVacuumCondition = condition;
}

void CProgramPhase::setLiftPosition(std::uint8_t percent, std::int32_t condition)
{
    mLiftPosition = percent;
    mLiftCondition = condition;
}

const char* CProgramPhase::getPhaseTypeName(std::int32_t type)
{
    // Tested first so that PHASE_INVALID is never looked up in a table.
    if (type == PHASE_INVALID)
        return "[invalid]";
    // Example: PHASE_PLOR_HEATING1 + 2 gives "PLATEAU1". A type at or above 15 but below
    // PHASE_PLOR_HEATING1 falls outside kPhaseNames and so ends as "[unknown]".
    const char* name = type >= PHASE_PLOR_HEATING1 ? nameAt(kSinteringPhaseNames, type - PHASE_PLOR_HEATING1)
                                                   : nameAt(kPhaseNames, type);
    return name ? name : "[unknown]";
}

void CProgramPhase::appendDownloadRecord(CoreFrameBuilder& builder) const
{
    // Written in the same order as the DownloadField offsets; temperatures go out as their 32-bit
    // patterns and the type is cut to one byte.
    builder.u32(static_cast<std::uint32_t>(mStartTemperature))
        .u32(static_cast<std::uint32_t>(mStopTemperature))
        .u16(mDuration)
        .u8(mVacuum)
        .u8(mLiftPosition)
        .u8(static_cast<std::uint8_t>(mPhaseType))
        .u8(mExecute)
        .u8(mJoint);
}

std::optional<CProgramPhase> CProgramPhase::fromDownloadRecord(const ByteVector& frame, std::size_t offset)
{
    // Testing offset > size first keeps the subtraction from wrapping. Example: with 20 bytes and
    // offset 10 only 10 bytes remain, fewer than the 15 bytes the fields span, and nullopt is
    // returned.
    if (offset > frame.size() || frame.size() - offset < DownloadField::kSize)
        return std::nullopt;
    CProgramPhase phase;
    // A downloaded phase always has no start condition and a stop condition of CONDITION_AT_END;
    // vacuum and lift have no condition.
    phase.setStartTemperature(
        static_cast<std::int32_t>(*CoreFrame::u32(frame, offset + DownloadField::kStartTemperature)), CONDITION_NONE);
    phase.setStopTemperature(
        static_cast<std::int32_t>(*CoreFrame::u32(frame, offset + DownloadField::kStopTemperature)), CONDITION_AT_END);
    phase.setDuration(*CoreFrame::u16(frame, offset + DownloadField::kDuration));
    phase.setVacuum(frame[offset + DownloadField::kVacuum], CONDITION_NONE);
    phase.setLiftPosition(frame[offset + DownloadField::kLiftPosition], CONDITION_NONE);
    phase.setPhaseType(frame[offset + DownloadField::kPhaseType]);
    phase.setExecute(frame[offset + DownloadField::kExecute]);
    phase.setJoint(frame[offset + DownloadField::kJoint]);
    return phase;
}

CProgramPhase::HeaderRecord CProgramPhase::toHeaderRecord() const
{
    // Zero-initialised so the fill bytes are always 0, which keeps records from equal phases
    // identical byte for byte.
    HeaderRecord record{};
    putRawField(record, HeaderField::kExecutionOrder, mExecutionOrder);
    putRawField(record, HeaderField::kHoldFlag, mHoldFlag);
    putRawField(record, HeaderField::kStartTemperature, mStartTemperature);
    putRawField(record, HeaderField::kStartCondition, mStartCondition);
    putRawField(record, HeaderField::kStopTemperature, mStopTemperature);
    putRawField(record, HeaderField::kStopCondition, mStopCondition);
    putRawField(record, HeaderField::kDuration, mDuration);
    record[HeaderField::kVacuum] = mVacuum;
    putRawField(record, HeaderField::kVacuumCondition, mVacuumCondition);
    record[HeaderField::kLiftPosition] = mLiftPosition;
    putRawField(record, HeaderField::kLiftCondition, mLiftCondition);
    putRawField(record, HeaderField::kPhaseType, mPhaseType);
    record[HeaderField::kExecute] = mExecute;
    record[HeaderField::kJoint] = mJoint;
    record[HeaderField::kTurbo] = mTurbo;
    return record;
}

CProgramPhase CProgramPhase::fromHeaderRecord(const HeaderRecord& record)
{
    CProgramPhase phase;
    // Fill bytes are skipped on reading; only the named fields are taken over.
    getRawField(record, HeaderField::kExecutionOrder, phase.mExecutionOrder);
    getRawField(record, HeaderField::kHoldFlag, phase.mHoldFlag);
    getRawField(record, HeaderField::kStartTemperature, phase.mStartTemperature);
    getRawField(record, HeaderField::kStartCondition, phase.mStartCondition);
    getRawField(record, HeaderField::kStopTemperature, phase.mStopTemperature);
    getRawField(record, HeaderField::kStopCondition, phase.mStopCondition);
    getRawField(record, HeaderField::kDuration, phase.mDuration);
    phase.mVacuum = record[HeaderField::kVacuum];
    getRawField(record, HeaderField::kVacuumCondition, phase.mVacuumCondition);
    phase.mLiftPosition = record[HeaderField::kLiftPosition];
    getRawField(record, HeaderField::kLiftCondition, phase.mLiftCondition);
    getRawField(record, HeaderField::kPhaseType, phase.mPhaseType);
    phase.mExecute = record[HeaderField::kExecute];
    phase.mJoint = record[HeaderField::kJoint];
    phase.mTurbo = record[HeaderField::kTurbo];
    return phase;
}

bool CProgramPhase::operator==(const CProgramPhase& other) const
{
    // Comparing the serialised records compares every stored field, and the zeroed fill bytes
    // cannot make equal phases differ.
    return toHeaderRecord() == other.toHeaderRecord();
}

} // namespace OZR_BRX2
