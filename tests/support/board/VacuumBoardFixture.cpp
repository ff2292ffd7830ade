/*
 * Supplies fakes that the vacuum translation class reports to or drives, and a fixture wiring that
 * class to a simulated power and vacuum module. RecordingCore and FakeLift pair a mutex with a
 * condition variable so the test thread can wait, for at most twenty real seconds, on the vacuum
 * worker thread; FakeControlUnit and the plain lift calls only store and return atomics. Tests
 * call openModules() before their requests and finishWork() to wait for the report and stop the
 * work.
 */
#include "tests/support/board/VacuumBoardFixture.h"

#include <chrono>

namespace {
const std::chrono::seconds mcWait(20);
} // namespace

void RecordingCore::setCoreAppState(OZR_BRX2::CoreStates state)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mStates.push_back(state);
    mReported.notify_all();
}

void RecordingCore::setCoreAppError(OZR_BRX2::CoreErrors error)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mErrors.push_back(error);
    mReported.notify_all();
}

bool RecordingCore::waitForReport()
{
    std::unique_lock<std::mutex> lock(mMutex);
    // True as soon as any state or error is recorded, including ones recorded before the call;
    // false after twenty seconds.
    return mReported.wait_for(lock, mcWait, [this] { return !mStates.empty() || !mErrors.empty(); });
}

std::vector<int> RecordingCore::getStates()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mStates;
}

std::vector<int> RecordingCore::getErrors()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mErrors;
}

bool FakeControlUnit::setRegulator(int, int setPoint, int, int, int, int, int)
{
    regulatorSetPoint = setPoint;
    return accepts;
}

void FakeControlUnit::requestSecuritySwitch(bool on)
{
    securityOn = on;
}

void FakeControlUnit::setHold(bool hold)
{
    held = hold;
}

void FakeControlUnit::getTemperatures(int& setPoint, int& smoothed, int& model, int& measuredNow)
{
    setPoint = regulatorSetPoint;
    // The smoothed value mirrors the set point, so only the measured temperature varies.
    smoothed = regulatorSetPoint;
    model = measured;
    measuredNow = measured;
}

int FakeLift::closeForVacuum()
{
    // A nonzero closeError is returned without moving; with closes false the call reports success
    // but the position stays where it was.
    if (closeError != 0)
        return closeError;
    if (closes)
        position = 100;
    return 0;
}

int FakeLift::openFully()
{
    ++opened;
    position = 0;
    return 0;
}

int FakeLift::getPositionPercent(int& percent)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // Flags the caller as waiting before blocking, which is the condition waitAtGate() waits for.
    mWaiting = true;
    mChanged.notify_all();
    mChanged.wait(lock, [this] { return !mGateClosed; });
    mWaiting = false;
    percent = position;
    return 0;
}

int FakeLift::getLiftState(int& current)
{
    current = state;
    return 0;
}

void FakeLift::closeGate()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mGateClosed = true;
}

void FakeLift::openGate()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mGateClosed = false;
    mChanged.notify_all();
}

bool FakeLift::waitAtGate()
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, mcWait, [this] { return mWaiting; });
}

VacuumBoardFixture::VacuumBoardFixture()
    : simPower(oven.addPowerModule(mcucPower))
    , simVacuum(sim::SimVacuumModule::addTo(oven, mcucVacuum, simPower))
{
    // One vacuum module in the factory settings, with the factory file below the test's directory.
    configuration.mFactory.mVacuumModuleCount.value = 1;
    configuration.mFactoryFilePath = dir.filePath("factory.xml");
    vacuum.setLiftPartner(&lift);
}

VacuumBoardFixture::~VacuumBoardFixture()
{
    // Opening the gate first frees a thread blocked in getPositionPercent() so it is not left
    // blocked when the device closes.
    lift.openGate();
    vacuum.closeDevice();
}

void VacuumBoardFixture::openModules()
{
    ASSERT_TRUE(power.openDevice(mcucPower));
    ASSERT_TRUE(vacuum.openDevice(mcucVacuum));
    NodeIdentity identity;
    identity.address = mcucPower;
    ASSERT_EQ(power.ioctlDevice(ENUM_OVEN_COMMON_MOD_SET_IDENTITY, reinterpret_cast<std::intptr_t>(&identity)), 0);
    identity.address = mcucVacuum;
    ASSERT_EQ(vacuum.ioctlDevice(ENUM_OVEN_COMMON_MOD_SET_IDENTITY, reinterpret_cast<std::intptr_t>(&identity)), 0);
    // Drops the identity requests so tests see only the requests they cause.
    oven.getRequestLog().clear();
}

void VacuumBoardFixture::finishWork()
{
    ASSERT_TRUE(core.waitForReport());
    vacuum.stopVacuumWork();
}

int VacuumBoardFixture::request(unsigned long code, std::intptr_t argument)
{
    return vacuum.ioctlDevice(code, argument);
}

int VacuumBoardFixture::readInt(unsigned long code, int& value)
{
    return vacuum.ioctlDevice(code, reinterpret_cast<std::intptr_t>(&value));
}
