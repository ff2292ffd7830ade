#pragma once

// The platform tools of the service export, each run as a child process
// with an argument vector from its system path (through
// platform::SystemPaths), waited for, its result ignored.
class PlatformTools
{
public:
    // "/bin/sync": the platform command that flushes the file systems.
    static void runSync();
    // "/usr/bin/glent_touch_calibration.sh".
    static void runTouchCalibration();
};
