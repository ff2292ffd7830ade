/*
 * Creates, removes and checks one marker file named "standby" in a given folder, by default the
 * program folder. Failures to create or write the marker are only logged, while a failed close is
 * reported as fatal. Existence is tested by opening the file for reading.
 */
#include "core_comp/CStandbyMarker.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "core_comp/CProgramFiles.h"

#include <QByteArray>

#include <cstdio>
#include <unistd.h>

namespace OZR_BRX2 {

namespace {

const char* const kSourcePath = "core_comp/CStandby";
const unsigned kFatalMarkerClose = 434;

} // namespace

CStandbyMarker::CStandbyMarker()
    : CStandbyMarker(CProgramFiles::programFolder())
{}

// The path is fixed at construction, and every method works on this one file.
CStandbyMarker::CStandbyMarker(const std::string& folder)
    : csSTANDBY_ACTIVE_FILE(folder + "/standby")
{}

void CStandbyMarker::writeStandbyMarker() const
{
    const int fd = CreateFreshFile(QByteArray::fromStdString(csSTANDBY_ACTIVE_FILE));
    // A negative descriptor means no marker exists; only a warning follows.
    if (fd < 0) {
        ConsolePrintOut::printWarning("WARNING: Can't create standby marker '%s'\n", csSTANDBY_ACTIVE_FILE.c_str());
        return;
    }
    if (::write(fd, "0", 1) != 1)
        ConsolePrintOut::printWarning("WARNING: Can't write standby marker '%s'\n", csSTANDBY_ACTIVE_FILE.c_str());
    // Unlike the other failures, a failed close is reported as fatal, with this file's source
    // path.
    if (::close(fd) != 0)
        ConsolePrintOut::printFatal(kFatalMarkerClose, kSourcePath);
}

void CStandbyMarker::removeStandbyMarker() const
{
    // A missing marker or a failed removal is not reported.
    std::remove(csSTANDBY_ACTIVE_FILE.c_str());
}

bool CStandbyMarker::standbyActiveFileExists() const
{
    // A marker that exists but cannot be opened for reading counts as absent.
    std::FILE* file = std::fopen(csSTANDBY_ACTIVE_FILE.c_str(), "r");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

} // namespace OZR_BRX2
