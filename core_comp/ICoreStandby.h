#pragma once

namespace OZR_BRX2 {

// The standby thread as the core application uses it.
class ICoreStandby
{
public:
    virtual ~ICoreStandby() = default;

    // Set while a standby run is under way.
    virtual bool isActive() = 0;
    virtual void clearActive() = 0;
    virtual void start() = 0;
    // Ends the run without waiting for it.
    virtual void interrupt() = 0;
    // The next standby run stops the lift at 80 percent.
    virtual void setLiftAt80(bool enabled) = 0;
};

} // namespace OZR_BRX2
