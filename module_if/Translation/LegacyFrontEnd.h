#pragma once

#include "module_if/Translation/ILegacyRequestTranslation.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// The common part of the lift, press and vacuum front-ends: the device code
// that a device path stands for, and the requests of the previous module
// generation sent for it through the translation layer. Requests take no
// lock here; the translation layer and the modules serialise them.
class LegacyFrontEnd
{
public:
    // Answers of every operation besides the values read.
    static constexpr int mciNotOpened = -1;
    static constexpr int mciRequestFailed = -5;

    LegacyFrontEnd(const LegacyFrontEnd&) = delete;
    LegacyFrontEnd& operator=(const LegacyFrontEnd&) = delete;

    // Takes the device code of this front-end's own path unless it has one
    // already; safe to call from several threads.
    void openOnce();
    // Takes the code that the path stands for; an unknown path is reported
    // and leaves the code as it was.
    void openDevice(const char* path);
    // E_KX2017_DC_INVALID until opened.
    int getDeviceCode() const { return miDeviceCode.load(); }

protected:
    // The translation layer is shared and not owned.
    LegacyFrontEnd(ILegacyRequestTranslation& translation, const char* devicePath);
    ~LegacyFrontEnd() = default;

    bool isOpen() const { return getDeviceCode() != E_KX2017_DC_INVALID; }
    // The translation layer's answer as it is; mciNotOpened without a request
    // while unopened.
    int translate(unsigned long request, std::intptr_t argument);
    // 0 on success, mciNotOpened or mciRequestFailed.
    int request(unsigned long request, std::intptr_t argument = 0);
    // The value the request writes (0 when it writes none), or mciNotOpened
    // or mciRequestFailed.
    int readValue(unsigned long request);

private:
    ILegacyRequestTranslation& mTranslation;
    const char* const mcszDevicePath;
    std::mutex mOpenMutex;
    std::atomic<int> miDeviceCode{E_KX2017_DC_INVALID};
};
