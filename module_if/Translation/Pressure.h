#pragma once

#include "core_comp/ICorePressure.h"
#include "module_if/Translation/LegacyFrontEnd.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

// The vacuum front-end on "/dev/pressure": vacuum in percent of the nominal
// vacuum, the pump, the valves, calibration, leakage test and evacuation
// time, the interface-box mode and the four requests that the interface box
// exchanges with the panel. Operations answer -1 while unopened and -5 when
// a request fails.
//
// The request flags: the board thread that waits for the panel writes 1
// (requested), the panel's confirmation writes 2 and the waiting thread
// clears the flag to 0.
class Pressure : public LegacyFrontEnd, public OZR_BRX2::ICorePressure
{
public:
    static constexpr const char* mcszDevicePath = "/dev/pressure";

    explicit Pressure(ILegacyRequestTranslation& translation);

    // The process's instance over the translation layer's, created and
    // opened on first use; throws CBrx2Exception on ovens without vacuum
    // (at every call) and when it cannot be created.
    static Pressure* getSingleton();

    // Ovens of the sintering types have no vacuum.
    static bool isSupported(int ovenType);

    // Limited to 0..100; while the pump runs, the rounded mean of the last
    // four readings.
    int getPressure() override;
    // Reads the nominal vacuum (hPa) that setVacuum scales with; answers the
    // translation layer's result as it is.
    int readMaximum();
    int vacuumOn() override;
    int vacuumOff() override;
    // 0 switches the pump off, 100 on; other values regulate to that share
    // of the nominal vacuum.
    int setVacuum(int percent) override;
    int calibrate();
    // Stores the value and reads the nominal vacuum again; a failed store
    // leaves the nominal vacuum as it was.
    void setCalibrationData(int value) override;
    int getCalibrationData();
    int measureEvacuationTime();
    // Seconds; a time of 0 counts as a failure.
    int getEvacuationTime();
    bool setIfBoxMode(int mode) override;
    bool getIfBoxMode() override;
    int setVacValve(int value) override;
    // 0 or 1.
    int setOutValve(int value) override;
    // In interface-box mode: vacuum valve closed, out valve open.
    void ventForIfBox() override;
    int startLeakageTest();
    // 0 or 1.
    int getLeakageResult() override;

    RequestFlags getRequestFlags() override;
    void setRequestFlags(const RequestFlags& flags) override;
    void setRequestFlag(RequestFlag flag, std::uint8_t value) override;
    std::uint8_t getVacuumStart() const { return mVacuumStart.load(); }
    void setVacuumStart(std::uint8_t value) { mVacuumStart.store(value); }
    std::uint8_t getFloodingStart() const { return mFloodingStart.load(); }
    void setFloodingStart(std::uint8_t value) { mFloodingStart.store(value); }
    std::uint8_t getFastCoolDownStart() const { return mFastCoolDownStart.load(); }
    void setFastCoolDownStart(std::uint8_t value) { mFastCoolDownStart.store(value); }
    std::uint8_t getFastCoolDownStop() const { return mFastCoolDownStop.load(); }
    void setFastCoolDownStop(std::uint8_t value) { mFastCoolDownStop.store(value); }

private:
    // Switches the pump and, on success, the averaging with it.
    int switchPump(bool on);
    // Adds a reading to the history and answers the value to report.
    int remember(int percent);

    // Guards the members below; never held during a request.
    std::mutex mStateMutex;
    int miMaximum = 1;
    std::array<int, 4> maHistory{};
    bool mAveraging = false;
    int miIfBoxMode = 0;

    std::atomic<std::uint8_t> mVacuumStart{0};
    std::atomic<std::uint8_t> mFloodingStart{0};
    std::atomic<std::uint8_t> mFastCoolDownStart{0};
    std::atomic<std::uint8_t> mFastCoolDownStop{0};

    // The process's instance; never deleted.
    static Pressure* mpSingleton;
};
