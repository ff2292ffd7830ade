#pragma once

#include <cstdint>

namespace OZR_BRX2 {

// The vacuum front-end as the core application uses it.
class ICorePressure
{
public:
    // Requests of the interface box that the status record reports.
    struct RequestFlags
    {
        std::uint8_t vacuumStart = 0;
        std::uint8_t floodingStart = 0;
        std::uint8_t fastCoolDownStart = 0;
        std::uint8_t fastCoolDownStop = 0;
    };

    virtual ~ICorePressure() = default;

    // Vacuum in percent of the nominal vacuum.
    virtual int getPressure() = 0;
    virtual RequestFlags getRequestFlags() = 0;
    virtual void setRequestFlags(const RequestFlags& flags) = 0;
    // One of the request flags.
    using RequestFlag = std::uint8_t RequestFlags::*;
    // Sets one request flag and leaves the others as they are, so that
    // threads that change different flags never undo each other's change.
    virtual void setRequestFlag(RequestFlag flag, std::uint8_t value) = 0;
    virtual int getLeakageResult() = 0;
    virtual void setCalibrationData(int value) = 0;
    // True when the mode was taken.
    virtual bool setIfBoxMode(int mode) = 0;
    virtual bool getIfBoxMode() = 0;
    virtual int setVacValve(int value) = 0;
    virtual int setOutValve(int value) = 0;
    virtual void ventForIfBox() = 0;
    // The pump on (1) or off (0); 0 on success.
    virtual int vacuumOn() = 0;
    virtual int vacuumOff() = 0;
    // The vacuum a phase asks for, in percent of the nominal vacuum: 0 the
    // pump off, 100 on at full power, other values regulated to that share;
    // 0 on success.
    virtual int setVacuum(int percent) = 0;
};

} // namespace OZR_BRX2
