/*
 * Clears log output ahead of an update. terminateLogs detaches console logging and runs the
 * capture-closing callback if one was given. It then deletes every console-log and capture file in
 * the mapped folder, keeping none. requestTermination raises SIGHUP and returns 0 or errno.
 */
#include "core_comp/CoreUpdateControl.h"

#include "DevelopmentLog/ConsoleLogControl.h"
#include "DevelopmentLog/ConsolePrintOut.h"
#include "DevelopmentLog/LogAdmin.h"
#include "DevelopmentLog/PacketCaptureControl.h"
#include "platform/SystemPaths.h"

#include <cerrno>
#include <csignal>
#include <utility>

namespace OZR_BRX2 {

namespace {
// Every kept file goes.
const int kKeepNone = 0;
} // namespace

CoreUpdateControl::CoreUpdateControl(std::function<void()> closeCaptures, std::string logFolder)
    : mCloseCaptures(std::move(closeCaptures))
    , mLogFolder(std::move(logFolder))
{}

void CoreUpdateControl::terminateLogs()
{
    // Console output is detached and the captures are closed before cleanup, so the files being
    // deleted are no longer being written.
    ConsolePrintOut::delLogOutput();
    if (mCloseCaptures)
        mCloseCaptures();
    // The stored folder is mapped through SystemPaths before it is used.
    const std::string folder = platform::SystemPaths::map(QString::fromStdString(mLogFolder)).toStdString();
    LogAdmin::cleanupFiles(folder, ConsoleLogControl::mcszConsoleLogFilePrefix,
                           ConsoleLogControl::mcszConsoleLogFileSuffix, true, kKeepNone);
    LogAdmin::cleanupFiles(folder, PacketCaptureControl::mcszCapFilePrefix, PacketCaptureControl::mcszCapFileSuffix,
                           true, kKeepNone);
}

int CoreUpdateControl::requestTermination()
{
    // A nonzero result from raise means failure, and the value of errno is then returned.
    return std::raise(SIGHUP) == 0 ? 0 : errno;
}

} // namespace OZR_BRX2
