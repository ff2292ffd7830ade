#pragma once

#include <QString>
#include <QStringList>

namespace sim {

// The board's sysfs and flag files below the simulation root: LEDs, the
// security relay and module reset lines, fan PWM outputs and fault flags,
// the LM35 ADC inputs, the power-check flag, a stand-in for the stty tool
// that records its arguments and exits with a chosen status, and module
// firmware files in the board's firmware folder.
class SimBoardFiles
{
public:
    // ADC counts per degree and the offset of the simulated LM35 inputs.
    static const int mciAdcPerDegree = 20;
    static const int mciAdcOffsetDegrees = -5;

    // Writes the tree: every output off, no fan faults, no power-check
    // fault, chassis sensors at 25 degrees, stty exiting with 0.
    explicit SimBoardFiles(const QString& root);

    bool isRelayOn() const;
    bool isModuleResetActive() const;
    bool isLedOn(int led) const;
    // The duty cycle written to a fan output, -1 when unreadable.
    int getFanDutyCycle(int fan) const;

    void setPowerCheckFault(bool fault);
    void setFanFault(int fan, bool fault);
    void setChassisTemperature(int sensor, int celsius);

    // A module firmware file in the board's firmware folder, as the board's
    // software brings it along; a file already there is kept.
    bool addFirmwareFile(const char* fileName) const;

    void setSttyExitCode(int code);
    // The arguments of each stty call.
    QList<QStringList> getSttyCalls() const;

private:
    QString mapped(const char* path) const;
    bool writeText(const QString& path, const QByteArray& text) const;
    QByteArray readText(const char* path) const;
    bool readFlag(const char* path) const;
    void writeFlag(const char* path, bool on) const;

    QString mRoot;
};

} // namespace sim
