#pragma once

#include "module_if/Translation/Ozri2017Devices.h"

class OvenConfiguration;

// A temperature measurement module on /dev/kx_oven_temperature. INIT loads
// its measuring parameters into the module; its readings come in tenths of
// a Kelvin and are answered in tenths of a degree Celsius, with the sensor
// correction and the factory and user offsets applied (the offsets fade in
// between 50 and 100 degrees). Other requests pass through.
class TransClassTemperature : public Ozri2017Devices
{
public:
    // 0 degrees Celsius in tenths of a Kelvin.
    static const int mciZeroCelsius = 2732;

    // The configuration is not owned.
    TransClassTemperature(int instanceIndex, IThreadMutex& deviceLock, const OvenConfiguration& configuration);
    ~TransClassTemperature() override;

    bool openDevice(int address) override;
    const char* getDevicePath() const override;
    bool loadFactorySettings(int unused) override;
    int ioctlDevice(unsigned long request, std::intptr_t argument) override;

    // Offsets in tenths of a degree.
    void setFactoryOffset(int offset);
    void setUserOffset(int offset);

    // A module value to the value shown, tenths of a degree.
    void correctTemperature(int& temperature);
    // A wanted temperature to the module's own scale, whole degrees.
    void toModuleTemperature(int& temperature);

    // Of the last ENUM_TMP_MOD_GET_TEMP_CURRENT, tenths of a degree.
    int getLastRawTemperature();
    int getLastCorrectedTemperature();

private:
    static bool isTemperatureReading(unsigned long request);
    int initModule();
    void assignOffset(int& member, int offset, const char* kind);
    void printFactorySettings();

    const OvenConfiguration& mConfiguration;
    int miFactoryOffset;
    int miUserOffset;
    int miCorrection;
    int miLastRawTemperature;
    int miLastCorrectedTemperature;
    int miSamples;
    bool mRateFast;
    bool mSingleMode;
    bool mHz60;
    int miMaxMeasDelta;
    int miMaxGlitchCount;
};
