#pragma once

#include "module_if/Translation/BusCaptureSettings.h"

#include <cstdint>
#include <memory>

class PacketCaptureControl;

// One RS485 bus line: its serial device with the bus line discipline, the
// module addresses registered on it and, at development level 3, the capture
// of its traffic.
class BusDeviceSetup
{
public:
    static const int mciMaxAddresses = 32;
    static const unsigned char mcucNoAddress = 0xFF;
    static const int mciCaptureLevel = 3;
    // The RS485 line discipline.
    static int miLineDiscipline;

    BusDeviceSetup();
    ~BusDeviceSetup();

    BusDeviceSetup(const BusDeviceSetup&) = delete;
    BusDeviceSetup& operator=(const BusDeviceSetup&) = delete;

    // At most 63 characters are kept; empty: the line is not used.
    void setDeviceName(const char* deviceName);
    const char* getDeviceName() const { return mszDeviceName; }
    bool isInUse() const { return mszDeviceName[0] != '\0'; }
    // Appends an address to the list; false when the list is full.
    bool addNetAddress(unsigned char address);
    int getAddressCount() const { return miAddressCount; }
    const unsigned char* getAddressList() const { return mucAddressList; }
    int getDescriptor() const { return miDescriptor; }
    bool hasCapture() const { return mpCapture != nullptr; }

    // Sets the serial port of the device to 115200 baud in RS485 mode.
    static bool initBusDevice(const char* deviceName);
    bool configureBusDevice(const BusCaptureSettings& settings, bool captureWanted);
    bool registerNetAddresses();
    bool connectNetNode(unsigned char address);
    // The list ends with 0xFF.
    bool registerNetAddressList(const unsigned char* addressList);
    bool deregisterBusDevice();

    // Moves received traffic into the capture; the time stamp it starts
    // with, 0 when nothing came.
    std::uint32_t captureBusTraffic();
    void reopenBusCapture();
    void closeBusCapture();
    void closeBusDevice();

private:
    bool installLineDiscipline();
    void createCapture(const BusCaptureSettings& settings);
    void clearAddresses();

    char mszDeviceName[64];
    int miDescriptor;
    int miAddressCount;
    unsigned char mucAddressList[mciMaxAddresses];
    std::unique_ptr<PacketCaptureControl> mpCapture;
};
