#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CProgramFiles.h"
#include "core_comp/CStandbyMarker.h"
#include "core_comp/CoreApplicationParts.h"
#include "core_comp/CoreChangeGate.h"
#include "core_comp/CoreCoolingWatch.h"
#include "core_comp/CoreErrors.h"
#include "core_comp/CoreEsmCounter.h"
#include "core_comp/CoreFrameSplitter.h"
#include "core_comp/CoreProgramDownload.h"
#include "core_comp/CoreRecovery.h"
#include "core_comp/CoreReplySender.h"
#include "core_comp/CoreStandbyFlag.h"
#include "core_comp/CoreStateEventTable.h"
#include "core_comp/CoreStates.h"
#include "core_comp/CoreStatusRecord.h"
#include "core_comp/CoreStatusWriter.h"
#include "core_comp/CppCallbackWithoutBoost.h"
#include "core_comp/ICoreCom.h"
#include "core_comp/ICoreCommandContext.h"
#include "core_comp/ICoreFrameDispatch.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace OZR_BRX2 {

class SysConfig;

// The oven board's operating state. Every frame from the panel is
// dispatched through the state-event table: the current state's event list
// names the handler of a command (or its echo) and the state that follows;
// a state's entry and exit actions run when the state changes. The status
// push of each control cycle makes the changes that no command causes and
// sends the status record to the panel.
//
// Whole state changes (exit action, handler, entry action) are serialised
// across the transport, monitor and device threads. The device side reports
// through the callback interface without ever waiting for a change in
// progress: its report is carried out right after that change.
class CoreApplication : public CppCallbackWithoutBoost, public ICoreFrameDispatch, public ICoreCommandContext
{
public:
    // Frame the program runner feeds back when its program has ended.
    static const ByteVector mcProgramFinishedFrame;

    CoreApplication(const CoreApplicationParts& parts, SysConfig& sysConfig);
    ~CoreApplication() override;

    CoreApplication(const CoreApplication&) = delete;
    CoreApplication& operator=(const CoreApplication&) = delete;

    // Start-up, once after construction: settings, clock, program folder,
    // control unit, the state INIT (MOD_UPDATE when modules need updates).
    void init();

    // The transport of the communication loop, which owns it; nullptr when
    // it is gone.
    void setTransport(ICoreCom* transport);
    // The transport's receive callback.
    void processCommand(ByteVector chunk);
    void processEvent(std::uint8_t code, const ByteVector& frame) override;

    void changeState(CoreStates state);
    // The first error wins: in ERROR further errors are ignored.
    void setError(CoreErrors error);
    void setCoreAppState(CoreStates state) override;
    void setCoreAppError(CoreErrors error) override;

    CoreStates getCoreState() const override;
    CoreStates getPreviousState() const;
    // The stored error while the state is ERROR, else 0.
    CoreErrors getLastError() const;

    // Once per control cycle: the changes no command causes, then the
    // status record to the panel. 1 when a full status frame was handed to
    // the transport, else 0.
    int PushStatus();

    // For the command handlers.
    void sendReply(const ByteVector& frame) override;
    void sendStandardReply(std::uint8_t code, std::uint8_t result) override;
    void resetEsmIdleCounter();
    std::uint32_t getStartTime() const;
    // The program for the next start; handlers use it during their command.
    CoreProgramDownload& programDownload() override;
    const ByteVector& programFinishedFrame() const override;
    ICoreProgramRunner::FinishedCallback programFinishedCallback() override;
    void switchSecurityOff() override;

    // "[READY]" and the like.
    static const char* getStateName(int state);

    static const CoreStateRows s_StateEventTable;
    // Set when the process is asked to terminate.
    static std::atomic<int> miCoreAppTerminated;

private:
    friend class CoreStateEventTable;

    // Dispatch.
    static const CoreEventRow* findEvent(const CoreStateRow& row, std::uint8_t code);
    void runHandler(CoreEventHandler handler, const ByteVector& frame);
    void runEntry(CoreStates state);
    void runExit(CoreStates state);
    void runAction(CoreStateAction action, const char* name, bool onStandardOutput);
    void setCurrentState(CoreStates previous, CoreStates current);
    void processInternalCommand(const ByteVector& frame);
    static void reportFatal(const char* what, unsigned number);

    // Handlers.
    void Sig_Echo(const ByteVector& frame);
    void Sig_EchoVacuumCalibration(const ByteVector& frame);
    void Sig_GetStatus(const ByteVector& frame);
    void Sig_GetSysConf(const ByteVector& frame);
    void Sig_ClearLastError(const ByteVector& frame);
    void forwardCommand(const ByteVector& frame);
    void forwardCommandKeepingIdle(const ByteVector& frame);
    CoreStates clearedErrorState(CoreStates previous) const;
    void storeLastError(CoreErrors error);

    // Entry and exit actions.
    void coreStReadyEntry();
    void coreStStandbyEntry();
    void coreStStandbyExit();
    void coreStErrorEntry();
    void coreStErrorExit();
    void coreStRecoverEntry();
    void coreStRunEntry();
    void coreStRunExit();
    void coreStVacCalibrateEntry();
    void coreStVacCalibrateExit();
    void coreStPreheatEntry();
    void coreStCoolingEntry();
    void coreStEsmEntry();
    void coreStEsmExit();
    void leaveStandby();
    void switchActiveStandbyOff();
    void startProgram();
    void resumeProgram(const CoreRecovery::Decision& decision);
    void refuseRecovery();
    void removeProgramFiles();

    // Start-up.
    void loadEsmTime();
    void createProgramFolder();
    void resetControlUnit();

    // Status push.
    void pushInModUpdate();
    void pushInInit(int temperature);
    bool waitForTemperatureReadings();
    void checkLiftBeforeStart();
    bool startLiftRecovery();
    bool startReferenceRun();
    void dropProgramOnStart();
    void pushInLiftRR(int temperature);
    bool countIdleCycle(CoreStates state);
    int pushFull(int muffleTemperature, int heaterTemperature);
    bool checkConnection(CoreStates state);
    void checkStandbyOnce(CoreStates state);
    void switchHeatingOffOutsideFiring(CoreStates state);
    void reducedPush(CoreStates state, int temperature);
    ByteVector statusFrame();

    ICoreTranslation& mTranslation;
    ICoreControlUnit& mControlUnit;
    ICoreLiftModule& mLiftModule;
    ICoreVacuumModule& mVacuumModule;
    ICoreLift& mLift;
    ICorePressure* mpPressure;
    ICoreCompression* mpCompression;
    ICoreProgramRunner& mProgramRunner;
    ICoreStandby& mStandby;
    ICoreCommandHandlers& mCommandHandlers;
    SysConfig& mSysConfig;

    CoreChangeGate mGate;
    mutable std::mutex mStateMutex; // the states and the last error
    CoreStates mState;
    CoreStates mPreviousState;
    std::uint8_t mLastError;

    // Written under the gate only.
    CoreStatusRecord mStatusRecord;
    CoreProgramDownload mProgramDownload;
    CoreReplySender mReplySender;
    CoreFrameSplitter mSplitter;
    CProgramFiles mProgramFiles;
    CStandbyMarker mStandbyMarker;
    CoreStatusWriter mStatusWriter;
    CoreEsmCounter mEsmCounter;
    CoreCoolingWatch mCoolingWatch;
    CoreRecovery mRecovery;
    int mOvenType;
    bool mbSintering;
    // The standby marker is looked at once, at the first push with a panel.
    bool mbStandbyChecked;
    // Pushes in INIT that found no temperature yet.
    unsigned mTemperatureWaits;
};

} // namespace OZR_BRX2
