#include "Interfaces/UpdateInterface/PlatformTools.h"

#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"

#include <QStringList>

namespace {

const char* const mcszSyncTool = "/bin/sync";
const char* const mcszTouchCalibration = "/usr/bin/glent_touch_calibration.sh";

void runTool(const char* systemPath)
{
    platform::ProcessRunner::run(platform::SystemPaths::map(QLatin1String(systemPath)), QStringList());
}

} // namespace

void PlatformTools::runSync()
{
    runTool(mcszSyncTool);
}

void PlatformTools::runTouchCalibration()
{
    runTool(mcszTouchCalibration);
}
