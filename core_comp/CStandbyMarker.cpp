#include "core_comp/CStandbyMarker.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "core_comp/CProgramFiles.h"

#include <cstdio>

namespace OZR_BRX2 {

namespace {

const char* const kSourcePath = "core_comp/CStandby";
const unsigned kFatalMarkerClose = 434;

} // namespace

CStandbyMarker::CStandbyMarker()
    : CStandbyMarker(CProgramFiles::programFolder())
{}

CStandbyMarker::CStandbyMarker(const std::string& folder)
    : csSTANDBY_ACTIVE_FILE(folder + "/standby")
{}

void CStandbyMarker::writeStandbyMarker() const
{
    std::FILE* file = std::fopen(csSTANDBY_ACTIVE_FILE.c_str(), "w");
    if (!file) {
        ConsolePrintOut::printWarning("WARNING: Can't create standby marker '%s'\n", csSTANDBY_ACTIVE_FILE.c_str());
        return;
    }
    if (std::fputc('0', file) == EOF)
        ConsolePrintOut::printWarning("WARNING: Can't write standby marker '%s'\n", csSTANDBY_ACTIVE_FILE.c_str());
    if (std::fclose(file) != 0)
        ConsolePrintOut::printFatal(kFatalMarkerClose, kSourcePath);
}

void CStandbyMarker::removeStandbyMarker() const
{
    std::remove(csSTANDBY_ACTIVE_FILE.c_str());
}

bool CStandbyMarker::standbyActiveFileExists() const
{
    std::FILE* file = std::fopen(csSTANDBY_ACTIVE_FILE.c_str(), "r");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

} // namespace OZR_BRX2
