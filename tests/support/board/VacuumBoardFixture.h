#pragma once

#include "core_comp/CppCallbackWithoutBoost.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/Translation/IVacuumControlUnit.h"
#include "module_if/Translation/IVacuumLiftPartner.h"
#include "module_if/Translation/TransClassPower.h"
#include "module_if/Translation/TransClassVacuum.h"
#include "sim/SimPowerModule.h"
#include "sim/SimVacuumModule.h"
#include "tests/support/board/BoardFixture.h"

#include <condition_variable>
#include <mutex>
#include <vector>

// What the vacuum module reported to the core.
class RecordingCore : public CppCallbackWithoutBoost
{
public:
    void setCoreAppState(OZR_BRX2::CoreStates state) override;
    void setCoreAppError(OZR_BRX2::CoreErrors error) override;

    // Waits (real time) until a state or an error was reported.
    bool waitForReport();
    std::vector<int> getStates();
    std::vector<int> getErrors();

private:
    std::mutex mMutex;
    std::condition_variable mReported;
    std::vector<int> mStates;
    std::vector<int> mErrors;
};

// A control unit whose muffle is at the temperature the test sets.
class FakeControlUnit : public IVacuumControlUnit
{
public:
    bool setRegulator(int phaseType, int setPoint, int smoothedSetPoint, int rawSetPoint, int beginDegrees,
                      int endDegrees, int seconds) override;
    void requestSecuritySwitch(bool on) override;
    void setHold(bool hold) override;
    void getTemperatures(int& setPoint, int& smoothed, int& model, int& measured) override;

    std::atomic<bool> accepts{true};
    std::atomic<int> measured{200};
    std::atomic<bool> held{false};
    std::atomic<int> regulatorSetPoint{0};
    std::atomic<bool> securityOn{false};
};

// A lift that closes and opens at once unless told otherwise; a gate can
// hold the vacuum thread inside the position request.
class FakeLift : public IVacuumLiftPartner
{
public:
    bool isReferenceRunActive() override { return referenceRun; }
    int closeForVacuum() override;
    int openFully() override;
    int getPositionPercent(int& percent) override;
    int getLiftState(int& state) override;

    void closeGate();
    void openGate();
    // Waits (real time) until the vacuum thread stands at the closed gate.
    bool waitAtGate();

    std::atomic<bool> referenceRun{false};
    std::atomic<bool> closes{true};
    std::atomic<int> state{0};
    std::atomic<int> position{0};
    std::atomic<int> closeError{0};
    std::atomic<int> opened{0};

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mGateClosed = false;
    bool mWaiting = false;
};

// A board with a power and a vacuum module on the simulated oven and the
// vacuum module class over them.
class VacuumBoardFixture : public BoardFixture
{
public:
    static const unsigned char mcucPower = 0x01;
    static const unsigned char mcucVacuum = 0x80;

protected:
    VacuumBoardFixture();
    ~VacuumBoardFixture() override;

    void openModules();
    // Waits for the core report of the vacuum thread and joins it.
    void finishWork();
    int request(unsigned long code, std::intptr_t argument = 0);
    int readInt(unsigned long code, int& value);

    OvenConfiguration configuration;
    RecordingCore core;
    FakeControlUnit controlUnit;
    FakeLift lift;
    sim::SimPowerModule& simPower;
    sim::SimVacuumModule& simVacuum;
    TransClassPower power{lock, configuration};
    TransClassVacuum vacuum{0, core, lock, controlUnit, power, configuration};
};
