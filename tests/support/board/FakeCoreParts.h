/*
 * Test doubles for every part the core application drives, gathered in one object so that a test
 * builds them together and hands them to the core through parts(). Each fake answers the core's
 * queries from public atomic fields that the test sets and reads back. Calls that act are written
 * as strings into one shared CallLog, so a test can check both which calls happened and their
 * order across all fakes. Every fake except ProcessReadings holds a reference to that log;
 * ProcessReadings counts its reads instead. Non-atomic state such as request flags, program data
 * and handled frames has its own mutex in the fake that holds it.
 */
#pragma once

#include "core_comp/CoreApplicationParts.h"
#include "core_comp/CppCallbackWithoutBoost.h"
#include "core_comp/ICoreCommandContext.h"
#include "core_comp/ICoreProcessReadings.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace coretest {

// Recording stand-ins for everything the core application drives. Every
// call that changes something is written to one ordered log ("lift.openLift",
// "controlUnit.requestSecuritySwitch 0", ...); the values they answer are
// set by the test. Safe to call from any thread.
class FakeCoreParts
{
public:
    class CallLog
    {
    public:
        void add(const std::string& call);
        // Returns the vector by value, so the caller gets a snapshot that later calls to add do
        // not change.
        std::vector<std::string> calls() const;
        bool contains(const std::string& call) const;
        std::size_t count(const std::string& call) const;
        // Position of the first occurrence, or -1.
        int indexOf(const std::string& call) const;
        // HandlerBoard::enter calls this after changing state, so later checks see only calls made
        // after the state was entered.
        void clear();

    private:
        // Mutable so that the const queries can lock it as well as add and clear.
        mutable std::mutex mMutex;
        std::vector<std::string> mCalls;
    };

    struct Translation : OZR_BRX2::ICoreTranslation
    {
        // Keeps only a reference, so the log must outlive the fake; every fake below that takes a
        // log does the same.
        explicit Translation(CallLog& log)
            : log(log)
        {}
        void registerCoreCallback(CppCallbackWithoutBoost* receiver) override;
        void showCoreState(OZR_BRX2::CoreStates state) override;
        // Each inline getter reads its atomic when the core calls it, so a test can change an
        // answer between two calls without any locking.
        bool isModuleUpdatePending() override { return updatePending; }
        unsigned runningModuleUpdates() override { return runningUpdates; }
        ModuleReload reloadModuleIOSystem() override;
        bool isIOSystemLoaded() override { return ioSystemLoaded; }
        unsigned temperatureReadingCount() override { return temperatureReadings; }
        int getMuffleTemperature() override { return muffleTemperature; }
        int getHeaterTemperature() override { return heaterTemperature; }

        CallLog& log;
        // Null until a receiver is stored; atomic so that one thread can store it while another
        // reads it.
        std::atomic<CppCallbackWithoutBoost*> callback{nullptr};
        std::atomic<bool> updatePending{false};
        std::atomic<unsigned> runningUpdates{0};
        std::atomic<ModuleReload> reload{ModuleReload::Finished};
        std::atomic<bool> ioSystemLoaded{true};
        std::atomic<unsigned> temperatureReadings{2};
        std::atomic<int> muffleTemperature{253};
        std::atomic<int> heaterTemperature{301};
    };

    struct ControlUnit : OZR_BRX2::ICoreControlUnit
    {
        explicit ControlUnit(CallLog& log)
            : log(log)
        {}
        void setRegulationEnabled(bool enabled) override;
        void setSupervisedRegulation(bool enabled) override;
        bool isRegulating() override { return regulating; }
        void requestSecuritySwitch(bool on) override;
        void requestSecurityRelayDelayed(bool on) override;
        bool resetRegulator(int factoryCompensation, int userCompensation) override;

        // Counts actions that overlap in time: state changes must not.
        void enterAction();

        CallLog& log;
        std::atomic<bool> regulating{false};
        std::atomic<bool> resetAccepted{true};
        std::atomic<int> busy{0};
        std::atomic<int> overlaps{0};
    };

    struct LiftModule : OZR_BRX2::ICoreLiftModule
    {
        explicit LiftModule(CallLog& log)
            : log(log)
        {}
        int startReferenceRun(int requester) override;
        bool isReferenceRunActive() override { return referenceRunActive; }
        void finishReferenceRun() override;
        bool isRefDriveRequired() override { return refDriveRequired; }
        // exchange hands out a set error once and leaves 0 behind, so a second call returns 0
        // until the test sets liftError again.
        int takeLiftErrorForCore() override { return liftError.exchange(0); }
        // Only logged; it answers nothing and changes no field.
        void checkHeatProtection() override { log.add("liftModule.checkHeatProtection"); }

        CallLog& log;
        std::atomic<int> startResult{0};
        std::atomic<bool> referenceRunActive{false};
        std::atomic<bool> refDriveRequired{false};
        std::atomic<int> liftError{0};
    };

    struct VacuumModule : OZR_BRX2::ICoreVacuumModule
    {
        explicit VacuumModule(CallLog& log)
            : log(log)
        {}
        int switchVacuum(bool pump, bool vacuumValve, bool outValve) override;
        int startCoreCalibration() override;
        void stopVacuumWork() override;

        CallLog& log;
    };

    struct Lift : OZR_BRX2::ICoreLift
    {
        explicit Lift(CallLog& log)
            : log(log)
        {}
        int getLiftState() override { return state; }
        int getLiftPosition() override { return position; }
        int openLift() override;
        int closeLift() override;
        int moveLift(int target) override;
        int setLiftSpeed(int speed) override;

        CallLog& log;
        // Both start at 0; a test sets them to place the lift for a case, and closeLift reports
        // its end point through closeLiftReaches.
        std::atomic<int> state{0};
        std::atomic<int> position{0};
        // Where closeLift leaves the lift: below 100 it is still on its way.
        std::atomic<int> closeLiftReaches{100};
        // moveLift to this position fails and leaves the lift where it is.
        std::atomic<int> failingTarget{-1};
    };

    struct Pressure : OZR_BRX2::ICorePressure
    {
        explicit Pressure(CallLog& log)
            : log(log)
        {}
        int getPressure() override { return pressure; }
        RequestFlags getRequestFlags() override;
        void setRequestFlags(const RequestFlags& requestFlags) override;
        void setRequestFlag(RequestFlag flag, std::uint8_t value) override;
        int getLeakageResult() override { return leakageResult; }
        void setCalibrationData(int value) override;
        bool setIfBoxMode(int mode) override;
        bool getIfBoxMode() override { return ifBoxMode; }
        int setVacValve(int value) override;
        int setOutValve(int value) override;
        void ventForIfBox() override;
        int vacuumOn() override;
        int vacuumOff() override;
        int setVacuum(int percent) override;

        CallLog& log;
        std::atomic<int> pressure{0};
        // flags and flagWrites are not atomic, unlike the other fields here; a test that reads
        // them while the core runs must hold this mutex.
        mutable std::mutex flagsMutex;
        RequestFlags flags;
        // Every set of flags written, in order.
        std::vector<RequestFlags> flagWrites;
        // Plays the panel's commands 41 and 42: a request flag at 1
        // (requested) reads back as 2 (confirmed).
        std::atomic<bool> confirmRequests{false};
        std::atomic<int> leakageResult{0};
        std::atomic<bool> ifBoxMode{false};
        std::atomic<bool> ifBoxModeAccepted{true};
    };

    struct Compression : OZR_BRX2::ICoreCompression
    {
        explicit Compression(CallLog& log)
            : log(log)
        {}
        std::uint32_t getCompression() override { return compression; }
        std::uint8_t getJoint() override { return joint; }
        std::uint8_t getCompressionWay() override { return way; }
        void pressCommandB() override;
        int setJoint(int joint) override;
        int pressCommandA() override;
        int pressCommandC() override;
        int cyclePress() override;
        int getPressStatus() override { return pressStatus; }

        CallLog& log;
        std::atomic<int> pressStatus{0};
        std::atomic<std::uint32_t> compression{0};
        std::atomic<std::uint8_t> joint{1};
        std::atomic<std::uint8_t> way{0};
    };

    // Hands out the readings the test set, counting the reads.
    struct ProcessReadings : OZR_BRX2::ICoreProcessReadings
    {
        // The only fake here without a call log; its reads show up in reads, not in the log.
        Readings readProcessValues() override;

        // Lets a test replace readings while a core thread reads them; reads is atomic and needs
        // no lock.
        mutable std::mutex mutex;
        Readings readings;
        std::atomic<int> reads{0};
    };

    struct ProgramRunner : OZR_BRX2::ICoreProgramRunner
    {
        explicit ProgramRunner(CallLog& log)
            : log(log)
        {}
        // Reads the atomic, so a test can flip running while the core polls it.
        bool isRunning() override { return running; }
        void configureProgram(const OZR_BRX2::CoreProgramDownload& download,
                              const OZR_BRX2::ByteVector& finishedCommand, FinishedCallback finished) override;
        void configureProgramFromDisk(int outageSeconds, const OZR_BRX2::ByteVector& finishedCommand,
                                      FinishedCallback finished, bool recoveryCheck, int allowedLoss) override;
        void reconfigureProgram(const OZR_BRX2::CoreProgramDownload& download, FinishedCallback finished) override;
        void setProgramReplaced() override;
        void interruptProgram() override;
        void waitForProgramEnd() override;
        void checkRestoredPhases() override;
        void start() override;
        void setWaitTime(std::int32_t seconds) override;
        void stop() override;
        Status getStatus() override;

        // Reports the end of the program as the runner's thread does.
        void finish();

        CallLog& log;
        std::atomic<bool> running{false};
        std::atomic<bool> throwOnConfigure{false};
        std::atomic<bool> restoredPhasesCorrupted{false};
        // Runs inside stop() and waitForProgramEnd(), where the thread of
        // the real runner ends; set before the core may stop the runner.
        std::function<void()> onStop;
        mutable std::mutex mutex; // the fields below
        Status status;
        OZR_BRX2::CoreProgramDownload download;
        OZR_BRX2::ByteVector finishedCommand;
        FinishedCallback finished;
    };

    struct Standby : OZR_BRX2::ICoreStandby
    {
        explicit Standby(CallLog& log)
            : log(log)
        {}
        bool isActive() override { return active; }
        void clearActive() override;
        void start() override;
        void interrupt() override;
        void setLiftAt80(bool enabled) override;

        CallLog& log;
        std::atomic<bool> active{false};
    };

    // Records each forwarded command; optionally answers it with the
    // standard reply "done", throws, or runs a test's action first.
    struct CommandHandlers : OZR_BRX2::ICoreCommandHandlers
    {
        explicit CommandHandlers(CallLog& log)
            : log(log)
        {}
        void handleCommand(OZR_BRX2::ICoreCommandContext& core, const OZR_BRX2::ByteVector& frame) override;
        // Returns by value, so the caller's list stays as it was even if more commands arrive.
        std::vector<OZR_BRX2::ByteVector> frames() const;
        void clear();

        CallLog& log;
        std::atomic<bool> replyDone{false};
        std::atomic<int> throwOn{-1};
        // An empty std::function means no action is run.
        std::function<void(OZR_BRX2::ICoreCommandContext&)> action;
        mutable std::mutex mutex;
        std::vector<OZR_BRX2::ByteVector> handled;
    };

    FakeCoreParts();

    // With or without the vacuum and press front-ends.
    OZR_BRX2::CoreApplicationParts parts(bool withPressure = true, bool withCompression = false);

    // Declared before the fakes, so it is constructed before them and destroyed after them;
    // members are initialized in declaration order, and each fake that takes a log keeps a
    // reference to it.
    CallLog log;
    Translation translation;
    ControlUnit controlUnit;
    LiftModule liftModule;
    VacuumModule vacuumModule;
    Lift lift;
    Pressure pressure;
    Compression compression;
    ProcessReadings processReadings;
    ProgramRunner programRunner;
    Standby standby;
    CommandHandlers commandHandlers;
};

} // namespace coretest
