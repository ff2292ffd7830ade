/*
 * Implements the recording device fakes that the core application is built on. Each fake call
 * appends one line to a single shared, mutex-guarded call log, so tests can check calls and their
 * order across fakes. Settable fields steer the answers (reload result, start result, failing lift
 * target, accepted IF-box mode, exceptions to throw), and some fakes keep state that the core or
 * tests read back: lift position, pressure request flags, and the runner's download and finished
 * callback. parts() hands the fakes to the application, leaving out pressure or compression on
 * request.
 */
#include "tests/support/board/FakeCoreParts.h"

#include "core_comp/CBrx2Exception.h"
#include "core_comp/CoreApplication.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace coretest {

namespace {
// A call and its argument as one line, e.g. "lift.moveLift 40"; bools arrive as long, so true is
// written as 1.
std::string withNumber(const char* call, long value)
{
    return std::string(call) + " " + std::to_string(value);
}
} // namespace

void FakeCoreParts::CallLog::add(const std::string& call)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mCalls.push_back(call);
}

std::vector<std::string> FakeCoreParts::CallLog::calls() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mCalls;
}

bool FakeCoreParts::CallLog::contains(const std::string& call) const
{
    // Goes through indexOf, which takes the lock itself; locking here as well would deadlock on
    // the non-recursive std::mutex.
    return indexOf(call) >= 0;
}

std::size_t FakeCoreParts::CallLog::count(const std::string& call) const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return static_cast<std::size_t>(std::count(mCalls.begin(), mCalls.end(), call));
}

int FakeCoreParts::CallLog::indexOf(const std::string& call) const
{
    std::lock_guard<std::mutex> guard(mMutex);
    const auto found = std::find(mCalls.begin(), mCalls.end(), call);
    // -1 when the call was never logged, else the index of its first entry, so tests can compare
    // indexes to check order.
    return found == mCalls.end() ? -1 : static_cast<int>(found - mCalls.begin());
}

void FakeCoreParts::CallLog::clear()
{
    std::lock_guard<std::mutex> guard(mMutex);
    mCalls.clear();
}

void FakeCoreParts::Translation::registerCoreCallback(CppCallbackWithoutBoost* receiver)
{
    callback = receiver;
    // A null receiver is logged as a separate entry, so unregistering shows up in the log.
    log.add(receiver ? "translation.registerCoreCallback" : "translation.registerCoreCallback none");
}

void FakeCoreParts::Translation::showCoreState(OZR_BRX2::CoreStates state)
{
    log.add(withNumber("translation.showCoreState", state));
}

OZR_BRX2::ICoreTranslation::ModuleReload FakeCoreParts::Translation::reloadModuleIOSystem()
{
    log.add("translation.reloadModuleIOSystem");
    return reload;
}

void FakeCoreParts::ControlUnit::setRegulationEnabled(bool enabled)
{
    // Both regulation setters write the same flag, so whichever is called last decides it.
    regulating = enabled;
    log.add(withNumber("controlUnit.setRegulationEnabled", enabled));
}

void FakeCoreParts::ControlUnit::setSupervisedRegulation(bool enabled)
{
    regulating = enabled;
    log.add(withNumber("controlUnit.setSupervisedRegulation", enabled));
}

void FakeCoreParts::ControlUnit::requestSecuritySwitch(bool on)
{
    // Both security requests pass through enterAction(), which detects when two callers run them
    // at the same time.
    enterAction();
    log.add(withNumber("controlUnit.requestSecuritySwitch", on));
}

void FakeCoreParts::ControlUnit::requestSecurityRelayDelayed(bool on)
{
    enterAction();
    log.add(withNumber("controlUnit.requestSecurityRelayDelayed", on));
}

bool FakeCoreParts::ControlUnit::resetRegulator(int factoryCompensation, int userCompensation)
{
    log.add("controlUnit.resetRegulator " + std::to_string(factoryCompensation) + " " +
            std::to_string(userCompensation));
    return resetAccepted;
}

void FakeCoreParts::ControlUnit::enterAction()
{
    // fetch_add returns the earlier count, so a nonzero value means another caller is inside; the
    // 200 µs sleep widens the window in which an overlap can be seen.
    if (busy.fetch_add(1) != 0)
        ++overlaps;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    --busy;
}

int FakeCoreParts::LiftModule::startReferenceRun(int requester)
{
    log.add(withNumber("liftModule.startReferenceRun", requester));
    return startResult;
}

void FakeCoreParts::LiftModule::finishReferenceRun()
{
    log.add("liftModule.finishReferenceRun");
}

int FakeCoreParts::VacuumModule::switchVacuum(bool pump, bool vacuumValve, bool outValve)
{
    // to_string of each bool gives one digit and the three are joined without spaces: pump on,
    // both valves closed logs "vacuumModule.switchVacuum 100".
    log.add("vacuumModule.switchVacuum " + std::to_string(pump) + std::to_string(vacuumValve) +
            std::to_string(outValve));
    return 0;
}

int FakeCoreParts::VacuumModule::startCoreCalibration()
{
    log.add("vacuumModule.startCoreCalibration");
    return 0;
}

void FakeCoreParts::VacuumModule::stopVacuumWork()
{
    log.add("vacuumModule.stopVacuumWork");
}

int FakeCoreParts::Lift::openLift()
{
    position = 0;
    log.add("lift.openLift");
    return 0;
}

int FakeCoreParts::Lift::closeLift()
{
    // The position becomes whatever closeLiftReaches holds at that moment, so a test can make the
    // lift stop short of closed.
    position = closeLiftReaches.load();
    log.add("lift.closeLift");
    return 0;
}

int FakeCoreParts::Lift::moveLift(int target)
{
    log.add(withNumber("lift.moveLift", target));
    // For the failing target the call is still logged but the position stays unchanged.
    if (target == failingTarget)
        return -1;
    position = target;
    return 0;
}

int FakeCoreParts::Lift::setLiftSpeed(int speed)
{
    log.add(withNumber("lift.setLiftSpeed", speed));
    return 0;
}

OZR_BRX2::ICorePressure::RequestFlags FakeCoreParts::Pressure::getRequestFlags()
{
    std::lock_guard<std::mutex> guard(flagsMutex);
    // With confirmRequests set, each of the four start/stop flags that holds 1 is changed to 2 in
    // the stored flags before they are returned, so later reads see 2 as well.
    if (confirmRequests) {
        for (std::uint8_t* flag :
             {&flags.vacuumStart, &flags.floodingStart, &flags.fastCoolDownStart, &flags.fastCoolDownStop}) {
            if (*flag == 1)
                *flag = 2;
        }
    }
    return flags;
}

void FakeCoreParts::Pressure::setRequestFlags(const RequestFlags& requestFlags)
{
    std::lock_guard<std::mutex> guard(flagsMutex);
    flags = requestFlags;
    // flagWrites keeps every whole-struct write in order, while flags holds only the latest.
    flagWrites.push_back(requestFlags);
    log.add("pressure.setRequestFlags");
}

void FakeCoreParts::Pressure::setRequestFlag(RequestFlag flag, std::uint8_t value)
{
    std::lock_guard<std::mutex> guard(flagsMutex);
    // The member pointer picks one field; the complete struct after the change is recorded, under
    // the same log line as setRequestFlags().
    flags.*flag = value;
    flagWrites.push_back(flags);
    log.add("pressure.setRequestFlags");
}

void FakeCoreParts::Pressure::setCalibrationData(int value)
{
    log.add(withNumber("pressure.setCalibrationData", value));
}

bool FakeCoreParts::Pressure::setIfBoxMode(int mode)
{
    log.add(withNumber("pressure.setIfBoxMode", mode));
    // The mode is stored only when accepted, and any nonzero mode counts as on.
    if (ifBoxModeAccepted)
        ifBoxMode = mode != 0;
    return ifBoxModeAccepted;
}

int FakeCoreParts::Pressure::setVacValve(int value)
{
    log.add(withNumber("pressure.setVacValve", value));
    return 0;
}

int FakeCoreParts::Pressure::setOutValve(int value)
{
    log.add(withNumber("pressure.setOutValve", value));
    return 0;
}

void FakeCoreParts::Pressure::ventForIfBox()
{
    log.add("pressure.ventForIfBox");
}

int FakeCoreParts::Pressure::vacuumOn()
{
    log.add("pressure.vacuumOn");
    return 0;
}

int FakeCoreParts::Pressure::setVacuum(int percent)
{
    log.add(withNumber("pressure.setVacuum", percent));
    return 0;
}

int FakeCoreParts::Pressure::vacuumOff()
{
    log.add("pressure.vacuumOff");
    return 0;
}

int FakeCoreParts::Compression::setJoint(int newJoint)
{
    log.add(withNumber("compression.setJoint", newJoint));
    return 0;
}

int FakeCoreParts::Compression::pressCommandA()
{
    log.add("compression.pressCommandA");
    return 0;
}

int FakeCoreParts::Compression::pressCommandC()
{
    log.add("compression.pressCommandC");
    return 0;
}

int FakeCoreParts::Compression::cyclePress()
{
    log.add("compression.cyclePress");
    return 0;
}

void FakeCoreParts::Compression::pressCommandB()
{
    log.add("compression.pressCommandB");
}

void FakeCoreParts::ProgramRunner::configureProgram(const OZR_BRX2::CoreProgramDownload& program,
                                                    const OZR_BRX2::ByteVector& command, FinishedCallback callback)
{
    log.add("programRunner.configureProgram");
    // Throws after logging but before taking the lock, so the earlier download and callback stay
    // in place.
    if (throwOnConfigure)
        throw OZR_BRX2::CBrx2Exception("Empty burn program");
    std::lock_guard<std::mutex> guard(mutex);
    download = program;
    finishedCommand = command;
    finished = std::move(callback);
}

void FakeCoreParts::ProgramRunner::configureProgramFromDisk(int outageSeconds, const OZR_BRX2::ByteVector& command,
                                                            FinishedCallback callback, bool recoveryCheck,
                                                            int allowedLoss)
{
    log.add("programRunner.configureProgramFromDisk " + std::to_string(outageSeconds) + " " +
            std::to_string(recoveryCheck) + " " + std::to_string(allowedLoss));
    // A program from disk stores no download, only the finished command and callback.
    std::lock_guard<std::mutex> guard(mutex);
    finishedCommand = command;
    finished = std::move(callback);
}

void FakeCoreParts::ProgramRunner::reconfigureProgram(const OZR_BRX2::CoreProgramDownload& newDownload,
                                                      FinishedCallback callback)
{
    log.add("programRunner.reconfigureProgram");
    if (throwOnConfigure)
        throw OZR_BRX2::CBrx2Exception("configure refused");
    std::lock_guard<std::mutex> guard(mutex);
    download = newDownload;
    finished = std::move(callback);
}

void FakeCoreParts::ProgramRunner::setProgramReplaced()
{
    log.add("programRunner.setProgramReplaced");
}

void FakeCoreParts::ProgramRunner::interruptProgram()
{
    log.add("programRunner.interruptProgram");
}

void FakeCoreParts::ProgramRunner::waitForProgramEnd()
{
    // Doesn't block: it marks the runner stopped and runs onStop right away.
    running = false;
    log.add("programRunner.waitForProgramEnd");
    if (onStop)
        onStop();
}

void FakeCoreParts::ProgramRunner::checkRestoredPhases()
{
    log.add("programRunner.checkRestoredPhases");
    if (restoredPhasesCorrupted)
        throw OZR_BRX2::CBrx2Exception("Some of restored files are corrupted");
}

void FakeCoreParts::ProgramRunner::start()
{
    running = true;
    log.add("programRunner.start");
}

void FakeCoreParts::ProgramRunner::setWaitTime(std::int32_t seconds)
{
    log.add("programRunner.setWaitTime " + std::to_string(seconds));
}

void FakeCoreParts::ProgramRunner::stop()
{
    running = false;
    log.add("programRunner.stop");
    // stop() and waitForProgramEnd() share onStop, so either one triggers it.
    if (onStop)
        onStop();
}

OZR_BRX2::ICoreProgramRunner::Status FakeCoreParts::ProgramRunner::getStatus()
{
    std::lock_guard<std::mutex> guard(mutex);
    return status;
}

void FakeCoreParts::ProgramRunner::finish()
{
    // Callback and command are copied under the lock and the callback runs outside it, so it can
    // call back into the runner (configureProgram locks the same mutex) without deadlock.
    FinishedCallback callback;
    OZR_BRX2::ByteVector command;
    {
        std::lock_guard<std::mutex> guard(mutex);
        callback = finished;
        command = finishedCommand;
    }
    if (callback)
        callback(command);
}

void FakeCoreParts::Standby::clearActive()
{
    active = false;
    log.add("standby.clearActive");
}

void FakeCoreParts::Standby::start()
{
    active = true;
    log.add("standby.start");
}

void FakeCoreParts::Standby::interrupt()
{
    log.add("standby.interrupt");
}

void FakeCoreParts::Standby::setLiftAt80(bool enabled)
{
    log.add(withNumber("standby.setLiftAt80", enabled));
}

void FakeCoreParts::CommandHandlers::handleCommand(OZR_BRX2::ICoreCommandContext& core,
                                                   const OZR_BRX2::ByteVector& frame)
{
    // frame[0] is the command code, so the frame must not be empty.
    log.add(withNumber("handlers.handleCommand", frame[0]));
    {
        std::lock_guard<std::mutex> guard(mutex);
        handled.push_back(frame);
    }
    // The action runs before the throw check and the reply, so its effects happen even for a
    // throwing code; the reply is sent only when nothing was thrown.
    if (action)
        action(core);
    if (throwOn == frame[0])
        throw std::runtime_error("handler failed");
    if (replyDone)
        core.sendStandardReply(frame[0], OZR_BRX2::CORE_REPLY_DONE);
}

std::vector<OZR_BRX2::ByteVector> FakeCoreParts::CommandHandlers::frames() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return handled;
}

void FakeCoreParts::CommandHandlers::clear()
{
    std::lock_guard<std::mutex> guard(mutex);
    handled.clear();
}

OZR_BRX2::ICoreProcessReadings::Readings FakeCoreParts::ProcessReadings::readProcessValues()
{
    // reads is counted before the lock, so it also counts reads still waiting for it.
    ++reads;
    std::lock_guard<std::mutex> guard(mutex);
    return readings;
}

// Every fake is given the same log, which is what orders calls across fakes.
FakeCoreParts::FakeCoreParts()
    : translation(log)
    , controlUnit(log)
    , liftModule(log)
    , vacuumModule(log)
    , lift(log)
    , pressure(log)
    , compression(log)
    , programRunner(log)
    , standby(log)
    , commandHandlers(log)
{}

OZR_BRX2::CoreApplicationParts FakeCoreParts::parts(bool withPressure, bool withCompression)
{
    // Pressure and compression are passed as pointers and are null when left out; every other part
    // is passed as a reference to its fake.
    return {translation,
            controlUnit,
            liftModule,
            vacuumModule,
            lift,
            withPressure ? &pressure : nullptr,
            withCompression ? &compression : nullptr,
            programRunner,
            standby,
            commandHandlers};
}

} // namespace coretest
