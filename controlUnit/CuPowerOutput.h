#pragma once

#include <cstdint>

class IThreadMutex;
class RegUtility;
class TransClassPower;

namespace OZR_BRX2 {
class SysConfig;
}

// Power modules' own temperature readings counted since the last invalid
// one; written by the control loop.
extern int heaterTempWaitCounter;

// The heater power module as the control loop drives it: it reads the
// module's state, watches its fault flags, assigns the output state and the
// power, and limits the power after the security relay was switched on.
// The state shared with the core is read and written under the shared lock;
// module requests are made without holding it.
class CuPowerOutput
{
public:
    // What the module reported in one step.
    struct Status
    {
        int patternPosition = 0;
        int applied = 0;
        int heaterDegrees = 2000;
        int assigned = 0;
        int safeRelay = 0;
        int vacuumPump = 0;
        int frequency = 0;
        int outputControl = 0;
    };

    // The heater temperature while the module reports none, tenths.
    static constexpr std::int32_t mciNoHeaterTemperature = 20000;

    // The system configuration marks a cleaning firing as due after a net
    // fault; none leaves that out. Nothing is owned.
    CuPowerOutput(IThreadMutex& mutex, RegUtility& errors, OZR_BRX2::SysConfig* sysConfig);

    CuPowerOutput(const CuPowerOutput&) = delete;
    CuPowerOutput& operator=(const CuPowerOutput&) = delete;

    void setModule(TransClassPower* module);
    void setDevelopmentLogging(bool on) { mDevelopmentLogging = on; }

    // Reads every state value; false when one of the requests failed.
    bool readStatus(Status& status);
    // One output step: on with the percent or off; the limiter counts
    // control passes (limit in passes, 0 for none). Answers the pattern
    // position.
    int update(bool on, int percent, bool repeat, bool standby, int limiterTime);
    // Assigns the output state unless the module has it already.
    void setOutputEnabled(bool on, int reportedControl);
    // Disables the output before the security relay is switched.
    void disableOutput();
    // The limiter starts again (the relay was switched on).
    void restartLimiter();

    std::int32_t getHeaterTemperature() const;
    bool isOutputEnabled() const;
    bool isOutputStateKnown() const;
    bool is60Hz() const;

private:
    bool readValue(unsigned long request, const char* name, int& value);
    void updateHeaterTemperature(int degrees);
    void checkFaultFlags(bool on, const Status& status);
    bool checkFlag(unsigned long request, const char* name, const char* message, int error);
    void checkNetError();
    void logStep(bool on, int percent, bool repeat, bool standby, const Status& status);
    // False when the security relay stayed open while heating.
    bool checkSafeRelay(const Status& status);
    int limit(int percent, bool repeat, int limiterTime);
    void setOutputPower(int percent);

    IThreadMutex& mMutex;
    RegUtility& mErrors;
    OZR_BRX2::SysConfig* mpSysConfig;
    TransClassPower* mpModule = nullptr;
    bool mDevelopmentLogging = false;
    std::int32_t miHeaterTemperature = mciNoHeaterTemperature;
    bool mOutputEnabled = false;
    bool mOutputStateKnown = false;
    bool mIs60Hz = false;
    int miSafeRelayCount = 0;
    int miLimiterSteps = 0;
    unsigned muSteps = 0;
    unsigned muFlagFailures = 0;
    bool mLastOutputNonZero = false;
};
