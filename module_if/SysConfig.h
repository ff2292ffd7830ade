#pragma once

#include "module_if/OvenConfiguration/ConfigSlot.h"
#include "core_comp/SysConfigRecord.h"

#include <QString>

#include <cstdint>
#include <initializer_list>

class OvenConfiguration;

namespace OZR_BRX2 {

// The oven's configuration as the panel sees it: the system-configuration
// record, kept equal to the configuration keys it mirrors. Constructing it
// loads the configuration files in the order factory, user, control unit,
// run time, extended run time, revision; a file it needs that cannot be read
// ends the process with exit status 1.
//
// Every counter and setter changes the record and its key together and saves
// the key's file before it returns. Counters are changed with atomic
// additions, so that the monitor, command and control-loop threads lose no
// increment; key changes and saves are serialised by the store's lock.
class SysConfig
{
public:
    // Created (and loaded) on first use, right after the configuration files
    // have been prepared; never destroyed.
    static SysConfig* getSingleton();

    // Loads the configuration through the store.
    explicit SysConfig(OvenConfiguration* store);

    SysConfig(const SysConfig&) = delete;
    SysConfig& operator=(const SysConfig&) = delete;

    SysConfigRecord* getRecord() { return &mRecord; }
    OvenConfiguration* getOvenConfiguration() { return mpConfig; }

    // Minute counters, once a minute; a burning minute is an operating
    // minute as well.
    void incOperatingMinutes();
    void incBurningMinutes();

    // Program counters, one per program of the kind.
    void incNumberPrograms();
    void incProgramsVac();
    void incProgramsPress();
    void incProgramsSinter();
    void incProgramsSinterSpeed();
    void incProgramsCleanFiring();
    void incProgramsTempJustage();

    // Service dates ("dd.mm.yyyy"). Texts are cut to 31 bytes; at most 31
    // bytes of the argument are read, so a full 32-byte field without a
    // terminating zero is taken as well.
    void setDateCleanFiring(const char* text);
    void setDateTempJustage(const char* text);
    void setDateVacJustage(const char* text);
    void setDateFirstRun(const char* text);

    // Factory values; the module values go to the first vacuum or
    // temperature module of the factory file, when it lists one.
    void setSerialNumber(const char* text);
    void setVacuumCalibration(int value);
    void setTemperatureOffset(int value);
    void setEvacTime(int value);

    // The operator's settings.
    void setName(const char* text);
    void setLiftSpeed(int value);
    void setStandbyTemperature(int value);
    void setEcoStandbyTemperature(int value);
    void setMinStandbyTemperature(int value);
    void setMaxStandbyTemperature(int value);
    void setSound(int value);
    void setUserOffset(int value);
    void setPosition(int value);
    void setCleaningEnabled(int value);

    void resetCleanMinutes();
    // Makes the cleaning firing due at once.
    void forceCleanFiringDue();
    // A new muffle: its minutes start at 0 with the default warning limit.
    void resetMuffleMinutes();
    // Raise a warning limit by the minutes when they are above 0.
    void addOperatingWarning(int minutes);
    void addBurningWarning(int minutes);
    void resetNumberPrograms();
    void toggleActiveStandby();

    // Sintering furnaces (oven types 2 and 5) keep standby temperatures of
    // at most 200 and eco and minimum temperatures of at most 100 degrees.
    // False, and nothing changed, for every other oven type.
    bool clampStandbyTemperatures();

    // Takes the name of a module that the device layer did not find from
    // the module list file into missing_module.
    void getModuleList();

    // The current time into Op/Run/TS; the caller saves.
    void stampTime();

    static int logChange(const char* group, const char* key, int value);
    static int logChangeText(const char* group, const char* key, const char* text);

    static SysConfig* mpSingleton;

private:
    using Save = bool (OvenConfiguration::*)();
    using Field = SysConfigRecordField;

    // A counter field and the key that mirrors it.
    struct CounterKey
    {
        ConfigValue<int>* key;
        Field field;
    };

    // 0 when loaded, else the number of the fatal report.
    unsigned load();
    void loadFactoryValues();
    void loadUserValues();
    void loadRunTimeValues();
    void loadExtRunTimeValues();
    [[noreturn]] static void fail(unsigned number);

    void incrementCounter(Field field, ConfigValue<int>& key, Save save);
    // Keys := their fields, time stamp, save.
    void saveCounters(std::initializer_list<CounterKey> counters, Save save);
    void setText(char (&field)[SysConfigRecord::kTextSize], ConfigValue<QString>& key, const char* text, Save save);
    void setUserValue(Field field, ConfigValue<int>& key, int value);
    template <typename List>
    void setModuleValue(Field field, const ConfigValue<int>& count, List& list, int index, int value);

    static QString missingModuleName(const QString& device);

    // Which entries of the factory module lists the record mirrors.
    const int mVacuumModuleIndex = 0;
    const int mTemperatureModuleIndex = 0;
    OvenConfiguration* mpConfig;
    SysConfigRecord mRecord;
};

} // namespace OZR_BRX2
