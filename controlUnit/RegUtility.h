#pragma once

#include "controlUnit/PowerTable.h"
#include "controlUnit/RegulatorEntry.h"

#include <QString>

#include <cstdint>
#include <vector>

class AutoGenIf_CUController;
class IThreadMutex;

// The temperature regulators of the control unit: the PID parameter sets of
// the control-unit file in one list per phase type, the global power table,
// and the active regulator that computes one PID step per control cycle.
// Swapping the active regulator carries its state over so that the heater
// power does not jump. The running state and the pending error are read and
// written under the shared lock; lists and tables are built once, by
// parseConfiguration, and only read afterwards.
class RegUtility
{
public:
    static constexpr int mciConfigurationError = 61;

    // The lock is shared with the owner and not owned.
    explicit RegUtility(IThreadMutex& mutex);

    RegUtility(const RegUtility&) = delete;
    RegUtility& operator=(const RegUtility&) = delete;

    void setDebugFlags(int developmentLevel, bool pidDebug);

    // Fills tables, lists and the default and active regulator from the
    // control-unit group; every fault is reported and raises error 61.
    void parseConfiguration(const AutoGenIf_CUController& cu);

    // One step of the active regulator; set point and actual value in tenths
    // of a degree. Answers the heater power in percent (0 to 100).
    int computePid(std::int32_t setPoint, std::int32_t actual);

    // Makes the entry the active regulator for the phase type.
    void installRegulator(int phaseType, const RegulatorEntry& entry);
    // The default regulator becomes the active one, with its zero state.
    void installDefaultRegulator();
    void setActivePhaseType(int phaseType);

    RegulatorEntry getActiveRegulator() const;
    const RegulatorEntry& getDefaultRegulator() const { return defaultRegulator; }
    const std::vector<RegulatorEntry>& getStandbyList() const { return standbyList; }
    const std::vector<RegulatorEntry>& getGradientList() const { return gradientList; }
    const std::vector<RegulatorEntry>& getHoldList() const { return holdList; }

    const PowerTable& getPowerTable() const { return powerTable; }
    const std::vector<double>& getGradientRatio() const { return gradientRatio; }
    std::uint32_t getGradientRatioLastIndex() const { return gradientRatioLastIndex; }
    bool isOriginalGradientUsed() const { return useOriginalGradient; }
    int getFactoryOffsetMod() const { return factoryOffsetMod; }
    int getLimiterTime() const { return limiterTime; }

    // Stores the error only while none is pending.
    void setControlUnitError(int error);
    // Replaces a pending error.
    void replaceControlUnitError(int error);
    // Hands out the pending error and clears it.
    int takeControlUnitError();

private:
    void readPowerTable(const QString& text, bool strict, PowerTable& table);
    void reportPowerTable(const PowerTable& table);
    void readGradientRatio(const QString& text);
    void readGlobalSettings(const AutoGenIf_CUController& cu);
    RegulatorEntry buildEntry(const AutoGenIf_CUController& cu, int entry);
    bool checkEntry(const RegulatorRecord& record);
    void addToLists(const RegulatorEntry& entry);
    void reportMissingLists();
    void printLists() const;
    static void printList(const char* title, const std::vector<RegulatorEntry>& list);
    void printStep(double ePrev, int percent) const;
    double convertErrorSum(const RegulatorRecord& next) const;
    bool isDebugging() const;
    void reportConfigurationFault(unsigned fatalLine);

    IThreadMutex& mutex;
    int controlUnitError = 0;
    int developmentLevel = 0;
    bool pidDebug = false;

    PowerTable powerTable;
    std::vector<double> gradientRatio;
    std::uint32_t gradientRatioLastIndex = 0;
    bool useOriginalGradient = false;
    int factoryOffsetMod = 0;
    int limiterTime = 0;

    RegulatorEntry activeRegulator;
    RegulatorEntry defaultRegulator;
    std::vector<RegulatorEntry> standbyList;
    std::vector<RegulatorEntry> gradientList;
    std::vector<RegulatorEntry> holdList;
};
