/*
 * Maps a front-end's device path to its legacy device code and sends requests for that code
 * through the shared translation layer. Until openOnce stores a code, every request answers
 * mciNotOpened without reaching the layer. request folds any non-zero translation answer into
 * mciRequestFailed. readValue builds on request to return the written value.
 */
#include "module_if/Translation/LegacyFrontEnd.h"

#include "DevelopmentLog/ConsolePrintOut.h"

#include <cstring>

namespace {

struct DeviceNode
{
    const char* path;
    int code;
};

// The paths openDevice knows; any other path leaves the code at E_KX2017_DC_INVALID.
const DeviceNode mcaDeviceNodes[] = {
    {"/dev/lift", E_KX2017_DC_LIFT},
    {"/dev/compression", E_KX2017_DC_PRESS},
    {"/dev/pressure", E_KX2017_DC_VACUUM},
};

} // namespace

LegacyFrontEnd::LegacyFrontEnd(ILegacyRequestTranslation& translation, const char* devicePath)
    : mTranslation(translation)
    , mcszDevicePath(devicePath)
{}

void LegacyFrontEnd::openOnce()
{
    // Lock-free check first; the second check under mOpenMutex lets only one racing thread do the
    // lookup.
    if (isOpen())
        return;
    std::lock_guard<std::mutex> locker(mOpenMutex);
    if (!isOpen())
        openDevice(mcszDevicePath);
}

void LegacyFrontEnd::openDevice(const char* path)
{
    for (const DeviceNode& node : mcaDeviceNodes) {
        if (std::strcmp(node.path, path) == 0) {
            miDeviceCode.store(node.code);
            return;
        }
    }
    ConsolePrintOut::printWarning("ERROR: Missed device node: %s\n", path);
}

int LegacyFrontEnd::translate(unsigned long request, std::intptr_t argument)
{
    const int code = getDeviceCode();
    if (code == E_KX2017_DC_INVALID)
        return mciNotOpened;
    return mTranslation.translateIoctl(code, request, argument);
}

int LegacyFrontEnd::request(unsigned long request, std::intptr_t argument)
{
    if (!isOpen())
        return mciNotOpened;
    // A positive answer counts as a failure here too: the translation layer's 19 for an
    // untranslated request becomes -5.
    return translate(request, argument) == 0 ? 0 : mciRequestFailed;
}

int LegacyFrontEnd::readValue(unsigned long request)
{
    int value = 0;
    const int answer = this->request(request, reinterpret_cast<std::intptr_t>(&value));
    // value stays 0 when a successful request writes nothing.
    return answer == 0 ? value : answer;
}
