#pragma once

#include "DevelopmentLog/AnyLogControl.h"

#include <vector>

// The capture of one bus line's traffic: uart<device>_<startup>_<n>.pcap,
// holding the bytes exactly as the bus device delivered them. The owner reads
// the bus data into the capture buffer and writes it from there.
class PacketCaptureControl : public AnyLogControl
{
public:
    static const char* const mcszCapFilePrefix;
    static const char* const mcszCapFileSuffix;
    static const unsigned mcuCaptureBufferSize = 65536;

    using AnyLogControl::AnyLogControl;

    // "uart" followed by the device path with every '/' replaced by '_'.
    static std::string makePrefix(const std::string& devicePath);

    char* getCaptureBuffer() { return mCaptureBuffer.data(); }

private:
    std::vector<char> mCaptureBuffer = std::vector<char>(mcuCaptureBufferSize);
};
