/*
 * Puts the set-point state back to its starting values; clearedRecord() supplies the same blank
 * smoothing record that the header's member initialisers use.
 */
#include "core_comp/SetPointState.h"

namespace OZR_BRX2 {

void SetPointState::reset()
{
    currentRecord = clearedRecord();
    activeRecord = clearedRecord();
    nextRecord = clearedRecord();
    compensationPerSecond = 0.0;
    gradient = 0.0;
    nextTarget = SetPointTargets::kNone;
    smoothingOrigin = SetPointTargets::kNone;
}

RegulatorRecord::Smoothing SetPointState::clearedRecord()
{
    RegulatorRecord::Smoothing record;
    record.smoothingSteps = kDefaultSmoothingSteps;
    return record;
}

} // namespace OZR_BRX2
