#pragma once

#include <QString>

#include <optional>
#include <string>

namespace sim {

// What of the simulated oven outlives its process: the muffle, the lagging
// second sensor and the lift, with the wall-clock time they were read at.
struct SimOvenState
{
    double muffleCelsius = 0.0;
    double wallSensorCelsius = 0.0;
    double stampSeconds = 0.0; // wall-clock seconds since the epoch
    int liftPosition = -1;     // tenths of a millimetre; -1 without a lift
};

// The small text file below the simulation root that keeps the oven's state
// across restarts, one "key=value" line per value. Saves are atomic (a
// synced temporary file renamed over the target), so a process killed while
// saving leaves the previous state.
class SimStateFile
{
public:
    // Relative to the simulation root.
    static const char* const mcszRelativePath;

    explicit SimStateFile(const QString& root);

    bool save(const SimOvenState& state) const;
    // Empty, with the reason in problem, for a missing or damaged file.
    std::optional<SimOvenState> load(std::string* problem) const;

    const QString& getPath() const { return mPath; }

    static QByteArray format(const SimOvenState& state);
    static std::optional<SimOvenState> parse(const QByteArray& text);

private:
    QString mPath;
};

} // namespace sim
