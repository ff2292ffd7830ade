#pragma once

#include <cstdint>
#include <string>

// What a bus line needs to know for its traffic capture: the development
// level of the command line (captures from level 3 on), the console-log
// folder the capture files go to, this start-up's number and the counterpart
// that closed files are uploaded to.
struct BusCaptureSettings
{
    int developmentLevel = 0;
    std::string consoleLogFolder;
    std::uint32_t startupNumber = 0;
    std::string counterpartAddress;
};
