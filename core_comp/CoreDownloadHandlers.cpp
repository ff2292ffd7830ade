/*
 * Handles the program download and the clock setting from the panel. Sig_InitBurn checks the two
 * flag bytes, reads the task data texts, reads the phase count that follows them, then reads the
 * phase records. Each record is renumbered by furnace kind and validated, and the first missing or
 * invalid record stops the reading. The stored task data and phases are cleared and refilled even
 * when reading fails. A program that was running is restarted on whatever was read, and the reply
 * reports DONE or OUT_OF_RANGE. Sig_SetTime sets the system clock from a 32-bit seconds value.
 */
#include "core_comp/CoreDownloadHandlers.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "core_comp/CBrx2Exception.h"
#include "core_comp/CoreFrame.h"
#include "core_comp/CoreSystemClock.h"
#include "core_comp/ICoreCommandContext.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/OvenType.h"
#include "module_if/SysConfig.h"

#include <string>
#include <vector>

namespace OZR_BRX2 {

namespace {

constexpr std::int32_t kOvenMaxTemperature = 1200;
constexpr std::int32_t kSinteringMaxTemperature = 1600;
constexpr std::int32_t kOvenMaxPhaseType = CProgramPhase::PHASE_COMPRESSION2;
constexpr std::int32_t kSinteringMinPhaseType = 15;
constexpr std::uint8_t kMaxLiftPosition = 100;

// A flag byte may only be 0 or 1. Any other value refuses the whole download before the stored
// download is touched.
bool isFlag(std::uint8_t value)
{
    return value < 2;
}

} // namespace

// These are the command codes of this group. CoreCommandHandlers registers each row at its
// construction.
const CoreDownloadHandlers::Entry CoreDownloadHandlers::mcEntries[] = {
    {D_COMU_CMD_INIT_BURN, &CoreDownloadHandlers::Sig_InitBurn},
    {D_COMU_CMD_SET_TIME, &CoreDownloadHandlers::Sig_SetTime},
};
const std::size_t CoreDownloadHandlers::mcEntryCount = sizeof mcEntries / sizeof mcEntries[0];

CoreDownloadHandlers::CoreDownloadHandlers(const CoreHandlerParts& parts)
    : mParts(parts)
{}

// The furnace kind is read from the oven configuration on every call. readPhases asks once per
// download, and isValid asks once per phase.
bool CoreDownloadHandlers::isSinteringFurnace() const
{
    return OvenType::isSintering(mParts.sysConfig.getOvenConfiguration()->mFactory.mIdentType.value);
}

void CoreDownloadHandlers::Sig_InitBurn(ICoreCommandContext& core, const ByteVector& frame)
{
    // This is taken before anything changes. The restart below depends on whether a program was
    // already running when the request arrived.
    const bool running = mParts.programRunner.isRunning();
    ConsolePrintOut::printInfo("//Sig_InitBurn, State: %d, %s burn program is running\n", core.getCoreState(),
                               running ? "a" : "no");
    if (!isFlag(frame[InitBurnRequest::kFastCoolDown]) || !isFlag(frame[InitBurnRequest::kNightBurn])) {
        core.sendStandardReply(D_COMU_CMD_INIT_BURN, CORE_REPLY_OUT_OF_RANGE);
        return;
    }
    CoreProgramDownload& download = core.programDownload();
    // When the task data fail, accepted stays false, and the short-circuit below keeps the phases
    // from being read at all.
    bool accepted = readTaskData(frame, download);
    ConsolePrintOut::printInfo("//Process burn data ...\n");
    download.fastCoolDown = frame[InitBurnRequest::kFastCoolDown] != 0;
    download.nightBurn = frame[InitBurnRequest::kNightBurn] != 0;
    ConsolePrintOut::printInfo("//night burn is %sactivated\n", download.nightBurn ? "" : "not ");
    download.phases.clear();
    // The phase count sits right after the task data. For example, a task length of 5 puts the
    // count at InitBurnRequest::kTaskData + 5, and the first record at the offset after that.
    const std::size_t countOffset = InitBurnRequest::kTaskData + frame[InitBurnRequest::kTaskLength];
    const std::optional<std::uint8_t> count = CoreFrame::u8(frame, countOffset);
    // This warns only when the task data were fine, so each refused download logs one cause.
    if (accepted && !count)
        ConsolePrintOut::printWarning("//Program download of %zu byte(s) ends before its phase count\n", frame.size());
    accepted = accepted && count && readPhases(frame, countOffset + 1, *count, download);
    ConsolePrintOut::printInfo("Program contains %lu phases\n", static_cast<unsigned long>(download.phases.size()));
    // The restart happens even when the download was refused. The program then runs on the phases
    // read before the failure.
    if (running)
        restartRunningProgram(core);
    core.sendStandardReply(D_COMU_CMD_INIT_BURN, accepted ? CORE_REPLY_DONE : CORE_REPLY_OUT_OF_RANGE);
}

bool CoreDownloadHandlers::readTaskData(const ByteVector& frame, CoreProgramDownload& download)
{
    ConsolePrintOut::printInfo("//Extract task informations.");
    download.taskData.clear();
    // The length byte alone decides where the task data end. If the data run past the frame, they
    // are refused, and the stored task data stay empty.
    const std::size_t length = frame[InitBurnRequest::kTaskLength];
    if (InitBurnRequest::kTaskData + length > frame.size()) {
        ConsolePrintOut::printWarning("//Task data of %zu byte(s) run beyond the download of %zu byte(s)\n", length,
                                      frame.size());
        return false;
    }
    // The bytes are split at every zero byte. For example, "a\0bc\0" gives "a", "bc" and an empty
    // last text, which pop_back removes. A trailing text with no zero byte is dropped in the same
    // way.
    std::vector<std::string> texts(1);
    for (std::size_t i = 0; i < length; ++i) {
        const char c = static_cast<char>(frame[InitBurnRequest::kTaskData + i]);
        if (c == '\0')
            texts.emplace_back();
        else
            texts.back() += c;
    }
    texts.pop_back(); // the text that no zero byte ended
    // Texts pair up as key then value. An odd last key with no value is skipped, and a repeated
    // key keeps its last value.
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2)
        download.taskData[texts[i]] = texts[i + 1];
    ConsolePrintOut::printInfo("// Task data informations:\n");
    for (const auto& entry : download.taskData)
        ConsolePrintOut::printInfo("//   '%s' = '%s'\n", entry.first.c_str(), entry.second.c_str());
    return true;
}

bool CoreDownloadHandlers::readPhases(const ByteVector& frame, std::size_t offset, std::size_t count,
                                      CoreProgramDownload& download) const
{
    // The counters start at zero for each download, so the numbering of phases begins anew for
    // every program.
    TypeCounters counters;
    const bool sintering = isSinteringFurnace();
    for (std::size_t index = 0; index < count; ++index) {
        // Records follow one another at a fixed stride. An empty result is taken to mean that the
        // frame ends within this record.
        std::optional<CProgramPhase> phase =
            CProgramPhase::fromDownloadRecord(frame, offset + index * InitBurnRequest::kPhaseRecordSize);
        if (!phase) {
            ConsolePrintOut::printWarning("//Program download ends within phase %zu of %zu\n", index, count);
            return false;
        }
        // Renumbering comes before validation, so isValid checks the type the phase will actually
        // run with.
        if (sintering)
            renumberSinteringPhase(*phase, counters);
        else
            renumberOvenPhase(*phase, counters);
        logPhase(index, *phase);
        if (!isValid(*phase)) {
            ConsolePrintOut::printWarning("//At least one phase value is invalid\n");
            return false;
        }
        download.phases.push_back(*phase);
    }
    return true;
}

// A plateau under vacuum and every compression after the first have types
// of their own.
void CoreDownloadHandlers::renumberOvenPhase(CProgramPhase& phase, TypeCounters& counters)
{
    // The type is read once, before any change. The first compression keeps its type. Because the
    // post-increment compares the old count, the second and later compressions become
    // PHASE_COMPRESSION2.
    const std::int32_t type = phase.getPhaseType();
    if (type == CProgramPhase::PHASE_PLATEAU && phase.getVacuum() != 0)
        phase.setPhaseType(CProgramPhase::PHASE_PLATEAU_VAC);
    if (type == CProgramPhase::PHASE_COMPRESSION && counters.compressions++ > 0)
        phase.setPhaseType(CProgramPhase::PHASE_COMPRESSION2);
}

// The panel sends the first of each group of numbered sintering phases; the
// occurrence gives the number.
void CoreDownloadHandlers::renumberSinteringPhase(CProgramPhase& phase, TypeCounters& counters)
{
    const std::int32_t type = phase.getPhaseType();
    // Heating and turbo heating share one counter; for example, the third PHASE_PLOR_HEATING1
    // becomes PHASE_PLOR_HEATING1 + 6. A cool-down gradient uses the number of holds so far
    // without counting, so a gradient and the hold after it get the same number.
    if (type == CProgramPhase::PHASE_PLOR_HEATING1 || type == CProgramPhase::PHASE_PLOR_HEATING_TURBO1)
        phase.setPhaseType(type + 3 * counters.heatings++);
    else if (type == CProgramPhase::PHASE_PLOR_PLATEAU1)
        phase.setPhaseType(type + 3 * counters.plateaus++);
    else if (type == CProgramPhase::PHASE_PLOR_COOLDOWN_GRAD1)
        phase.setPhaseType(type + 2 * counters.coolDownHolds);
    else if (type == CProgramPhase::PHASE_PLOR_COOLDOWN_HOLD1)
        phase.setPhaseType(type + 2 * counters.coolDownHolds++);
}

// Temperatures arrive unsigned but are kept signed: one beyond the signed
// range shows as negative and is refused like any other invalid value.
bool CoreDownloadHandlers::isValid(const CProgramPhase& phase) const
{
    // A sintering furnace allows higher temperatures and needs types from kSinteringMinPhaseType
    // up. Other ovens need types up to kOvenMaxPhaseType.
    const bool sintering = isSinteringFurnace();
    const std::int32_t maxTemperature = sintering ? kSinteringMaxTemperature : kOvenMaxTemperature;
    const std::int32_t type = phase.getPhaseType();
    const bool typeValid = sintering ? type >= kSinteringMinPhaseType : type <= kOvenMaxPhaseType;
    // Both temperatures must lie between 0 and the limit, and the lift position must be at most
    // 100.
    return phase.getStartTemperature() >= 0 && phase.getStartTemperature() <= maxTemperature &&
           phase.getStopTemperature() >= 0 && phase.getStopTemperature() <= maxTemperature &&
           phase.getLiftPosition() <= kMaxLiftPosition && typeValid;
}

void CoreDownloadHandlers::logPhase(std::size_t index, const CProgramPhase& phase)
{
    ConsolePrintOut::printInfo("[%d] next phase (%sactive):\n\tstart / stop     = %d\xC2\xB0"
                               "C %d\xC2\xB0"
                               "C\n\tduration         = %d secs.\n\tvacuum / lift    = %d%% %d%%\n\tphase            "
                               "= %d '%s'\n\tselected joint   = %d\n",
                               static_cast<int>(index), phase.getExecute() ? "" : "in", phase.getStartTemperature(),
                               phase.getStopTemperature(), phase.getDuration(), phase.getVacuum(),
                               phase.getLiftPosition(), phase.getPhaseType(),
                               CProgramPhase::getPhaseTypeName(phase.getPhaseType()), phase.getJoint());
}

// The running program takes the new phases at once and goes on in its
// current phase: its thread ends without a stop request, so that the program
// files, the clocks and the vacuum stay, and the end of the new program
// reaches the core through its internal command path.
void CoreDownloadHandlers::restartRunningProgram(ICoreCommandContext& core)
{
    // The order matters here. The replaced mark is set before the interrupt, and
    // reconfigureProgram runs only after waitForProgramEnd has returned.
    ICoreProgramRunner& runner = mParts.programRunner;
    runner.setProgramReplaced();
    runner.interruptProgram();
    runner.waitForProgramEnd();
    // A CBrx2Exception during reconfiguration leaves the program unstarted. Sig_InitBurn still
    // sends its reply afterwards.
    try {
        runner.reconfigureProgram(core.programDownload(), core.programFinishedCallback());
    } catch (const CBrx2Exception& exception) {
        ConsolePrintOut::printWarning("//Burn program not restarted: %s\n", exception.what());
        return;
    }
    ConsolePrintOut::printInfo("//Restart burn program ...\n");
    runner.start();
}

void CoreDownloadHandlers::Sig_SetTime(ICoreCommandContext& core, const ByteVector& frame)
{
    // A frame too short for the value reads as 0, and 0 leaves the clock untouched. The reply is
    // DONE either way.
    const std::uint32_t seconds = CoreFrame::u32(frame, kRequestValueOffset).value_or(0);
    if (seconds != 0)
        CoreSystemClock::setSystemTime(seconds);
    core.sendStandardReply(D_COMU_CMD_SET_TIME, CORE_REPLY_DONE);
}

} // namespace OZR_BRX2
