// The panel's software update by its platform scripts, the test for a
// finished update, and the power tools. The scripts and tools run through
// the process runner with argument vectors, never through a shell.

#include "Interfaces/UpdateInterface/UpdateHelper.h"

#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"

#include <QFileInfo>
#include <QtDebug>

namespace {

// The exit code of a script that misses the file it needs.
const int kNoFileExitCode = 3;
const QString kPowerOff = QStringLiteral("/sbin/poweroff");
const QString kReboot = QStringLiteral("/sbin/reboot");
// Both only ask the init process to take the system down.
const int kPowerToolWaitMs = 10000;

} // namespace

UpdateHelper::UpdateMessages UpdateHelper::startQLumUpdate(const QString& argument)
{
    return runUpdateScript(OZRI_UPDATE_SCRIPT, argument);
}

UpdateHelper::UpdateMessages UpdateHelper::startQLumUpdateLocal(const QString& argument)
{
    return runUpdateScript(OZRI_UPDATE_SCRIPT2, argument);
}

// Only tests the marker, which the platform writes.
bool UpdateHelper::checkForSuccessfullUpdate()
{
    return QFileInfo::exists(platform::SystemPaths::map(SUCCESSFULL_UPDATE_FILE));
}

// The results are ignored: the panel goes down, or stays as it is.
void UpdateHelper::shutdownQLum()
{
    platform::ProcessRunner::run(platform::SystemPaths::map(kPowerOff), {}, kPowerToolWaitMs);
}

void UpdateHelper::rebootQLum()
{
    platform::ProcessRunner::run(platform::SystemPaths::map(kReboot), {}, kPowerToolWaitMs);
}

// The script gets exactly the one argument, empty or not, and the timing's
// wait; one still running then is killed. A script that could not be
// started or did not exit by itself failed: it gave no exit code.
UpdateHelper::UpdateMessages UpdateHelper::runUpdateScript(const QString& script, const QString& argument)
{
    qDebug("qLum Update argument: %s", qUtf8Printable(argument));
    const platform::ProcessResult result =
        platform::ProcessRunner::run(platform::SystemPaths::map(script), {argument}, m_timing.scriptWaitMs);
    if (!result.started || result.signal != 0)
        return Update_Failed;
    if (result.exitCode == 0)
        return Success;
    return result.exitCode == kNoFileExitCode ? Failed_NoFile : Update_Failed;
}
