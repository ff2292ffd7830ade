// The oven software update through the facade: the copy of an update file
// into the oven board, its progress and the command that starts the update.
#include "panel/KxUpdater.h"

#include "panel/CBrx2Core.h"
#include "panel/DownloadFolder.h"
#include "panel/UpdateFilePatterns.h"
#include "panel/oven/Oven.h"
#include "platform/SystemPaths.h"

#include <QtDebug>

#include <chrono>
#include <thread>

namespace {

const char* const cStickFolder = "/media/sda1/";
// The board's folders for the update files: its own update script takes
// them from "/data"; the other ovens run the file itself from "/tmp".
const char* const cBoardUpdateFolder = "/data";
const char* const cTemporaryFolder = "/tmp";
const char* const cBoardUpdateScript = "start-mainboard-update.sh";

// The start's results.
constexpr int ciNotConnected = 0;
constexpr int ciStarted = 2;
// The progress states.
constexpr int ciNoOven = 0;
constexpr int ciFailed = 1;
constexpr int ciRunning = 3;
constexpr int ciDone = 4;
constexpr int ciComplete = 1000;

bool takesOnlyBoardUpdateFiles(int ovenType)
{
    return ovenType == Oven::OT_Quadrell || ovenType == Oven::OT_QuadrellBrenvex ||
           ovenType == Oven::OT_QuadrellPlorinax;
}

QVariantList progressResult(int percent, int state)
{
    return QVariantList{percent, state};
}

void sleepMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

int KxUpdater::startOvenUpdate(int oven, QString fileName)
{
    return startUpdateFrom(oven, fileName, QString::fromLatin1(cStickFolder));
}

int KxUpdater::startOvenUpdateLocal(int oven, QString fileName)
{
    return startUpdateFrom(oven, fileName, QString::fromLatin1(DownloadFolder::path));
}

int KxUpdater::startUpdateFrom(int oven, const QString& fileName, const QString& sourceFolder)
{
    const Connection core = connectedCore(oven);
    if (!core)
        return ciNotConnected;
    const std::string localPath = platform::SystemPaths::map(sourceFolder + fileName).toStdString();
    if (!takesOnlyBoardUpdateFiles(getOvenType(oven))) {
        core->TransferFiles(localPath, cTemporaryFolder);
    } else if (UpdateFilePatterns::isBoardUpdateFile(fileName)) {
        core->TransferFiles(localPath, cBoardUpdateFolder);
    } else {
        // Otherwise the progress would read as a transfer that never ends.
        qWarning("Core %d is not updated. '%s' is no update file of this oven!", oven, qUtf8Printable(fileName));
        core->RefuseTransfer(localPath);
    }
    sleepMs(mpServer->timing().updateStartPauseMs);
    return ciStarted;
}

QVariantList KxUpdater::getUpdateProgress(int oven, QString fileName)
{
    const Connection core = connectedCore(oven);
    if (!core)
        return progressResult(0, ciNoOven);
    if (core->GetTransferFailed() != 0) {
        qWarning("Core %d is not updated. File transfer failed!", oven);
        return progressResult(0, ciFailed);
    }
    const int progress = core->GetTransferProgress();
    if (progress < ciComplete)
        return progressResult(progress / 10, ciRunning);
    // The board runs the text as a shell command: a name that could not
    // have been transferred is never pasted into it.
    if (!OZR_BRX2::CIoHandler::isSafeFileName(fileName.toStdString())) {
        qWarning("Core %d is not updated. Update file '%s' refused!", oven, qUtf8Printable(fileName));
        return progressResult(0, ciFailed);
    }
    sleepMs(mpServer->timing().updateExecutePauseMs);
    const std::string command = UpdateFilePatterns::isBoardUpdateFile(fileName)
                                    ? std::string(cBoardUpdateScript)
                                    : std::string(cTemporaryFolder) + "/" + fileName.toStdString();
    core->Execute(command);
    return progressResult(ciComplete / 10, ciDone);
}
