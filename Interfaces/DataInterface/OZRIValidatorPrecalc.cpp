// The precalculation of the program kinds Dry, Press and Single, and what
// every kind's precalculation shares: the thresholds, the derivation of a
// stage's gradient or duration and the warnings.

#include "Interfaces/DataInterface/OZRIValidator.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Double.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Dry.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Press.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Single.h"
#include "Interfaces/DataInterface/ProgramArithmetic.h"
#include "Interfaces/DataInterface/ThreshholdHandler.h"
#include "panel/DebugHelper.h"

#include <QDebug>

#include <algorithm>

using namespace ProgramArithmetic;

// The one definition of the process-wide code that the header declares; as a default-constructed
// QString it starts empty.
QString identificationCodeOld;

namespace {

// Passed as the source of every precalculation warning that warnPrecalculation sends.
const QString kSource = QStringLiteral("Interfaces/DataInterface/OZRIValidator");

} // namespace

// Dry, Single and Double call this guard before anything else, because threshold() and
// takeThresholds() dereference mpThreshholdHandler without a check. Press uses no thresholds and
// does not call it.
bool OZRIValidator::hasThresholds() const
{
    if (mpThreshholdHandler)
        return true;
    // With debugging off, the missing handler is not reported at all; the caller simply returns.
    if (DebugHelper::instance()->isDebuggingActivated())
        qDebug().noquote() << "Fatal error! thresholdHandler hast to exist at this moment!";
    return false;
}

int OZRIValidator::threshold(const char* key, int compiled, bool minimum) const
{
    // Hands the key as Latin-1 text, the compiled value and the min/max choice to the handler. The
    // result is the compiled value when the threshold does not apply.
    return mpThreshholdHandler->getThreshold(QString::fromLatin1(key), compiled, minimum);
}

void OZRIValidator::takeThresholds(const char* key, int compiledMin, int compiledMax, int& min, int& max) const
{
    // Writes straight into the referenced fields, so a caller can aim min and max at a program's
    // dynamic limits or at a local that it narrows afterwards.
    min = threshold(key, compiledMin, true);
    max = threshold(key, compiledMax, false);
}

void OZRIValidator::deriveStageGradient(const AutoGenCommonBase& program, int delta, int duration, double& gradient,
                                        const char* hint)
{
    // On the warning path the gradient keeps its value from entry, so every later step that reads
    // it works with the old gradient.
    if (duration <= 0)
        warnPrecalculation(program, hint);
    else
        gradient = gradientFromDuration(delta, duration);
}

void OZRIValidator::deriveStageDuration(const AutoGenCommonBase& program, int delta, double gradient, int& duration,
                                        int (*convert)(int delta, double gradient), const char* hint)
{
    // The caller picks convert: Dry, Press and Single pass the truncating conversion, Double phase
    // 1 the rounding one.
    if (isPositiveGradient(gradient))
        duration = convert(delta, gradient);
    else
        warnPrecalculation(program, hint);
}

void OZRIValidator::warnPrecalculation(const AutoGenCommonBase& program, const char* hint)
{
    // Without an event log the warning is dropped. Every hint is sent with code 38, whether a
    // duration or a gradient was zero; only the class name and the hint tell the cases apart.
    if (mpEventLog)
        mpEventLog->addWarning(VC_CONTEXTBASED_INVALID_HEATTIME, kSource, __LINE__,
                               QString::fromLatin1(program.getClassName()), QString::fromLatin1(hint));
}

// The gradient is written only when the duration gave one; the reference
// takes the duration in every case.
bool OZRIValidator::deriveDryGradient(AutoGenIf_Dry& program, bool write)
{
    // The Dry ramp runs from the pre-drying temperature to the burn temperature.
    deriveStageGradient(program, minus(program.mProcessBurnTemp, program.mProcessPreDryTemp),
                        program.mProcessHeatDuration, program.mProcessHeatGradient, "Heat Duration is zero");
    // Written only when the duration was positive, that is, only when a gradient was actually
    // derived.
    if (write && program.mProcessHeatDuration > 0)
        program.boxOutOfClassMemberToDataObject();
    // Once the reference equals the duration, the next precalculateDry treats the duration as
    // unedited and lets it follow the gradient.
    program.mProcessHeatDurationReg = program.mProcessHeatDuration;
    return true;
}

bool OZRIValidator::derivePressGradient(AutoGenIf_Press& program, bool write)
{
    // Unlike Dry, the Press ramp is measured from the heating start temperature.
    deriveStageGradient(program, minus(program.mProcessBurnTemp, program.mProcessHeatStartTemp),
                        program.mProcessHeatDuration, program.mProcessHeatGradient, "Heat Duration is zero");
    if (write && program.mProcessHeatDuration > 0)
        program.boxOutOfClassMemberToDataObject();
    program.mProcessHeatDurationReg = program.mProcessHeatDuration;
    return true;
}

// An unedited duration follows the gradient that was there on entry, also
// when a duration at its preset has just given the gradient anew; an edited
// one gives the gradient.
void OZRIValidator::precalculateDry(AutoGenIf_Dry& program, bool written)
{
    // Without thresholds not even the limits taken from the program's own values are refreshed.
    if (!hasThresholds())
        return;
    const int delta = minus(program.mProcessBurnTemp, program.mProcessPreDryTemp);
    const int tempDelta = program.mProcessTempDelta;
    // The pre-drying temperature must stay tempDelta below the burn temperature. Example: burn 900
    // and delta 50 give 850, so a compiled maximum of 700 wins.
    program.mProcessPreDryTempMax =
        std::min(minus(program.mProcessBurnTemp, tempDelta), program.mcProcessPreDryTemp_Max);
    // In the same way, the burn temperature must stay at least tempDelta above the pre-drying
    // temperature.
    program.mProcessBurnTempMin = std::max(plus(program.mProcessPreDryTemp, tempDelta), program.mcProcessBurnTemp_Min);
    // Copied before the branch: on the preset path deriveDryGradient replaces
    // mProcessHeatGradient, but the duration below is still computed from this copy.
    const double gradient = program.mProcessHeatGradient;
    // Dry takes only its burn duration limits from the thresholds.
    takeThresholds("dry/burn/duration", program.mcProcessBurnDuration_Min, program.mcProcessBurnDuration_Max,
                   program.mProcessBurnDurationMin, program.mProcessBurnDurationMax);
    // A duration equal to its reference has not been edited since the last derivation.
    if (program.mProcessHeatDurationReg == program.mProcessHeatDuration) {
        if (program.mProcessHeatDurationReg == program.mcProcessHeatDuration_Preset)
            deriveDryGradient(program, true);
        // Truncating: the derived duration is not rounded up.
        deriveStageDuration(program, delta, gradient, program.mProcessHeatDuration, durationFromGradientTruncating,
                            "Heat Gradient is zero");
    } else {
        // An edited duration gives the gradient without writing it. It also sets the reference, so
        // the next call treats the duration as unedited.
        deriveDryGradient(program, false);
    }
    // This write also stores the limits set above, which the derive helpers never write
    // themselves.
    if (written)
        program.boxOutOfClassMemberToDataObject();
}

// In a Press program the vacuum starts at the start temperature.
void OZRIValidator::precalculatePress(AutoGenIf_Press& program, bool written)
{
    // No threshold guard is needed here; Press limits come only from the program's values and
    // compiled limits.
    const int delta = minus(program.mProcessBurnTemp, program.mProcessHeatStartTemp);
    const int tempDelta = program.mProcessTempDelta;
    program.mProcessBurnTempMin =
        std::max(plus(program.mProcessHeatStartTemp, tempDelta), program.mcProcessBurnTemp_Min);
    // With cooling off, the cooling maximum keeps whatever value it had.
    if (program.mProcessCoolEnabled)
        program.mProcessCoolTempMax =
            std::min(minus(program.mProcessBurnTemp, tempDelta), program.mcProcessCoolTemp_Max);
    const double gradient = program.mProcessHeatGradient;
    // Pulls the vacuum start back to the start temperature whenever the two differ.
    if (program.mProcessHeatTemp != program.mProcessHeatStartTemp)
        program.mProcessHeatTemp = program.mProcessHeatStartTemp;
    // The same edited/unedited choice as precalculateDry, including the preset case.
    if (program.mProcessHeatDurationReg == program.mProcessHeatDuration) {
        if (program.mProcessHeatDurationReg == program.mcProcessHeatDuration_Preset)
            derivePressGradient(program, true);
        deriveStageDuration(program, delta, gradient, program.mProcessHeatDuration, durationFromGradientTruncating,
                            "Heat Gradient is zero");
    } else {
        derivePressGradient(program, false);
    }
    if (written)
        program.boxOutOfClassMemberToDataObject();
}

// Neither reference is touched here; adjustSingleVacuum sets them. With write set the object is
// written even when the duration was zero and nothing changed.
bool OZRIValidator::deriveSingleGradient(AutoGenIf_Single& program, bool write)
{
    deriveStageGradient(program, minus(program.mProcessBurnTemp, program.mProcessHeatStartTemp),
                        program.mProcessHeatDuration, program.mProcessHeatGradient, "Heat Duration is zero");
    if (write)
        program.boxOutOfClassMemberToDataObject();
    return true;
}

void OZRIValidator::precalculateSingle(AutoGenIf_Single& program, bool written)
{
    if (!hasThresholds())
        return;
    AutoGenIf_Single& p = program;
    const int tempDelta = p.mProcessTempDelta;
    double gradient = p.mProcessHeatGradient;

    int burnTempMin = 0;
    // The threshold minimum goes into a local first because it is raised below by the start
    // temperature plus tempDelta. Example: threshold 600, start 400, delta 50 gives max(600, 450)
    // = 600.
    takeThresholds("single/burn/temp", p.mcProcessBurnTemp_Min, p.mcProcessBurnTemp_Max, burnTempMin,
                   p.mProcessBurnTempMax);
    p.mProcessBurnTempMin = std::max(burnTempMin, plus(p.mProcessHeatStartTemp, tempDelta));
    takeThresholds("single/burn/duration", p.mcProcessBurnDuration_Min, p.mcProcessBurnDuration_Max,
                   p.mProcessBurnDurationMin, p.mProcessBurnDurationMax);
    takeThresholds("single/predry/temp", p.mcProcessPreDryTempP1_Min, p.mcProcessPreDryTempP1_Max,
                   p.mProcessPreDryTempP1Min, p.mProcessPreDryTempP1Max);
    // Pre-drying stages 2 and 3 reuse the stage-1 limits from the one key "single/predry/temp".
    p.mProcessPreDryTempP2Min = p.mProcessPreDryTempP3Min = p.mProcessPreDryTempP1Min;
    p.mProcessPreDryTempP2Max = p.mProcessPreDryTempP3Max = p.mProcessPreDryTempP1Max;
    takeThresholds("single/predry/duration", p.mcProcessPreDryDuration_Min, p.mcProcessPreDryDuration_Max,
                   p.mProcessPreDryDurationMin, p.mProcessPreDryDurationMax);
    takeThresholds("single/prevacuum/temp", p.mcProcessPreDryPreVacuumTemp_Min, p.mcProcessPreDryPreVacuumTemp_Max,
                   p.mProcessPreDryPreVacuumTempMin, p.mProcessPreDryPreVacuumTempMax);
    takeThresholds("single/prevacuum/duration", p.mcProcessPreDryPreVacuumDuration_Min,
                   p.mcProcessPreDryPreVacuumDuration_Max, p.mProcessPreDryPreVacuumDurationMin,
                   p.mProcessPreDryPreVacuumDurationMax);
    int startTempMax = 0;
    takeThresholds("single/heat/starttemp", p.mcProcessHeatStartTemp_Min, p.mcProcessHeatStartTemp_Max,
                   p.mProcessHeatStartTempMin, startTempMax);
    // The start temperature must stay tempDelta below the burn temperature, inside the threshold
    // maximum.
    p.mProcessHeatStartTempMax = std::min(startTempMax, minus(p.mProcessBurnTemp, tempDelta));
    takeThresholds("single/heat/duration", p.mcProcessHeatDuration_Min, p.mcProcessHeatDuration_Max,
                   p.mProcessHeatDurationMin, p.mProcessHeatDurationMax);
    // The vacuum start temperature lies between the start and burn temperatures, narrowed by the
    // compiled limits.
    p.mProcessHeatTempMin = std::max(p.mProcessHeatStartTemp, p.mcProcessHeatTemp_Min);
    p.mProcessHeatTempMax = std::min(p.mProcessBurnTemp, p.mcProcessHeatTemp_Max);
    int coolTempMax = 0;
    takeThresholds("single/cool/temp", p.mcProcessCoolTemp_Min, p.mcProcessCoolTemp_Max, p.mProcessCoolTempMin,
                   coolTempMax);
    p.mProcessCoolTempMax = std::min(coolTempMax, minus(p.mProcessBurnTemp, tempDelta));
    takeThresholds("single/cool/duration", p.mcProcessCoolDuration_Min, p.mcProcessCoolDuration_Max,
                   p.mProcessCoolDurationMin, p.mProcessCoolDurationMax);
    takeThresholds("single/cool/lift", p.mcProcessCoolLift_Min, p.mcProcessCoolLift_Max, p.mProcessCoolLiftMin,
                   p.mProcessCoolLiftMax);

    const int delta = minus(p.mProcessBurnTemp, p.mProcessHeatStartTemp);
    // A ramp narrower than tempDelta derives no gradient or duration and leaves the vacuum bound
    // alone; the pre-drying split below still runs.
    if (delta >= tempDelta) {
        // An edited duration gives the gradient, which is written at once.
        if (p.mProcessHeatDurationReg != p.mProcessHeatDuration) {
            deriveSingleGradient(p, true);
        } else {
            // On the first precalculation with the duration at its preset, the gradient is taken
            // from that preset and mProcessedImport is set. Later preset durations then follow the
            // gradient. The local gradient is refreshed so that the duration below comes from the
            // new gradient, unlike Dry.
            if (p.mProcessHeatDurationReg == p.mcProcessHeatDuration_Preset && !p.mProcessedImport) {
                deriveSingleGradient(p, true);
                p.mProcessedImport = true;
                gradient = p.mProcessHeatGradient;
            }
            deriveStageDuration(p, delta, gradient, p.mProcessHeatDuration, durationFromGradientTruncating,
                                "Heat Gradient is zero");
        }
        // The vacuum may last at most the hold time plus the ramp time from the vacuum start to
        // the burn temperature; a longer vacuum is cut to that bound.
        p.mProcessHeatVacDurationMax =
            plus(p.mProcessBurnDuration, rampTime(p.mProcessBurnTemp, p.mProcessHeatTemp, p.mProcessHeatGradient));
        p.mProcessHeatVacDuration = std::min(p.mProcessHeatVacDuration, p.mProcessHeatVacDurationMax);
    }
    splitSinglePreDry(p);
    if (written)
        p.boxOutOfClassMemberToDataObject();
}

// A changed heating time moves the end of a vacuum that starts with the
// heating by as much; a vacuum that started elsewhere now starts with the
// heating and lasts as long.
bool OZRIValidator::adjustSingleVacuum(AutoGenIf_Single& program)
{
    AutoGenIf_Single& p = program;
    const int heat = p.mProcessHeatDuration;
    const int heatReg = p.mProcessHeatDurationReg;
    const int vacReg = p.mProcessHeatVacDurationReg;
    // Nothing moves unless the heating duration differs from its reference.
    if (heatReg != heat) {
        // The vacuum's lead over the old heating end is kept. Example: heatReg 10, vacReg 15, heat
        // 12 gives 12 + 5 = 17, capped at the maximum; a vacReg not beyond heatReg gives just
        // heat.
        if (p.mProcessHeatVacDuration > 0 && p.mProcessHeatTemp == p.mProcessHeatStartTemp) {
            p.mProcessHeatVacDuration = minus(vacReg, heatReg) > 0
                                            ? std::min(plus(heat, minus(vacReg, heatReg)), p.mProcessHeatVacDurationMax)
                                            : heat;
        } else if (p.mProcessHeatVacDuration > 0) {
            p.mProcessHeatVacDuration = heat;
            p.mProcessHeatTemp = p.mProcessHeatStartTemp;
        } else if (p.mProcessHeatTemp != p.mProcessHeatStartTemp) {
            p.mProcessHeatTemp = p.mProcessHeatStartTemp;
        }
    }
    // The references take the current values, so an unchanged duration leaves the next call inert.
    p.mProcessHeatDurationReg = heat;
    p.mProcessHeatVacDurationReg = p.mProcessHeatVacDuration;
    return true;
}

namespace {

// A total shortened below the sum of its stages: both stages set share it
// by thirds (the first takes the rest), a single stage set takes half of it
// rounded up. The reference takes the total.
template <class Program> void splitPreDry(Program& program)
{
    const int total = program.mProcessPreDryDuration;
    int& first = program.mProcessPreDryDurationP1;
    int& second = program.mProcessPreDryDurationP2;
    // Acts only when the total shrank since the reference and now falls below the sum of the
    // stages; otherwise the stages stay as they are.
    if (program.mProcessPreDryDurationReg > total && total < plus(first, second)) {
        if (first != 0 && second != 0) {
            // Example: total 10 with both stages set gives second 10/3 = 3 and first 10 - 6 = 4.
            second = total / 3;
            first = total - 2 * (total / 3);
        } else if (second == 0) {
            // Example: total 7 with only the first stage set gives 3 + 1 = 4.
            first = total / 2 + total % 2;
        } else {
            second = total / 2 + total % 2;
        }
    }
    // The reference is always updated, so the same shortening is split only once.
    program.mProcessPreDryDurationReg = total;
}

} // namespace

void OZRIValidator::splitSinglePreDry(AutoGenIf_Single& program)
{
    splitPreDry(program);
}

void OZRIValidator::splitDoublePreDry(AutoGenIf_Double& program)
{
    splitPreDry(program);
}
