/*
 * Converts a CProgramProgress to and from its fixed 32-byte record for the progress file. Each
 * field is written to, or read from, the byte offset that ProgressField gives it, through
 * putRawField and getRawField. Both methods use the one offset table, so a changed offset applies
 * to writing and reading alike. operator== in the header compares the records that toRecord
 * builds.
 */
#include "core_comp/CProgramProgress.h"

#include "core_comp/RawRecordField.h"

namespace OZR_BRX2 {

namespace {

// Each offset follows from the width of the field before it. The int32 phase type takes bytes 0 to
// 3, and the phase number and the seven times, eight uint16 at two bytes apiece, take 4 to 19. The
// int32 temperature takes 20 to 23 and the phase index 24 and 25. Bytes 26 and 27 are fill, and
// the uint32 time stamp takes 28 to 31, the last of the 32.
struct ProgressField
{
    static constexpr std::size_t kPhaseType = 0;
    static constexpr std::size_t kPhaseNumber = 4;
    static constexpr std::size_t kTotalTime = 6;
    static constexpr std::size_t kRemainingTime = 8;
    static constexpr std::size_t kElapsedTime = 10;
    static constexpr std::size_t kPhaseRemainingTime = 12;
    static constexpr std::size_t kPhaseElapsedTime = 14;
    static constexpr std::size_t kVacuumRemainingTime = 16;
    static constexpr std::size_t kVacuumElapsedTime = 18;
    static constexpr std::size_t kRegulatorTemperature = 20;
    static constexpr std::size_t kFirstProgramPhase = 24;
    static constexpr std::size_t kTimeStamp = 28;
};

} // namespace

CProgramProgress::Record CProgramProgress::toRecord() const
{
    // Value-initialised, so all 32 bytes start at zero; no offset below names bytes 26 and 27, so
    // they keep that zero.
    Record record{};
    putRawField(record, ProgressField::kPhaseType, phaseType);
    putRawField(record, ProgressField::kPhaseNumber, phaseNumber);
    putRawField(record, ProgressField::kTotalTime, totalTime);
    putRawField(record, ProgressField::kRemainingTime, remainingTime);
    putRawField(record, ProgressField::kElapsedTime, elapsedTime);
    putRawField(record, ProgressField::kPhaseRemainingTime, phaseRemainingTime);
    putRawField(record, ProgressField::kPhaseElapsedTime, phaseElapsedTime);
    putRawField(record, ProgressField::kVacuumRemainingTime, vacuumRemainingTime);
    putRawField(record, ProgressField::kVacuumElapsedTime, vacuumElapsedTime);
    putRawField(record, ProgressField::kRegulatorTemperature, regulatorTemperature);
    putRawField(record, ProgressField::kFirstProgramPhase, firstProgramPhase);
    putRawField(record, ProgressField::kTimeStamp, timeStamp);
    return record;
}

CProgramProgress CProgramProgress::fromRecord(const Record& record)
{
    CProgramProgress progress;
    getRawField(record, ProgressField::kPhaseType, progress.phaseType);
    getRawField(record, ProgressField::kPhaseNumber, progress.phaseNumber);
    getRawField(record, ProgressField::kTotalTime, progress.totalTime);
    getRawField(record, ProgressField::kRemainingTime, progress.remainingTime);
    getRawField(record, ProgressField::kElapsedTime, progress.elapsedTime);
    getRawField(record, ProgressField::kPhaseRemainingTime, progress.phaseRemainingTime);
    getRawField(record, ProgressField::kPhaseElapsedTime, progress.phaseElapsedTime);
    getRawField(record, ProgressField::kVacuumRemainingTime, progress.vacuumRemainingTime);
    getRawField(record, ProgressField::kVacuumElapsedTime, progress.vacuumElapsedTime);
    getRawField(record, ProgressField::kRegulatorTemperature, progress.regulatorTemperature);
    getRawField(record, ProgressField::kFirstProgramPhase, progress.firstProgramPhase);
    getRawField(record, ProgressField::kTimeStamp, progress.timeStamp);
    return progress;
}

} // namespace OZR_BRX2
