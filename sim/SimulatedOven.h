#pragma once

#include "module_if/Translation/DeviceIo.h"
#include "sim/SimBoardFiles.h"
#include "sim/SimDevice.h"
#include "sim/SimFaultPlan.h"
#include "sim/SimRequestLog.h"
#include "sim/SimStateFile.h"
#include "sim/SimTemperatureModule.h"
#include "sim/SimThermalModel.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace sim {

class SimBusLine;
class SimLiftModule;
class SimModule;
class SimModuleDevice;
class SimPowerModule;
class SimPressModule;

// An oven without hardware, underneath the board's device layer: the
// device paths of the board lead to simulated drivers (a registry keyed by
// device path), the module devices to simulated bus modules, the serial
// lines to simulated RS485 lines, and the board files to a tree below the
// simulation root. The muffle heats and cools on the platform clock. Every
// request is logged; errors, module states, readings and sensor faults can
// be injected. Module kinds add their simulated modules with addModule().
class SimulatedOven : public DeviceIo
{
public:
    // Writes the board files below root.
    explicit SimulatedOven(const QString& root, const SimThermalParameters& parameters = SimThermalParameters());
    ~SimulatedOven() override;

    SimulatedOven(const SimulatedOven&) = delete;
    SimulatedOven& operator=(const SimulatedOven&) = delete;

    // Makes this oven the process's device layer and its root the root of
    // the system paths; uninstall() restores the previous root and the
    // kernel's device layer.
    void install();
    void uninstall();

    // The registry. Device paths are the board's ("/dev/kx_oven_power").
    void addModule(const std::string& devicePath, std::unique_ptr<SimModule> module);
    SimTemperatureModule& addTemperatureModule(unsigned char address, int sensor);
    SimPowerModule& addPowerModule(unsigned char address);
    SimPressModule& addPressModule(unsigned char address);
    SimBusLine& addBusLine(const std::string& devicePath);
    void addDevice(const std::string& devicePath, std::unique_ptr<SimDevice> device);
    // Null without a device at the path.
    SimDevice* getDevice(const std::string& devicePath);

    // Faults. Modules are named by their bus address.
    void injectFault(const SimFault& fault);
    void clearFaults();
    void setModuleState(int address, int state);
    void releaseModuleState(int address);
    // The module asks for new firmware until an update succeeds; nothing
    // happens without a module at the address.
    void setUpdateRequired(int address, bool required);
    void overrideReading(int address, unsigned long request, int value);
    void setSensorFault(int address, SimSensorFault fault);

    // The state, brought to the current time first.
    double getMuffleCelsius();
    void setMuffleCelsius(double celsius);
    int getHeaterPercent();
    bool isModuleInitialised(int address);
    int getModuleState(int address);
    int getTemperatureSetting(int address, unsigned long request);
    std::set<int> getConnectedNodes(const std::string& devicePath);

    // The muffle, its second sensor and the lift as they stand, without
    // bringing the muffle to the current time; the stamp is left 0.
    SimOvenState getPhysicalState();
    // Puts the muffle and the lift where a stored state left them, the muffle
    // cooled for elapsedSeconds.
    void restorePhysicalState(const SimOvenState& state, double elapsedSeconds);

    SimRequestLog& getRequestLog() { return mLog; }
    SimBoardFiles& getBoardFiles() { return mBoard; }

    int open(const char* path, int flags) override;
    int ioctl(int descriptor, unsigned long request, std::intptr_t argument) override;
    ssize_t read(int descriptor, void* buffer, std::size_t size) override;
    int close(int descriptor) override;

private:
    struct OpenHandle
    {
        std::string devicePath;
        SimDevice* device;
    };

    // The board's path of a path the board mapped below the root.
    std::string devicePathOf(const char* path) const;
    SimModuleDevice& moduleDevice(const std::string& devicePath);
    SimModule& moduleAt(int address) const;
    // Null without a lift module.
    SimLiftModule* findLift() const;
    void advance();
    void recordTraffic(const SimRequestEntry& entry);
    static int failWith(int error);

    const QString mRoot;
    QString mPreviousRoot;
    bool mInstalled;
    mutable std::recursive_mutex mMutex;
    SimThermalModel mThermal;
    SimBoardFiles mBoard;
    SimRequestLog mLog;
    SimFaultPlan mFaults;
    std::map<std::string, std::unique_ptr<SimDevice>> mDevices;
    std::map<int, SimModule*> mModules;
    std::vector<SimBusLine*> mBusLines;
    std::map<int, OpenHandle> mHandles;
    int miNextHandle;
};

} // namespace sim
