/*
 * Creates the oven board's folder tree below a temporary root and points a settings block at the
 * same folders, written as root-relative paths.
 */
#include "tests/support/board/BoardFolders.h"

#include "tests/support/TempDir.h"

#include <QDir>

namespace testsupport {

void makeBoardFolders(const TempDir& dir)
{
    for (const char* folder : {"system", "ovendata", "etc", "data/firmware"})
        QDir().mkpath(dir.filePath(folder));
}

void useBoardFolders(OvenConfiguration::SettingsBlock& settings)
{
    settings.mSystemFolder = "/system";
    settings.mRunTimeFolder = "/ovendata";
    settings.mAppReadOnlyFolder = "/etc";
    // Console logs use "data", the parent of the firmware folder, so both share one created tree.
    settings.mConsoleLogFolder = "/data";
    settings.mFirmwareFolder = "/data/firmware";
}

} // namespace testsupport
