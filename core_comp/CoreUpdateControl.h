#pragma once

#include "core_comp/ICoreUpdateControl.h"

#include <functional>
#include <string>

namespace OZR_BRX2 {

// Makes room for an update: ends the console log and the bus-traffic
// captures and deletes the kept ones; asks the process to end for the update.
class CoreUpdateControl : public ICoreUpdateControl
{
public:
    // closeCaptures: stops the translation layer's thread and closes its
    // captures. logFolder: the console/traffic log folder (a system path).
    CoreUpdateControl(std::function<void()> closeCaptures, std::string logFolder);

    void terminateLogs() override;
    // Raises SIGHUP on the process.
    int requestTermination() override;

private:
    std::function<void()> mCloseCaptures;
    std::string mLogFolder;
};

} // namespace OZR_BRX2
