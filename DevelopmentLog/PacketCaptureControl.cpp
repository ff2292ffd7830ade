/*
 * Defines the capture file name parts and builds a device's file prefix; e.g. "/dev/ttyS1" gives
 * "uart_dev_ttyS1".
 */
#include "DevelopmentLog/PacketCaptureControl.h"

#include <algorithm>

const char* const PacketCaptureControl::mcszCapFilePrefix = "uart";
const char* const PacketCaptureControl::mcszCapFileSuffix = ".pcap";

std::string PacketCaptureControl::makePrefix(const std::string& devicePath)
{
    std::string prefix = mcszCapFilePrefix + devicePath;
    std::replace(prefix.begin(), prefix.end(), '/', '_');
    return prefix;
}
