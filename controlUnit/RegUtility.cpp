/*
 * parseConfiguration builds, under the shared lock, the global power table, the gradient ratio,
 * the global settings and one entry per configured regulator. It sorts the entries that pass
 * checkEntry into standby, gradient and hold lists and chooses the default and active regulator.
 * computePid then runs one PID step per call on the active entry and maps the output through that
 * entry's own power table or the global one. installRegulator swaps entries while carrying the
 * errors over and converting the error sum, so the output continues from where the outgoing
 * regulator left it. Each configuration fault prints a fatal line and stores error 61 unless
 * another error is pending.
 */
#include "controlUnit/RegUtility.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/CuPhaseType.h"
#include "controlUnit/ThreadMutexLocker.h"
#include "module_if/OvenConfiguration/Generated/AutoGenIf_CU.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

const char* const mcszSourcePath = "controlUnit/RegUtility";
const double mcdTimeBaseMin = 0.1;

// Fatal lines of the configuration faults.
const unsigned mcuFatalTemperatureRange = 217;
const unsigned mcuFatalOutputRange = 227;
const unsigned mcuFatalTimeBase = 237;
const unsigned mcuFatalCoefficients = 247;
const unsigned mcuFatalGradientRatio = 390;
const unsigned mcuFatalPowerTableEntry = 429;
const unsigned mcuFatalPowerTableSize = 455;
const unsigned mcuFatalPowerTableLast = 467;
const unsigned mcuFatalPowerTableFirst = 477;

// The error sum bounded below, and above when the bounds form a range.
double boundErrorSum(double sum, double low, double high)
{
    if (sum < low)
        return low;
    if (low < high && sum > high)
        return high;
    return sum;
}

// Only these eight doubles are tested; one infinite or NaN value among them makes the record
// unusable.
bool hasFiniteCoefficients(const RegulatorRecord& record)
{
    for (double value :
         {record.Kp, record.Ki, record.Kd, record.Ta, record.eSumLow, record.eSumHigh, record.yLimLo, record.yLimHi}) {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

} // namespace

RegUtility::RegUtility(IThreadMutex& mutex)
    : mutex(mutex)
{}

void RegUtility::setDebugFlags(int developmentLevel, bool pidDebug)
{
    ThreadMutexLocker locker(mutex);
    this->developmentLevel = developmentLevel;
    this->pidDebug = pidDebug;
}

void RegUtility::parseConfiguration(const AutoGenIf_CUController& cu)
{
    // The lock is held through the whole parse, and reportConfigurationFault takes it again
    // through setControlUnitError. The lock given to the constructor must therefore let the same
    // thread lock it twice.
    ThreadMutexLocker locker(mutex);
    // The global table is read strictly, so every fault in it is reported; the per-regulator
    // tables read in buildEntry are not.
    readPowerTable(cu.mOutputCurve.value, true, powerTable);
    readGradientRatio(cu.mCompensationGradientRatio.value);
    readGlobalSettings(cu);

    standbyList.clear();
    gradientList.clear();
    holdList.clear();
    // A count above the capacity is cut to the capacity. A count of zero or below builds no
    // entries, leaves the previous default and active regulator in place and reports all three
    // lists as missing.
    const int count = std::min(cu.mRegCount.value, AutoGenIf_CUController::kListCapacity);
    for (int index = 0; index < count; ++index) {
        RegulatorEntry entry = buildEntry(cu, index);
        entry.usable = checkEntry(entry.record);
        // Index 0 becomes default and active even when unusable, and computePid then answers 0. A
        // usable standby entry found later replaces it in addToLists.
        if (index == 0) {
            defaultRegulator = entry;
            activeRegulator = entry;
        }
        if (entry.usable)
            addToLists(entry);
    }
    reportMissingLists();
    printLists();
}

void RegUtility::readPowerTable(const QString& text, bool strict, PowerTable& table)
{
    // Any run of non-digits separates entries, so "0, 10;20" gives 0, 10 and 20. A minus sign is
    // only a separator, so "-5" reads as 5.
    static const QRegularExpression separators(QStringLiteral("[^0-9]+"));
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    std::vector<std::int32_t> values;
    for (int part = 0; part < parts.size(); ++part) {
        bool converted = false;
        // Every part is a pure digit run, so conversion fails only for a number too large for int.
        // Such an entry is reported and stored as 0, which keeps the later entries at their
        // positions.
        const int value = parts[part].toInt(&converted, 10);
        if (!converted) {
            ConsolePrintOut::printWarning("ERROR READING CU CONFIGURATION @ %d: '%s'\n", part, qUtf8Printable(text));
            reportConfigurationFault(mcuFatalPowerTableEntry);
        }
        values.push_back(converted ? value : 0);
    }
    table.assign(values);
    // Per-regulator tables are not reported. An invalid one is emptied, which makes computePid
    // fall back to the global table.
    if (strict)
        reportPowerTable(table);
    else if (!table.isValid())
        table.clear();
}

void RegUtility::reportPowerTable(const PowerTable& table)
{
    table.printRange("");
    // The three checks are reported independently. An empty table fails only the size check,
    // because its first and last entries read as 0 and pass the other two.
    if (!table.hasValidSize()) {
        ConsolePrintOut::printWarning(
            "FATAL CONFIGURATION ERROR!!! Conversion array too large or too small %u (%d,%d)\n", table.getLastIndex(),
            static_cast<int>(PowerTable::mcuLastIndexMin), static_cast<int>(PowerTable::mcuLastIndexMax));
        reportConfigurationFault(mcuFatalPowerTableSize);
    }
    if (!table.hasValidLast()) {
        ConsolePrintOut::printWarning(
            "FATAL CONFIGURATION ERROR!!! Conversion array has an invalid terminating value %d > %d\n", table.last(),
            PowerTable::mciLastValueMax);
        reportConfigurationFault(mcuFatalPowerTableLast);
    }
    if (!table.hasValidFirst()) {
        ConsolePrintOut::printWarning(
            "FATAL CONFIGURATION ERROR!!! Conversion array has an invalid starting value %d < %d\n", table.first(),
            PowerTable::mciFirstValueMin);
        reportConfigurationFault(mcuFatalPowerTableFirst);
    }
}

void RegUtility::readGradientRatio(const QString& text)
{
    // Digits, dots and minus signs stay together, so "1.0; -0.5" gives 1.0 and -0.5. A part such
    // as "1.2.3" or a lone "-" fails to convert.
    static const QRegularExpression separators(QStringLiteral("[^0-9.\\-]+"));
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    gradientRatio.clear();
    gradientRatioLastIndex = 0;
    for (int part = 0; part < parts.size(); ++part) {
        bool converted = false;
        const double value = parts[part].toDouble(&converted);
        if (!converted) {
            ConsolePrintOut::printWarning("ERROR READING CU CONFIGURATION @ %d: '%s'\n", part, qUtf8Printable(text));
            // One bad part discards the whole ratio list, and gradientRatioLastIndex stays 0, as
            // it does for an empty text.
            reportConfigurationFault(mcuFatalGradientRatio);
            gradientRatio.clear();
            return;
        }
        gradientRatio.push_back(value);
    }
    if (gradientRatio.empty())
        return;
    gradientRatioLastIndex = static_cast<std::uint32_t>(gradientRatio.size() - 1);
    ConsolePrintOut::printInfo("GRADIENT RATIO ARRAY: INDEX=0..%u ==> FIRST=%f LAST=%f\n", gradientRatioLastIndex,
                               gradientRatio.front(), gradientRatio.back());
}

void RegUtility::readGlobalSettings(const AutoGenIf_CUController& cu)
{
    useOriginalGradient = cu.mCompensationUseOriginal.value;
    factoryOffsetMod = cu.mCompensationFactoryOffsetMod.value;
    ConsolePrintOut::printInfo("@@@ REGULATOR: ORIGINAL GRADIENT '%s' FACTORY OFFSET MODIFICATION %d°C/K\n",
                               useOriginalGradient ? "true" : "false", factoryOffsetMod);
    limiterTime = cu.mGlobalLimiterTime.limitedValue();
    ConsolePrintOut::printInfo("@@@ REGULATOR: OUTPUT LIMITER (%s) time %u sec.\n", limiterTime > 0 ? "ON" : "off",
                               static_cast<unsigned>(limiterTime));
}

RegulatorEntry RegUtility::buildEntry(const AutoGenIf_CUController& cu, int index)
{
    RegulatorEntry entry;
    RegulatorRecord& record = entry.record;
    record.Kp = cu.mRegPidP.value[index];
    record.Ki = cu.mRegPidI.value[index];
    record.Kd = cu.mRegPidD.value[index];
    record.Ta = cu.mRegPidTimeBase.value[index];
    record.eSumLow = cu.mRegPidESumLow.value[index];
    record.eSumHigh = cu.mRegPidESumHigh.value[index];
    record.eSumInit = cu.mRegPidESumInit.value[index];
    record.yLimLo = cu.mRegPidYLimLo.value[index];
    record.yLimHi = cu.mRegPidYLimHi.value[index];
    record.tempLow = cu.mRegPidTempLow.limitedValueAt(index);
    record.tempHigh = cu.mRegPidTempHigh.limitedValueAt(index);
    record.standby = cu.mRegPidStandby.value[index];
    record.hold = cu.mRegPidHold.value[index];
    record.gradient = cu.mRegPidGradient.value[index];
    record.index = index;
    // The name is cut to 15 characters before UTF-8 encoding. qstrncpy then stops at the 16-byte
    // buffer and terminates it, so an encoded name longer than 15 bytes is cut by bytes.
    const QByteArray name = cu.mRegPidName.value[index].left(RegulatorRecord::mciNameSize - 1).toUtf8();
    qstrncpy(record.name, name.constData(), sizeof record.name);
    // Smoothing is filled only for hold regulators. The others keep the zero defaults, for which
    // hasCompensation is false.
    if (record.hold) {
        RegulatorRecord::Smoothing& smoothing = record.smoothing;
        smoothing.smoothingSteps = static_cast<std::uint32_t>(std::max(cu.mRegPidSmoothingSteps.value[index], 0));
        smoothing.timeBeg = cu.mRegCompensationTimeBeg.value[index];
        smoothing.timeEnd = cu.mRegCompensationTimeEnd.value[index];
        smoothing.a0 = cu.mRegCompensationA0.value[index];
        smoothing.a1 = cu.mRegCompensationA1.value[index];
        smoothing.a2 = cu.mRegCompensationA2.value[index];
        smoothing.bottomLimit = cu.mRegCompensationBottomLimit.value[index];
        smoothing.topLimit = cu.mRegCompensationTopLimit.value[index];
        smoothing.tOffset = cu.mRegCompensationTOffset.value[index];
    }
    const QString& curve = cu.mRegSetPointCurve.value[index];
    // An empty curve leaves the entry's table empty, so the global table maps this regulator's
    // output.
    if (!curve.isEmpty())
        readPowerTable(curve, false, entry.table);
    return entry;
}

bool RegUtility::checkEntry(const RegulatorRecord& record)
{
    // Each comparison is negated so that a NaN also fails it; Ta 0.05 and Ta NaN both fail the
    // time base test. Only the first failing check is reported for a record.
    if (!(record.tempLow < record.tempHigh)) {
        record.printControlSet();
        ConsolePrintOut::printWarning("FATAL CONFIGURATION ERROR!!! Temperature range invalid [%d..%d]!\n",
                                      record.tempLow, record.tempHigh);
        reportConfigurationFault(mcuFatalTemperatureRange);
        return false;
    }
    if (!(record.yLimLo < record.yLimHi)) {
        record.printControlSet();
        ConsolePrintOut::printWarning("FATAL CONFIGURATION ERROR!!! Output range invalid [%f..%f]!\n", record.yLimLo,
                                      record.yLimHi);
        reportConfigurationFault(mcuFatalOutputRange);
        return false;
    }
    if (!(record.Ta >= mcdTimeBaseMin)) {
        record.printControlSet();
        ConsolePrintOut::printWarning("FATAL CONFIGURATION ERROR!!! Time base invalid %f!\n", record.Ta);
        reportConfigurationFault(mcuFatalTimeBase);
        return false;
    }
    if (!hasFiniteCoefficients(record)) {
        record.printControlSet();
        ConsolePrintOut::printWarning("FATAL CONFIGURATION ERROR!!! Coefficient is not a finite number!\n");
        reportConfigurationFault(mcuFatalCoefficients);
        return false;
    }
    return true;
}

void RegUtility::addToLists(const RegulatorEntry& entry)
{
    // One entry may join several lists. The first standby entry overrides the default and active
    // regulator taken from index 0.
    if (entry.record.standby) {
        if (standbyList.empty()) {
            defaultRegulator = entry;
            activeRegulator = entry;
        }
        standbyList.push_back(entry);
    }
    if (entry.record.gradient)
        gradientList.push_back(entry);
    if (entry.record.hold)
        holdList.push_back(entry);
}

void RegUtility::reportMissingLists()
{
    const struct
    {
        const std::vector<RegulatorEntry>& list;
        const char* phase;
        unsigned fatalLine;
    } lists[] = {{standbyList, "STANDBY", 273}, {gradientList, "GRADIENT", 279}, {holdList, "HOLD", 285}};
    // Each empty list raises its own fault with its own fatal line.
    for (const auto& item : lists) {
        if (!item.list.empty())
            continue;
        ConsolePrintOut::printWarning("FATAL CONFIGURATION ERROR!!! Regulator set for %s is missing!\n", item.phase);
        reportConfigurationFault(item.fatalLine);
    }
}

void RegUtility::printLists() const
{
    printList("=== STANDBY LIST  ===\n", standbyList);
    printList("=== GRADIENT LIST ===\n", gradientList);
    printList("=== HOLD LIST     ===\n", holdList);
}

void RegUtility::printList(const char* title, const std::vector<RegulatorEntry>& list)
{
    ConsolePrintOut::printInfo("%s", title);
    for (const RegulatorEntry& entry : list) {
        entry.record.printSummary();
        if (!entry.table.isEmpty())
            entry.table.printRange("\t");
        if (entry.record.smoothing.hasCompensation())
            entry.record.smoothing.printCompensation("\t");
    }
}

int RegUtility::computePid(std::int32_t setPoint, std::int32_t actual)
{
    ThreadMutexLocker locker(mutex);
    // A regulator refused by the checks of the configuration never heats.
    if (!activeRegulator.usable)
        return 0;
    RegulatorRecord& r = activeRegulator.record;
    // The inputs come in tenths of a degree: set point 2000 and actual 1950 give w 200.0, x 195.0
    // and e 5.0.
    r.w = setPoint / 10.0;
    r.x = actual / 10.0;
    r.e = r.w - r.x;
    const double sum = boundErrorSum(r.eSum + r.e, r.eSumLow, r.eSumHigh);
    // Example: Kp 2, Ki 0.1, Kd 0, Ta 1, an old sum of 0 and e 5 give sum 5 and y = 10 + 0.5 =
    // 10.5.
    r.y = r.Kp * r.e + r.Ta * r.Ki * sum + r.Kd * (r.e - r.ePrev) / r.Ta;
    // Conditional integration: above the output range the sum stays.
    if (r.y <= r.yLimHi) {
        r.eSum = sum;
        // These accepted errors and this accepted output are what convertErrorSum reads when
        // another regulator takes over.
        r.eo = r.e;
        r.eoPrev = r.ePrev;
        r.yo = r.y;
    }
    const double ePrev = r.ePrev;
    // ePrev moves on at every step, accepted or not, so the D term always uses the error measured
    // in the previous call.
    r.ePrev = r.e;
    const PowerTable& own = activeRegulator.table;
    // The regulator's own table is used only when it has at least two entries; otherwise the
    // global table maps the output.
    const PowerTable& table = !own.isEmpty() && own.getLastIndex() != 0 ? own : powerTable;
    const int percent = table.toPercent(r.y, r.yLimLo, r.yLimHi);
    if (isDebugging())
        printStep(ePrev, percent);
    return percent;
}

void RegUtility::printStep(double ePrev, int percent) const
{
    const RegulatorRecord& r = activeRegulator.record;
    ConsolePrintOut::printInfo("PID DATA w=%f x=%f e[n-1]=%f e[n]=%f y[n]=%f eSum=%f eo[n-1]=%f eo[n]=%f yo[n]=%f "
                               "(Kd=%f Ki=%f Kp=%f Ta=%f) %d%%\n",
                               r.w, r.x, ePrev, r.e, r.y, r.eSum, r.eoPrev, r.eo, r.yo, r.Kd, r.Ki, r.Kp, r.Ta,
                               percent);
}

void RegUtility::installRegulator(int phaseType, const RegulatorEntry& entry)
{
    ThreadMutexLocker locker(mutex);
    double e = 0.0;
    double ePrev = 0.0;
    double eSum = 0.0;
    // A standby regulator starts from zero errors and a zero sum; any other phase continues with
    // the outgoing regulator's errors.
    if (phaseType != EN_CU_PHASE_TYPE_STANDBY) {
        e = activeRegulator.record.e;
        ePrev = activeRegulator.record.ePrev;
        // This must run before activeRegulator is replaced, because convertErrorSum reads the
        // outgoing regulator's last accepted output and errors.
        eSum = convertErrorSum(entry.record);
    }
    // Only e, ePrev and eSum are carried over. The incoming entry keeps its own eo, eoPrev and yo.
    activeRegulator = entry;
    activeRegulator.record.e = e;
    activeRegulator.record.ePrev = ePrev;
    activeRegulator.record.eSum = eSum;
    activeRegulator.record.phaseType = phaseType;
    if (isDebugging())
        ConsolePrintOut::printInfo("@@@ REGULATOR SWAP: taking over e[n-1]=%f e[n]=%f and converted eSum=%f\n", ePrev,
                                   e, eSum);
}

// The error sum that, with the next regulator's parameters, gives the active
// regulator's last accepted output from its last accepted errors.
double RegUtility::convertErrorSum(const RegulatorRecord& next) const
{
    // The formula solves yo = Kp'·eo + Ta'·Ki'·S + Kd'·(eo − eoPrev)/Ta' for S. Example: yo 10.5,
    // eo 5, eoPrev 5, Kp' 1, Ki' 0.5, Kd' 0 and Ta' 1 give S = (10.5 − 5) / 0.5 = 11, which is
    // then bounded by the next regulator's limits.
    const RegulatorRecord& last = activeRegulator.record;
    double sum = 0.0;
    // A zero Ki' or Ta' would divide by zero, so the sum then stays 0.
    if (next.Ki != 0.0 && next.Ta != 0.0)
        sum = (last.yo - next.Kp * last.eo - next.Kd * (last.eo - last.eoPrev) / next.Ta) / next.Ki / next.Ta;
    // A tiny Ki' or Ta' overflows the division; such a sum starts from 0.
    if (!std::isfinite(sum))
        sum = 0.0;
    return boundErrorSum(sum, next.eSumLow, next.eSumHigh);
}

void RegUtility::installDefaultRegulator()
{
    ThreadMutexLocker locker(mutex);
    // The copy also restores the default's phase type, which parseConfiguration leaves at -1 until
    // setActivePhaseType changes it.
    activeRegulator = defaultRegulator;
}

void RegUtility::setActivePhaseType(int phaseType)
{
    ThreadMutexLocker locker(mutex);
    activeRegulator.record.phaseType = phaseType;
}

RegulatorEntry RegUtility::getActiveRegulator() const
{
    ThreadMutexLocker locker(mutex);
    return activeRegulator;
}

void RegUtility::setControlUnitError(int error)
{
    ThreadMutexLocker locker(mutex);
    // The first error stays until takeControlUnitError clears it, so later faults of the same
    // parse do not overwrite it.
    if (controlUnitError == 0)
        controlUnitError = error;
}

void RegUtility::replaceControlUnitError(int error)
{
    ThreadMutexLocker locker(mutex);
    controlUnitError = error;
}

int RegUtility::takeControlUnitError()
{
    ThreadMutexLocker locker(mutex);
    // Reading and clearing under one lock means an error set in between is neither lost nor handed
    // out twice.
    const int error = controlUnitError;
    controlUnitError = 0;
    return error;
}

bool RegUtility::isDebugging() const
{
    return developmentLevel != 0 && pidDebug;
}

void RegUtility::reportConfigurationFault(unsigned fatalLine)
{
    // The fatal line is printed before the error is stored, so every fault is printed even when an
    // earlier error still holds the pending slot.
    ConsolePrintOut::printFatal(fatalLine, mcszSourcePath);
    setControlUnitError(mciConfigurationError);
}
