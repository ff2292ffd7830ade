#pragma once

#include "controlUnit/ThreadBase.h"
#include "core_comp/ICoreLiftModule.h"
#include "module_if/Translation/Ozri2017Devices.h"

class ILiftControlUnit;
class ILiftVacuumPartner;
class OvenConfiguration;

// The motor lift on /dev/kx_oven_lift that opens (down) and closes (up) the
// firing chamber. Callers speak percent (0 open, 100 closed), the module
// tenths of a millimetre. The lift loads its factory parameters into the
// module, raises the lift while the chamber is hot (heat protection), turns
// the module's error bits into core error codes, and establishes its
// position by a reference run on its own thread or by a recovery from the
// stored pulse count.
class TransClassLift : public ThreadBase, public Ozri2017Devices, public OZR_BRX2::ICoreLiftModule
{
public:
    // Reference-run stages.
    enum ReferenceRunStage
    {
        NLRR_NONE = 0,
        NLRR_START_WAIT = 1,
        NLRR_IN_PROGRESS = 2,
        NLRR_DONE = 3,
    };

    // Answers of startReferenceRun and of the refused requests.
    static const int mciRefusedDuringRun = 11;
    static const int mciRecoveredInstead = 13;
    static const int mciThreadNotStarted = 10;
    static const int mciRecoveryImpossible = 33;

    // The configuration and the control unit are not owned.
    TransClassLift(int instanceIndex, IThreadMutex& deviceLock, OvenConfiguration& configuration,
                   ILiftControlUnit& controlUnit);
    ~TransClassLift() override;

    bool openDevice(int address) override;
    void closeDevice() override;
    const char* getDevicePath() const override;
    bool loadFactorySettings(int unused) override;
    int ioctlDevice(unsigned long request, std::intptr_t argument) override;

    // Set and cleared by the translation layer; not owned.
    void setVacuumPartner(ILiftVacuumPartner* partner);

    int startReferenceRun(int requester) override;
    bool isReferenceRunActive() override;
    void finishReferenceRun() override;
    bool isRefDriveRequired() override;
    int takeLiftErrorForCore() override;

    bool isIdle();
    bool isDriving();
    bool isRefDriving();
    bool isError();
    bool isUninitialized();
    // The native position (tenths of a millimetre) that the last position
    // request read; no request to the module.
    int getRawPosition();
    bool isTestMode();

    int getReferenceRunStage();
    bool isPositionValid();

    int initialSettings(bool recovery);
    bool resetRemoteError();
    void printVoltage();
    // Called by the core monitor every tick.
    void checkHeatProtection() override;
    // The reference run.
    int virtualLoop(void* argument) override;
    bool saveRefSettings();

    // Conversions; all divisions are integer divisions.
    int percentToNative(int percent) const;
    int nativeToPercent(int native) const;
    int speedToModule(int percent) const;
    int speedFromModule(int speed) const;
    // The requested percent as the heat protection allows it.
    int getProtectedPosition(int requested);

private:
    // Lift error code for the core when the lift's settings fail.
    static const int mciErrorSettings = 18;

    enum class RunEnd
    {
        Continue,
        Ready,
        Failed,
        TimedOut,
    };

    int moduleRequest(unsigned long request, std::intptr_t argument);
    int readModule(unsigned long request, int& value);
    int readFactory(int index) const;
    void loadLiftValues();
    void loadProtectionValues();
    void printFactorySettings() const;

    bool isVacuumCalibrating();
    bool answerDuringReferenceRun(unsigned long request, int& answer);
    int handleRequest(unsigned long request, std::intptr_t argument);
    int doModuleInit();
    int moveToEnd(int percent, bool closing);
    int moveToPosition(int percent);
    int moveForced(unsigned long request, int percent, const char* text);
    int sendPosition(int native);
    int getSpeed();
    int getPosition();
    int getState();
    int reportState(int rawState);
    // The state reported for a raw module state; -1 for an unknown one.
    static int reportedState(int rawState);
    int checkModuleError();
    void logStateChange(int rawState);
    void reportLiftError(unsigned bits);
    int commandPosition(int requested, bool forced);
    int unifiedTemperature(unsigned line, bool& ok);

    bool testRawState(int state);
    int recoverInsteadOfRun();
    bool heatProtectionAllowsRun(int& answer);

    RunEnd runStep(int step);
    RunEnd runStarting(int step);
    RunEnd runDriving(int rawState);
    RunEnd runConfirming(int rawState);
    RunEnd runFault(int rawState);
    bool readPulseValues();
    void endReferenceRun(RunEnd end);

    OvenConfiguration& mConfiguration;
    ILiftControlUnit& mControlUnit;
    ILiftVacuumPartner* mpVacuumPartner;

    int miRawPosition;
    int miAssignedPosition;
    int miRawState;
    int miStage;
    bool mPositionValid;
    bool mPositionUnknown;

    int miDistance;
    int miBlockRetreat;
    int miForcedCloseDistance;
    int miForcedCloseCurrent;
    int miErrorThreshold;
    int miTotalPulses;
    int miDistancePerPulse;
    int miConfigurationType;
    int miSwitchInstance;
    int miCurrentCloseRef;
    int miCurrentOpenRef;
    int miCurrentCloseNorm;
    int miCurrentOpenNorm;
    int miAccelClose;
    int miAccelOpen;
    int miDecelClose;
    int miDecelOpen;
    int miRefSpeedClose;
    int miRefSpeedOpen;
    int miLowestSpeed;

    unsigned muLiftError;
    int mnLiftError4Core;

    bool mProtectionEnabled;
    int miProtectionTempLow;
    int miProtectionTempUpper;
    int miProtectionPosLow;
    int miRequestedPosition;
    bool mForcedByHeat;
    int miLastProtectionTemperature;
    int miCommandedPosition;
    bool mForcedCommand;
    bool mRecoveryPending;
};
