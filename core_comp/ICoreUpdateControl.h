#pragma once

namespace OZR_BRX2 {

// What the file-transfer commands need of the rest of the board when the
// panel installs an update.
class ICoreUpdateControl
{
public:
    virtual ~ICoreUpdateControl() = default;

    // Closes the console log and the bus-traffic captures, stops the device
    // side's thread and deletes the kept logs: an update file may follow.
    virtual void terminateLogs() = 0;
    // Asks the process to end for the update (SIGHUP to itself); 0 on
    // success, else the error number.
    virtual int requestTermination() = 0;
};

} // namespace OZR_BRX2
