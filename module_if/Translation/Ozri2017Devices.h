#pragma once

#include "module_if/Translation/DeviceRequests.h"
#include "module_if/Translation/GenericDeviceNode.h"

#include <cstdint>

class IThreadMutex;

// One open handle on a bus-module device. Every operation holds the device
// lock that the whole device side shares, so requests of all nodes are
// serialised. Bus time-outs (ETIME) are counted; checkBusFault() turns a
// count that is older than 30 s into a bus fault report. The module classes
// derive from it and add their device path and their own requests.
class Ozri2017Devices : public GenericDeviceNode
{
public:
    static const char* const mcszKxOvenLift;
    static const char* const mcszKxOvenVacuum;
    static const char* const mcszKxOvenTemperature;
    static const char* const mcszKxOvenPower;
    static const char* const mcszKxOvenPress;
    static const char* const mcszKxOvenLocal;

    // Time-outs older than this are a bus fault.
    static const std::uint32_t mcuBusFaultMsecs = 30000;

    // The lock is not owned.
    Ozri2017Devices(int instanceIndex, IThreadMutex& deviceLock);
    ~Ozri2017Devices() override;

    Ozri2017Devices(const Ozri2017Devices&) = delete;
    Ozri2017Devices& operator=(const Ozri2017Devices&) = delete;

    using GenericDeviceNode::openDevice;
    // Opens the device path read-only; false when it is open already.
    bool openDevice(const char* devicePath);
    void closeDevice() override;
    int ioctlDevice(unsigned long request, std::intptr_t argument) override;

    bool checkBusFault();

    // Each reads the module state into state (MODULE_STATE_UNKNOWN when none
    // was read). A closed node answers true at once.
    bool getAvailable(int& state);
    bool getConnected(int& state);
    bool getStopped(int& state);
    bool getUpdateRequired(int& state);

    bool doCommonStart();
    bool doCommonModuleInit();
    bool doCommonStop();

    bool isOpen();
    int getInstanceIndex() const { return miInstanceIndex; }
    std::uint32_t getTimeoutCount();
    // Set by the translation layer before it opens the node; kept across
    // close.
    void setIdentity(const NodeIdentity& identity);
    NodeIdentity getIdentity();

protected:
    IThreadMutex& getDeviceLock() const { return *mpDeviceLock; }
    // One of a module's initial settings, sent by the node itself; a
    // failure is printed with the request's name and answered.
    int sendInitialSetting(unsigned long request, std::intptr_t value, const char* name);

private:
    bool readCommonState(int& state, int wanted);
    bool sendCommonRequest(unsigned long request);
    void countTimeout();

    int miHandle;
    const int miInstanceIndex;
    std::uint32_t muTimeoutCount;
    std::uint32_t muTimeoutStart;
    IThreadMutex* const mpDeviceLock;
    NodeIdentity mIdentity;
};
