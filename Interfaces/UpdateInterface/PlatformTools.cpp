#include "Interfaces/UpdateInterface/PlatformTools.h"

#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"

#include <QStringList>

namespace {

const char* const mcszSyncTool = "/bin/sync";
const char* const mcszTouchCalibration = "/usr/bin/glent_touch_calibration.sh";
// sync writes every changed page out to the flash, which may take long.
const int mciSyncWaitMs = 120000;
// The calibration waits for the operator to touch its marks one by one.
const int mciTouchCalibrationWaitMs = 600000;

void runTool(const char* systemPath, int timeoutMs)
{
    platform::ProcessRunner::run(platform::SystemPaths::map(QLatin1String(systemPath)), QStringList(), timeoutMs);
}

} // namespace

void PlatformTools::runSync()
{
    runTool(mcszSyncTool, mciSyncWaitMs);
}

void PlatformTools::runTouchCalibration()
{
    runTool(mcszTouchCalibration, mciTouchCalibrationWaitMs);
}
