/*
 * Lays out and drives the simulated board's device files below a root folder. Each board path is
 * prefixed with the root, written as a small text file whose parent folders are created on demand,
 * and read back trimmed. The constructor writes the starting state; tests then set inputs such as
 * faults and temperatures and read the outputs the board wrote. A generated shell script stands in
 * for stty and logs its arguments to a file under the root.
 */
#include "sim/SimBoardFiles.h"

#include "module_if/Translation/A5_GPIO_Control.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sim {

namespace {
const char* const mcszStty = "/bin/stty";
// Log of the stty calls below the root, one line per call with each argument followed by a tab.
const char* const mcszSttyCalls = "/sim/stty.calls";
const int mciStartCelsius = 25;
// The board's firmware folder with its default console-log folder.
const char* const mcszFirmwareFolder = "/data/firmware/";
// An Intel HEX image of one data record and the end record.
const char* const mcszFirmwareImage = ":0400000001020304F2\n:00000001FF\n";

// The text as one single-quoted shell word.
QByteArray shellQuoted(const QString& text)
{
    // Example: a'b becomes 'a'\''b', which the shell reads back as a'b.
    QByteArray quoted = text.toLocal8Bit();
    quoted.replace('\'', "'\\''");
    return '\'' + quoted + '\'';
}
} // namespace

SimBoardFiles::SimBoardFiles(const QString& root)
    : mRoot(root)
{
    writeFlag(A5_GPIO_Control::mcszLedSecurityRelay, false);
    writeFlag(A5_GPIO_Control::mcszLedModuleReset, false);
    for (const char* led : A5_GPIO_Control::mcszOMBLedOutput)
        writeFlag(led, false);
    for (const char* dutyCycle : A5_GPIO_Control::mcszLedFanSpeed)
        writeFlag(dutyCycle, false);
    for (int fan = 0; fan < 3; ++fan)
        setFanFault(fan, false);
    for (int sensor = 0; sensor < 3; ++sensor)
        setChassisTemperature(sensor, mciStartCelsius);
    setPowerCheckFault(false);
    setSttyExitCode(0);
}

QString SimBoardFiles::mapped(const char* path) const
{
    // Board paths are absolute, so plain concatenation nests them below the root: root /tmp/sim
    // and /bin/stty give /tmp/sim/bin/stty.
    return mRoot + QString::fromLatin1(path);
}

bool SimBoardFiles::writeText(const QString& path, const QByteArray& text) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

QByteArray SimBoardFiles::readText(const char* path) const
{
    QFile file(mapped(path));
    // Trimming drops surrounding whitespace and newlines, so a file the board wrote with a newline
    // still compares equal; a missing or unreadable file reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

bool SimBoardFiles::readFlag(const char* path) const
{
    return readText(path) == A5_GPIO_Control::gcszOne;
}

void SimBoardFiles::writeFlag(const char* path, bool on) const
{
    writeText(mapped(path), on ? A5_GPIO_Control::gcszOne : A5_GPIO_Control::gcszZero);
}

bool SimBoardFiles::addFirmwareFile(const char* fileName) const
{
    const QString path = mapped(mcszFirmwareFolder) + QString::fromLatin1(fileName);
    // An existing file is left untouched, so an image a test put there is not overwritten.
    return QFileInfo::exists(path) || writeText(path, mcszFirmwareImage);
}

bool SimBoardFiles::isRelayOn() const
{
    return readFlag(A5_GPIO_Control::mcszLedSecurityRelay);
}

bool SimBoardFiles::isModuleResetActive() const
{
    return readFlag(A5_GPIO_Control::mcszLedModuleReset);
}

bool SimBoardFiles::isLedOn(int led) const
{
    return readFlag(A5_GPIO_Control::mcszOMBLedOutput[led]);
}

int SimBoardFiles::getFanDutyCycle(int fan) const
{
    bool valid = false;
    // An empty or non-numeric file makes toInt fail, which gives -1.
    const int dutyCycle = readText(A5_GPIO_Control::mcszLedFanSpeed[fan]).toInt(&valid);
    return valid ? dutyCycle : -1;
}

void SimBoardFiles::setPowerCheckFault(bool fault)
{
    writeFlag(A5_GPIO_Control::mcszPowerCheck, fault);
}

void SimBoardFiles::setFanFault(int fan, bool fault)
{
    writeFlag(A5_GPIO_Control::mcszFanFault[fan], fault);
}

void SimBoardFiles::setChassisTemperature(int sensor, int celsius)
{
    // Example: 25 degrees gives (25 - (-5)) * 20 = 600 counts.
    const int raw = (celsius - mciAdcOffsetDegrees) * mciAdcPerDegree;
    writeText(mapped(A5_GPIO_Control::mcszChassisTemperature[sensor]), QByteArray::number(raw) + '\n');
}

void SimBoardFiles::setSttyExitCode(int code)
{
    const QString path = mapped(mcszStty);
    const QByteArray script =
        "#!/bin/sh\n{ for argument in \"$@\"; do printf '%s\\t' \"$argument\"; done; echo; } >> " +
        shellQuoted(mapped(mcszSttyCalls)) + "\nexit " + QByteArray::number(code) + '\n';
    writeText(path, script);
    // Owner rights with execute, so the board can run the script as its stty.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The script appends to the log with >>, which needs the log's folder to exist before the
    // first call.
    QDir().mkpath(QFileInfo(mapped(mcszSttyCalls)).absolutePath());
}

QList<QStringList> SimBoardFiles::getSttyCalls() const
{
    QList<QStringList> calls;
    for (const QString& line : QString::fromLocal8Bit(readText(mcszSttyCalls)).split(QLatin1Char('\n'))) {
        if (!line.isEmpty())
            calls.append(line.split(QLatin1Char('\t'), Qt::SkipEmptyParts));
    }
    return calls;
}

} // namespace sim
