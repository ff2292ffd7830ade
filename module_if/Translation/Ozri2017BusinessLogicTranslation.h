#pragma once

#include "controlUnit/BaseAutomaticControl.h"
#include "controlUnit/MutexObject.h"
#include "controlUnit/ThreadBase.h"
#include "core_comp/ICoreCaptureControl.h"
#include "core_comp/ICoreTranslation.h"
#include "module_if/Translation/BusDeviceSetup.h"
#include "module_if/Translation/DeviceRequests.h"
#include "module_if/Translation/ILegacyRequestTranslation.h"
#include "module_if/Translation/ILocalTranslationLayer.h"
#include "module_if/Translation/LiftVacuumPartnerAdapter.h"
#include "module_if/Translation/TransClassLocal.h"
#include "module_if/Translation/TransClassPower.h"
#include "module_if/Translation/VacuumControlUnitAdapter.h"
#include "module_if/Translation/VacuumLiftPartnerAdapter.h"

#include <QRegularExpression>
#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Ozri2017Devices;
class OvenConfiguration;
class TransClassLift;
class TransClassPress;
class TransClassTemperature;
class TransClassVacuum;

namespace OZR_BRX2 {
class SysConfig;
}

// The owner of everything on the oven's module buses. It brings the bus
// system up (security relay test, bus reset, RS485 lines, module objects,
// module discovery and start), keeps the list of opened modules, supervises
// the buses once a second from its own thread, carries out module firmware
// updates from that thread, and forwards the requests of the legacy device
// front-ends to the current bus modules. It owns the control unit and passes
// core states and errors raised on the device side on to the core.
//
// One recursive lock is shared by this object, every module and the control
// unit. The process uses one instance (getSingleton()); tests construct their
// own over a configuration store of their own.
class Ozri2017BusinessLogicTranslation : public ILocalTranslationLayer,
                                         public ThreadBase,
                                         public OZR_BRX2::ICoreTranslation,
                                         public OZR_BRX2::ICoreCaptureControl,
                                         public ILegacyRequestTranslation
{
public:
    // Core error raised for a lasting bus fault.
    static const int mciBusFaultError = 1;
    static const int mciBusLineCount = 3;
    // Answer to a legacy request without translation.
    static const int mciNoTranslation = 19;
    // More update passes than this give up.
    static const unsigned mcuMaxUpdatePasses = 5;
    static const char* const mcszModuleListPath;
    static const char* const mcszUpdateDevicePath;

    // Request code of the module firmware-update device.
    static const unsigned long mculUpdateStartBase = 0x6700;
    static const unsigned long mculUpdateGetState = 0x67FF;

    // What a polling bus step waits for.
    enum class PollKind
    {
        Available,
        Ready,
        Connected,
        Stopped,
    };

    // The firmware version told to a module, by bus address.
    struct FirmwareDescriptor
    {
        std::uint32_t address = 0xFF;
        std::uint16_t major = 0;
        std::uint16_t minor = 0;
        std::uint16_t build = 0;
    };

    // The configuration store is not owned; the system configuration may be
    // none.
    explicit Ozri2017BusinessLogicTranslation(OvenConfiguration& configuration,
                                              OZR_BRX2::SysConfig* sysConfig = nullptr);
    ~Ozri2017BusinessLogicTranslation() override;

    Ozri2017BusinessLogicTranslation(const Ozri2017BusinessLogicTranslation&) = delete;
    Ozri2017BusinessLogicTranslation& operator=(const Ozri2017BusinessLogicTranslation&) = delete;

    // Creates and loads the process's instance on first use; throws the
    // integer 0 when there is none.
    static Ozri2017BusinessLogicTranslation* getSingleton();
    static void destroySingleton();
    static const char* getDeviceCodeName(int deviceCode);

    // CppCallbackWithoutBoost: forwarded to the core under the lock.
    void setCoreAppState(OZR_BRX2::CoreStates state) override;
    void setCoreAppError(OZR_BRX2::CoreErrors error) override;
    // ILocalTranslationLayer
    TransClassTemperature* getFirstTemperatureModule() override;

    // ICoreTranslation
    void registerCoreCallback(CppCallbackWithoutBoost* callback) override;
    void showCoreState(OZR_BRX2::CoreStates state) override;
    bool isModuleUpdatePending() override;
    unsigned runningModuleUpdates() override;
    ModuleReload reloadModuleIOSystem() override;
    bool isIOSystemLoaded() override;
    unsigned temperatureReadingCount() override;
    int getMuffleTemperature() override;
    int getHeaterTemperature() override;

    // ICoreCaptureControl
    void reopenCapture() override;
    void closeCaptures();

    // ILegacyRequestTranslation
    int translateIoctl(int deviceCode, unsigned long request, std::intptr_t argument) override;
    // The module request that serves a legacy request of the device; false
    // when there is none.
    bool findModuleRequest(int deviceCode, unsigned long request, std::uint32_t& moduleRequest);

    static bool mainProcTerminated();
    // Safe from a signal handler.
    static void setMainProcTerminated();

    int loadIOSystem();
    bool preloadBusSystem();
    int loadModuleIOSystem(bool& normalMode, bool busReset);
    void unloadIOSystem();

    bool openBusModules();
    bool waitAvailableBusModules(std::set<unsigned char>& updateRequired);
    bool startBusModules();
    bool waitReadyBusModules(std::set<unsigned char>& updateRequired);
    bool initBusModules();
    bool stopBusModules();
    bool waitStopBusModules();
    bool waitConnectedBusModules();
    void closeBusModules();

    void collectFirmware();
    bool preparePendingUpdates(const std::set<unsigned char>& updateRequired);
    bool runNextUpdate();
    bool updateModule(unsigned char address, const char* fileName);

    int virtualLoop(void* argument) override;

    // For inspection.
    const std::vector<std::unique_ptr<TransClassLift>>& getLiftModules() const { return mLifts; }
    const std::vector<std::unique_ptr<TransClassVacuum>>& getVacuumModules() const { return mVacuums; }
    const std::vector<std::unique_ptr<TransClassTemperature>>& getTemperatureModules() const { return mTemperatures; }
    const std::vector<std::unique_ptr<TransClassPress>>& getPressModules() const { return mPresses; }
    const BusDeviceSetup& getBusLine(int index) const { return moBus[index]; }
    BaseAutomaticControl& getControlUnit() { return moBaseAutoCU; }
    TransClassLocal& getLocalModule() { return motcLocal; }
    std::map<unsigned char, FirmwareDescriptor> getFirmwareDescriptors();
    std::map<unsigned char, std::string> getFirmwareFiles();
    std::map<unsigned char, std::string> getPendingUpdates();
    std::size_t getModuleListSize();

private:
    using RequestMap = std::map<std::uint32_t, std::uint32_t>;
    struct ModuleLine
    {
        const char* status;
        int address; // -1: none
        const char* devicePath;
    };

    void fillRequestMaps();
    RequestMap* requestMapOf(int deviceCode);
    GenericDeviceNode* firstModuleOf(int deviceCode);

    // Start-up, in order.
    bool testSecurityRelay();
    void resetBusSystem();
    void mapBusLinks();
    void mapBusLink(const QString& part);
    bool setUpBusLines();
    void mapNetDevices();
    void mapNetDevice(const QString& part);
    void createModule(int line, unsigned char address, int indexes[4]);
    bool crossCheckModules();
    bool checkModuleCount(const char* kind, int created, int configured, const QString* addresses);
    void allocatePlaceHolders();
    void assignSensorsAndPartners();

    // Bus steps.
    // Sets result unless no module object takes the address.
    void openModule(unsigned char address, bool& result);
    template <typename Module>
    static Ozri2017Devices* firstFree(std::vector<std::unique_ptr<Module>>& modules, unsigned char address);
    bool openNode(Ozri2017Devices& node, NodeIdentity identity, const char* failure);
    bool pollNode(Ozri2017Devices& node, PollKind kind, int& state);
    bool runCommonStep(bool (Ozri2017Devices::*step)(), const char* name, bool skipConnected);
    std::vector<Ozri2017Devices*> takeModuleList();
    std::vector<Ozri2017Devices*> currentModuleList();
    void writeModuleList(const std::vector<ModuleLine>& lines);

    // Supervision.
    std::uint32_t takeCaptureTimestamp();
    bool checkBusFaults();
    void sleepMs(std::uint64_t ms);

    // Firmware.
    void registerRevisionEntry(int index);
    void registerFirmware(int index, const QString& code, FirmwareDescriptor descriptor, const QString& fileName,
                          bool dedicated);
    bool storeFirmware(unsigned char address, const FirmwareDescriptor& descriptor, const QString& fileName,
                       bool dedicated, const QString& code);
    void scanFirmwareFolder();
    QString factoryAddressOf(const QString& code);
    bool pollUpdate(int handle, unsigned char address);
    bool failUpdate(unsigned char address);

    BusCaptureSettings captureSettings() const;
    void clearFirmware();

    MutexObject mLock;
    OvenConfiguration& mConfiguration;
    int ioSystemLoaded;
    BusDeviceSetup moBus[mciBusLineCount];
    TransClassLocal motcLocal;
    TransClassPower motcPower;
    BaseAutomaticControl moBaseAutoCU;
    VacuumControlUnitAdapter mVacuumControlUnit;
    std::vector<std::unique_ptr<TransClassLift>> mLifts;
    std::vector<std::unique_ptr<TransClassVacuum>> mVacuums;
    std::vector<std::unique_ptr<TransClassTemperature>> mTemperatures;
    std::vector<std::unique_ptr<TransClassPress>> mPresses;
    std::unique_ptr<LiftVacuumPartnerAdapter> mpLiftVacuumPartner;
    std::unique_ptr<VacuumLiftPartnerAdapter> mpVacuumLiftPartner;
    CppCallbackWithoutBoost* coreCallback;
    RequestMap mLocalMap;
    RequestMap mLiftMap;
    RequestMap mPressMap;
    RequestMap mVacuumMap;
    std::vector<Ozri2017Devices*> moduleList;
    std::map<unsigned char, std::string> mPendingUpdates;
    bool updatePending;
    std::map<unsigned char, std::string> mFirmwareFiles;
    std::map<unsigned char, FirmwareDescriptor> mFirmwareDescriptors;
    // Update passes over the life of this object.
    unsigned muModUpdateCount;
    unsigned muCaptureCount;

    static Ozri2017BusinessLogicTranslation* mpStaticMySelf;
    static const QRegularExpression mqreFWFile;
    static std::atomic<int> miMainProcTerminated;
};
