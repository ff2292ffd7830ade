/*
 * Handles the panel's setter commands: mcEntries maps each command code to a member handler, and
 * the generic handlers look the code up again in a small table of system-configuration member
 * pointers to pick the setter to call. Each value is read at kRequestValueOffset as one byte, a
 * 32-bit word or a text. Each handler ends with the standard "done" reply built from the request's
 * own code byte. Handlers whose value also takes effect at once pass it to the control loop or the
 * lift after handing it to the configuration.
 */
#include "core_comp/CoreSetterHandlers.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/CuPhaseType.h"
#include "core_comp/CoreFrame.h"
#include "core_comp/CoreLocalDate.h"
#include "core_comp/ICoreCommandContext.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/OvenType.h"
#include "module_if/SysConfig.h"

#include <cstdio>
#include <cstring>

namespace OZR_BRX2 {

namespace {

constexpr std::uint32_t kLongWarningMinutes = 180000;
constexpr std::uint32_t kShortWarningMinutes = 600;
// Standby temperatures used when the requested one lies outside the record's bounds, chosen by
// furnace type.
constexpr int kSinteringStandbyFallback = 200;
constexpr int kOvenStandbyFallback = 500;

bool isSinteringFurnace(SysConfig& sysConfig)
{
    return OvenType::isSintering(sysConfig.getOvenConfiguration()->mFactory.mIdentType.value);
}

// Which call of the system configuration a command makes.
struct ByteSetter
{
    std::uint8_t code;
    void (SysConfig::*set)(int value);
};
// Every code that mcEntries routes to setByte needs a row here; the same holds for the word, text,
// reset and warning tables and their handlers.
const ByteSetter kByteSetters[] = {
    {D_COMU_CMD_SET_POSITION, &SysConfig::setPosition},
    {D_COMU_CMD_SET_CLEANING, &SysConfig::setCleaningEnabled},
};
const ByteSetter kWordSetters[] = {
    {D_COMU_CMD_SET_SOUND, &SysConfig::setSound},
};

struct TextSetter
{
    std::uint8_t code;
    void (SysConfig::*set)(const char* text);
};
const TextSetter kTextSetters[] = {
    {D_COMU_CMD_SET_NAME, &SysConfig::setName},
    {D_COMU_CMD_SET_SERIAL, &SysConfig::setSerialNumber},
};

struct CounterReset
{
    std::uint8_t code;
    void (SysConfig::*reset)();
};
const CounterReset kCounterResets[] = {
    {D_COMU_CMD_RESET_BURNING_MUFFLE, &SysConfig::resetMuffleMinutes},
    {D_COMU_CMD_RESET_NUMBER_PROGRAMS, &SysConfig::resetNumberPrograms},
};

struct WarningLimit
{
    std::uint8_t code;
    void (SysConfig::*add)(int minutes);
};
const WarningLimit kWarningLimits[] = {
    {D_COMU_CMD_SET_WARNING_OP_LIMIT, &SysConfig::addOperatingWarning},
    {D_COMU_CMD_SET_WARNING_BURN_LIMIT, &SysConfig::addBurningWarning},
};

// The program counters of command 54 by name.
struct Counter
{
    const char* name;
    const char* line;
    void (SysConfig::*increment)();
    void (SysConfig::*setDate)(const char* text);
};
const Counter kCounters[] = {
    {"vacuum", "increment VACUUM program counter ", &SysConfig::incProgramsVac, nullptr},
    {"press", "increment Press program counter ", &SysConfig::incProgramsPress, nullptr},
    {"sinter", "increment Sinter program counter ", &SysConfig::incProgramsSinter, nullptr},
    {"sinterspeed", "increment Sinter Speed program counter ", &SysConfig::incProgramsSinterSpeed, nullptr},
    {"tempjustage", "increment Temp Justage counter ", &SysConfig::incProgramsTempJustage,
     &SysConfig::setDateTempJustage},
    {"firstrun", "set first run date ", nullptr, &SysConfig::setDateFirstRun},
};

// Linear search by code. A code with no row yields the first row, so such a code calls the first
// setter of that table.
template <typename Row, std::size_t N> const Row& rowOf(const Row (&rows)[N], std::uint8_t code)
{
    for (const Row& row : rows)
        if (row.code == code)
            return row;
    return rows[0];
}

} // namespace

// Name and serial both go to setText, and position and cleaning both go to setByte; the handler
// tells them apart by looking the code up in its own table.
const CoreSetterHandlers::Entry CoreSetterHandlers::mcEntries[] = {
    {D_COMU_CMD_SET_USER_OFFSET, &CoreSetterHandlers::setUserOffset},
    {D_COMU_CMD_SET_NAME, &CoreSetterHandlers::setText},
    {D_COMU_CMD_SET_LIFT_SPEED, &CoreSetterHandlers::setLiftSpeed},
    {D_COMU_CMD_SET_FACTORY_OFFSET, &CoreSetterHandlers::setFactoryOffset},
    {D_COMU_CMD_SET_STANDBY_TEMP, &CoreSetterHandlers::setStandbyTemperature},
    {D_COMU_CMD_SET_SOUND, &CoreSetterHandlers::setWord},
    {D_COMU_CMD_SET_SERIAL, &CoreSetterHandlers::setText},
    {D_COMU_CMD_SET_POSITION, &CoreSetterHandlers::setByte},
    {D_COMU_CMD_RESET_CLEANING, &CoreSetterHandlers::resetCleaning},
    {D_COMU_CMD_RESET_BURNING_MUFFLE, &CoreSetterHandlers::resetCounter},
    {D_COMU_CMD_SET_CLEANING, &CoreSetterHandlers::setByte},
    {D_COMU_CMD_RESET_NUMBER_PROGRAMS, &CoreSetterHandlers::resetCounter},
    {D_COMU_CMD_SET_WARNING_OP_LIMIT, &CoreSetterHandlers::addWarning},
    {D_COMU_CMD_SET_WARNING_BURN_LIMIT, &CoreSetterHandlers::addWarning},
    {D_COMU_CMD_INCREMENT_COUNTER, &CoreSetterHandlers::incrementCounter},
};
// Derived from the array size, so a new row is counted with no further change.
const std::size_t CoreSetterHandlers::mcEntryCount = sizeof mcEntries / sizeof mcEntries[0];

CoreSetterHandlers::CoreSetterHandlers(const CoreHandlerParts& parts)
    : mParts(parts)
{}

// The reply carries the request's own code byte, so one helper serves every command.
void CoreSetterHandlers::replyDone(ICoreCommandContext& core, const ByteVector& frame)
{
    core.sendStandardReply(frame[kFrameCodeOffset], CORE_REPLY_DONE);
}

void CoreSetterHandlers::setByte(ICoreCommandContext& core, const ByteVector& frame)
{
    (mParts.sysConfig.*rowOf(kByteSetters, frame[kFrameCodeOffset]).set)(frame[kRequestValueOffset]);
    replyDone(core, frame);
}

void CoreSetterHandlers::setWord(ICoreCommandContext& core, const ByteVector& frame)
{
    // When u32 yields no value, 0 is set.
    const int value = static_cast<int>(CoreFrame::u32(frame, kRequestValueOffset).value_or(0));
    (mParts.sysConfig.*rowOf(kWordSetters, frame[kFrameCodeOffset]).set)(value);
    replyDone(core, frame);
}

void CoreSetterHandlers::setText(ICoreCommandContext& core, const ByteVector& frame)
{
    // The text is held in a local string so its c_str stays valid for the whole setter call.
    const std::string text = CoreFrame::text(frame, kRequestValueOffset);
    (mParts.sysConfig.*rowOf(kTextSetters, frame[kFrameCodeOffset]).set)(text.c_str());
    replyDone(core, frame);
}

void CoreSetterHandlers::resetCounter(ICoreCommandContext& core, const ByteVector& frame)
{
    (mParts.sysConfig.*rowOf(kCounterResets, frame[kFrameCodeOffset]).reset)();
    replyDone(core, frame);
}

void CoreSetterHandlers::addWarning(ICoreCommandContext& core, const ByteVector& frame)
{
    // A value byte of exactly 1 adds 180000 minutes; any other byte, 0 included, adds 600.
    const std::uint32_t minutes = frame[kRequestValueOffset] == 1 ? kLongWarningMinutes : kShortWarningMinutes;
    (mParts.sysConfig.*rowOf(kWarningLimits, frame[kFrameCodeOffset]).add)(static_cast<int>(minutes));
    replyDone(core, frame);
}

void CoreSetterHandlers::setUserOffset(ICoreCommandContext& core, const ByteVector& frame)
{
    const int offset = CoreFrame::decodeOffset(frame[kRequestValueOffset]);
    mParts.sysConfig.setUserOffset(offset);
    replyDone(core, frame);
    // The control loop gets ten times the decoded offset, so a decoded -3 becomes -30. The reply
    // has already been sent by this point.
    mParts.controlLoop.setUserCompensation(10 * offset);
}

void CoreSetterHandlers::setFactoryOffset(ICoreCommandContext& core, const ByteVector& frame)
{
    const int offset = CoreFrame::decodeOffset(frame[kRequestValueOffset]);
    mParts.sysConfig.setTemperatureOffset(offset);
    replyDone(core, frame);
    // The same scaling as the user offset, applied to the factory compensation instead.
    mParts.controlLoop.setFactoryCompensation(10 * offset);
}

void CoreSetterHandlers::setLiftSpeed(ICoreCommandContext& core, const ByteVector& frame)
{
    // The raw request byte, 0 to 255, goes unchanged to both the configuration and the lift.
    const int speed = frame[kRequestValueOffset];
    mParts.sysConfig.setLiftSpeed(speed);
    replyDone(core, frame);
    mParts.lift.setLiftSpeed(speed);
}

// The value arrives unsigned: one that does not fit the signed range lies
// outside the record's bounds as well.
int CoreSetterHandlers::limitedStandbyTemperature(std::uint32_t degrees) const
{
    const SysConfigRecord& record = *mParts.sysConfig.getRecord();
    const std::int64_t value = degrees;
    if (value >= record.min_standby_temperature && value <= record.max_standby_temperature)
        return static_cast<int>(value);
    // Example: on a furnace that is not a sintering furnace, a request of 5000 that lies above the
    // record's maximum gives 500 and a warning. The fallback is returned as is, without being
    // compared with the bounds.
    const int fallback = isSinteringFurnace(mParts.sysConfig) ? kSinteringStandbyFallback : kOvenStandbyFallback;
    ConsolePrintOut::printWarning("//StandBy temperature out of range. Set to %d \xC2\xB0"
                                  "C\n",
                                  fallback);
    return fallback;
}

void CoreSetterHandlers::setStandbyTemperature(ICoreCommandContext& core, const ByteVector& frame)
{
    const int degrees = limitedStandbyTemperature(CoreFrame::u32(frame, kRequestValueOffset).value_or(0));
    mParts.sysConfig.setStandbyTemperature(degrees);
    // The new value reaches the control loop at once only when the core is already in standby and
    // active_standby is 0. In that case the standby regulator gets ten times the degrees as its
    // first argument (500 gives 5000) and heating is switched on. In any other state only the
    // stored value changes.
    if (core.getCoreState() == ST_STANDBY && mParts.sysConfig.getRecord()->active_standby == 0) {
        mParts.controlLoop.selectRegulator(EN_CU_PHASE_TYPE_STANDBY, 10 * degrees, degrees);
        mParts.controlLoop.setHeating(true);
    }
    replyDone(core, frame);
}

void CoreSetterHandlers::resetCleaning(ICoreCommandContext& core, const ByteVector& frame)
{
    // Clearing the cleaning minutes also counts one clean firing and stamps it with the current
    // local date, in that order.
    mParts.sysConfig.resetCleanMinutes();
    mParts.sysConfig.incProgramsCleanFiring();
    mParts.sysConfig.setDateCleanFiring(coreLocalDate().c_str());
    replyDone(core, frame);
}

void CoreSetterHandlers::incrementCounter(ICoreCommandContext& core, const ByteVector& frame)
{
    const std::string name = CoreFrame::text(frame, kRequestValueOffset);
    const Counter* counter = nullptr;
    // The name must match exactly; the names in kCounters are distinct, so at most one row
    // matches.
    for (const Counter& candidate : kCounters)
        if (name == candidate.name)
            counter = &candidate;
    // The log line is printed and flushed whatever the name. An unknown name changes no counter
    // but still gets the "done" reply.
    std::printf("%s", counter ? counter->line : "unknown program type ");
    std::fflush(stdout);
    // Either pointer of a row may be null: "firstrun" only sets a date, "tempjustage" both counts
    // and dates, and the others only count.
    if (counter && counter->increment)
        (mParts.sysConfig.*counter->increment)();
    if (counter && counter->setDate)
        (mParts.sysConfig.*counter->setDate)(coreLocalDate().c_str());
    replyDone(core, frame);
}

} // namespace OZR_BRX2
