/*
 * Chooses the regulator for a phase request from the regulator lists held by RegUtility, and
 * records the request's set points for the status getters. A request keeps the active regulator
 * when the raw set point, in degrees and passed through the temperature module's
 * toModuleTemperature, lies in its range and the regulator is marked for that phase type.
 * Otherwise the phase's list is searched, first for an entry covering the span from begin to end
 * and then for one covering the current point, and the match is installed. An unknown phase type
 * or a failed search is logged and stored as a control-unit error. The module pointer and the set
 * points change under the shared lock.
 */
#include "controlUnit/CuRegulatorSelection.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/CuPhaseType.h"
#include "controlUnit/RegUtility.h"
#include "controlUnit/ThreadMutexLocker.h"
#include "module_if/Translation/TransClassTemperature.h"

#include <algorithm>

namespace {

const char* const mcszSourcePath = "controlUnit/BaseAutomaticControl";
const int mciErrorBadArgument = 2;
const int mciErrorNoRegulator = 91;

struct PhaseText
{
    int phaseType;
    const char* name;
    const char* failure;
};

// The INVALID entry has no failure text, so setRegulator refuses it exactly as it refuses a type
// missing from the table, while getPhaseName can still name it.
const PhaseText mcPhaseTexts[] = {
    {EN_CU_PHASE_TYPE_STANDBY, "CU PHASE STANDBY",
     "setRegulator(EN_CU_PHASE_TYPE_STANDBY, %d/%d, %d..%d, @ %d) has failed!\n"},
    {EN_CU_PHASE_TYPE_GRADIENT, "CU PHASE GRADIENT",
     "setRegulator(EN_CU_PHASE_TYPE_GRADIENT, %d/%d, %d..%d, @ %d) has failed!\n"},
    {EN_CU_PHASE_TYPE_HOLD, "CU PHASE HOLD", "setRegulator(EN_CU_PHASE_TYPE_HOLD, %d/%d, %d..%d, @ %d) has failed!\n"},
    {EN_CU_PHASE_TYPE_INVALID, "CU PHASE INVALID", nullptr},
};

const PhaseText* findPhaseText(int phaseType)
{
    for (const PhaseText& text : mcPhaseTexts) {
        if (text.phaseType == phaseType)
            return &text;
    }
    return nullptr;
}

// Both ends are inclusive: a range of 100..200 matches both 100 and 200.
bool isInRange(const RegulatorRecord& record, int degrees)
{
    return record.tempLow <= degrees && degrees <= record.tempHigh;
}

} // namespace

CuRegulatorSelection::CuRegulatorSelection(RegUtility& regulators, IThreadMutex& mutex)
    : mRegulators(regulators)
    , mMutex(mutex)
{}

void CuRegulatorSelection::setTemperatureModule(TransClassTemperature* module)
{
    ThreadMutexLocker locker(mMutex);
    mpModule = module;
}

const char* CuRegulatorSelection::getPhaseName(int phaseType)
{
    const PhaseText* text = findPhaseText(phaseType);
    return text != nullptr ? text->name : "CU PHASE UNKNOWN";
}

bool CuRegulatorSelection::setRegulator(int phaseType, int setPoint, int smoothedSetPoint, int rawSetPoint,
                                        int beginDegrees, int endDegrees, int seconds)
{
    const PhaseText* text = findPhaseText(phaseType);
    bool result = false;
    if (text == nullptr || text->failure == nullptr) {
        ConsolePrintOut::printWarning("FATAL ARGUMENT ERROR!!! Unknown phase '%s'!\n", getPhaseName(phaseType));
        reportFatal(385);
        mRegulators.setControlUnitError(mciErrorBadArgument);
    } else {
        result = selectForType(phaseType, rawSetPoint, beginDegrees, endDegrees);
        if (!result)
            ConsolePrintOut::printWarning(text->failure, setPoint, rawSetPoint, beginDegrees, endDegrees, seconds);
    }
    // The set points are stored even when the request fails, so the status shows the requested
    // values while the earlier regulator stays active.
    ThreadMutexLocker locker(mMutex);
    mSetPoints.setPoint = setPoint;
    mSetPoints.smoothedSetPoint = smoothedSetPoint;
    mSetPoints.rawSetPoint = rawSetPoint;
    return result;
}

CuRegulatorSelection::SetPoints CuRegulatorSelection::getSetPoints() const
{
    ThreadMutexLocker locker(mMutex);
    return mSetPoints;
}

bool CuRegulatorSelection::selectForType(int phaseType, int rawSetPoint, int beginDegrees, int endDegrees)
{
    // Set points arrive in tenths and ranges are in degrees; e.g. a raw value of 8505 becomes 850
    // before strip.
    const int current = strip(rawSetPoint / 10);
    const RegulatorRecord active = mRegulators.getActiveRegulator().record;
    // Keeping needs both tests to pass: a regulator whose range covers the point is still replaced
    // when it is not marked for the requested phase type.
    if (isInRange(active, current) && fitsType(active, phaseType)) {
        keepRegulator(phaseType, active, current, rawSetPoint / 10);
        return true;
    }
    return findRegulator(phaseType, rawSetPoint, beginDegrees, endDegrees, listOf(phaseType));
}

void CuRegulatorSelection::keepRegulator(int phaseType, const RegulatorRecord& active, int current, int rawDegrees)
{
    // The installed regulator stays either way. Only a change of phase type is logged and stored.
    if (active.phaseType == phaseType)
        return;
    ConsolePrintOut::printInfo(
        "@@@ REGULATOR KEPT, PHASE CHANGED '%s' --> '%s'\n\t[%d, '%s'] current match %d <= %d (%d) <= %d\n",
        getPhaseName(active.phaseType), getPhaseName(phaseType), active.index, active.name, active.tempLow, current,
        rawDegrees, active.tempHigh);
    mRegulators.setActivePhaseType(phaseType);
}

bool CuRegulatorSelection::findRegulator(int phaseType, int rawSetPoint, int beginDegrees, int endDegrees,
                                         const std::vector<RegulatorEntry>& list)
{
    // Begin and end are not divided by ten, so they must already be in degrees. The current point
    // is clamped at 0, and rawDegrees keeps the value before strip for the log.
    Span span{rawSetPoint / 10, strip(beginDegrees), std::max(0, strip(rawSetPoint / 10)), strip(endDegrees)};
    ConsolePrintOut::printInfo(
        "@@@ REGULATOR (SWITCH) TEMPERATURE OFFSETS STRIP OFF: BEG [%d -> %d] CUR [%d -> %d] END [%d -> %d]\n",
        beginDegrees, span.begin, span.rawDegrees, span.current, endDegrees, span.end);
    for (const RegulatorEntry& entry : list) {
        // First pass: the first entry in list order with tempLow at most begin and tempHigh at
        // least end. Example: for begin 200 and end 800, a range of 0..1000 is chosen before a
        // narrower range that holds only the current point.
        if (entry.record.tempHigh >= span.end && entry.record.tempLow <= span.begin) {
            reportSwap(phaseType, entry.record, true, span);
            mRegulators.installRegulator(phaseType, entry);
            return true;
        }
    }
    // Second pass: the first entry in list order whose range holds the current point.
    for (const RegulatorEntry& entry : list) {
        if (isInRange(entry.record, span.current)) {
            reportSwap(phaseType, entry.record, false, span);
            mRegulators.installRegulator(phaseType, entry);
            return true;
        }
    }
    // Nothing matched, so no regulator is installed, the active one stays, and the no-regulator
    // error is set.
    ConsolePrintOut::printWarning("FATAL: findRegulator() failed\n");
    reportFatal(313);
    mRegulators.setControlUnitError(mciErrorNoRegulator);
    return false;
}

void CuRegulatorSelection::reportSwap(int phaseType, const RegulatorRecord& next, bool overall, const Span& span)
{
    // Reads the active regulator before installRegulator replaces it, so the log shows both the
    // old and the new entry.
    const RegulatorRecord active = mRegulators.getActiveRegulator().record;
    if (overall)
        ConsolePrintOut::printInfo("@@@ REGULATOR SWAPPED '%s'\n\t[%d, '%s'] --> [%d, '%s'] overall match %d <= %d <= "
                                   "%d (%d) <= %d <= %d\n",
                                   getPhaseName(phaseType), active.index, active.name, next.index, next.name,
                                   next.tempLow, span.begin, span.current, span.rawDegrees, span.end, next.tempHigh);
    else
        ConsolePrintOut::printInfo(
            "@@@ REGULATOR SWAPPED '%s'\n\t[%d, '%s'] --> [%d, '%s'] range match %d <= %d (%d) <= %d\n",
            getPhaseName(phaseType), active.index, active.name, next.index, next.name, next.tempLow, span.current,
            span.rawDegrees, next.tempHigh);
}

RegulatorRecord::Smoothing CuRegulatorSelection::findSmoothing(int degrees)
{
    // Negative results are clamped to 0. Only the hold list is searched, whatever phase is
    // running.
    const int stripped = std::max(0, strip(degrees));
    ConsolePrintOut::printInfo("@@@ REGULATOR (SMOOTHING) TEMPERATURE OFFSETS STRIP OFF [%d -> %d]\n", degrees,
                               stripped);
    for (const RegulatorEntry& entry : mRegulators.getHoldList()) {
        const RegulatorRecord& record = entry.record;
        if (!isInRange(record, stripped))
            continue;
        ConsolePrintOut::printInfo("@@@ REGULATOR SMOOTHING %u retrieved from [%d, '%s'] match %d <= %d <= %d\n",
                                   record.smoothing.smoothingSteps, record.index, record.name, record.tempLow, stripped,
                                   record.tempHigh);
        if (record.smoothing.hasCompensation())
            record.smoothing.printCompensation("@@@ REGULATOR ");
        return record.smoothing;
    }
    // When no hold entry matches, a default-constructed Smoothing is returned.
    return RegulatorRecord::Smoothing();
}

bool CuRegulatorSelection::fitsType(const RegulatorRecord& record, int phaseType)
{
    // Any type other than standby or gradient counts as hold, INVALID included; listOf maps types
    // the same way.
    switch (phaseType) {
    case EN_CU_PHASE_TYPE_STANDBY:
        return record.standby;
    case EN_CU_PHASE_TYPE_GRADIENT:
        return record.gradient;
    default:
        return record.hold;
    }
}

const std::vector<RegulatorEntry>& CuRegulatorSelection::listOf(int phaseType) const
{
    switch (phaseType) {
    case EN_CU_PHASE_TYPE_STANDBY:
        return mRegulators.getStandbyList();
    case EN_CU_PHASE_TYPE_GRADIENT:
        return mRegulators.getGradientList();
    default:
        return mRegulators.getHoldList();
    }
}

int CuRegulatorSelection::strip(int degrees)
{
    ThreadMutexLocker locker(mMutex);
    // Without a temperature module the value is returned as given. The lock is held for the whole
    // module call.
    if (mpModule != nullptr)
        mpModule->toModuleTemperature(degrees);
    return degrees;
}

void CuRegulatorSelection::reportFatal(unsigned line)
{
    ConsolePrintOut::printFatal(line, mcszSourcePath);
}
