#include "sim/SimStateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>

#include <cmath>

namespace sim {

namespace {
const char* const mcszMuffle = "muffle";
const char* const mcszWallSensor = "sensor2";
const char* const mcszStamp = "stamp";
const char* const mcszLift = "lift";
// Temperatures outside this band are no reading of the muffle.
const double mcdLowestCelsius = -100.0;
const double mcdHighestCelsius = 3000.0;

bool isTemperature(double celsius)
{
    return std::isfinite(celsius) && celsius >= mcdLowestCelsius && celsius <= mcdHighestCelsius;
}

// The "key=value" lines of the text; empty for a line of another form or a
// key given twice.
std::optional<QMap<QByteArray, QByteArray>> splitLines(const QByteArray& text)
{
    QMap<QByteArray, QByteArray> values;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        const int separator = line.indexOf('=');
        if (separator <= 0 || values.contains(line.left(separator)))
            return std::nullopt;
        values.insert(line.left(separator), line.mid(separator + 1));
    }
    return values;
}

std::optional<double> number(const QMap<QByteArray, QByteArray>& values, const char* key)
{
    bool ok = false;
    const double value = values.value(key).toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}
} // namespace

const char* const SimStateFile::mcszRelativePath = "simulation/oven.state";

SimStateFile::SimStateFile(const QString& root)
    : mPath(QDir(root).filePath(QString::fromLatin1(mcszRelativePath)))
{}

QByteArray SimStateFile::format(const SimOvenState& state)
{
    QByteArray text;
    text += QByteArray(mcszMuffle) + '=' + QByteArray::number(state.muffleCelsius, 'f', 3) + '\n';
    text += QByteArray(mcszWallSensor) + '=' + QByteArray::number(state.wallSensorCelsius, 'f', 3) + '\n';
    text += QByteArray(mcszStamp) + '=' + QByteArray::number(state.stampSeconds, 'f', 3) + '\n';
    if (state.liftPosition >= 0)
        text += QByteArray(mcszLift) + '=' + QByteArray::number(state.liftPosition) + '\n';
    return text;
}

std::optional<SimOvenState> SimStateFile::parse(const QByteArray& text)
{
    const std::optional<QMap<QByteArray, QByteArray>> values = splitLines(text);
    if (!values)
        return std::nullopt;
    const std::optional<double> muffle = number(*values, mcszMuffle);
    const std::optional<double> wallSensor = number(*values, mcszWallSensor);
    const std::optional<double> stamp = number(*values, mcszStamp);
    if (!muffle || !wallSensor || !stamp || !isTemperature(*muffle) || !isTemperature(*wallSensor) || *stamp < 0.0)
        return std::nullopt;
    SimOvenState state;
    state.muffleCelsius = *muffle;
    state.wallSensorCelsius = *wallSensor;
    state.stampSeconds = *stamp;
    if (values->contains(mcszLift)) {
        bool ok = false;
        state.liftPosition = values->value(mcszLift).toInt(&ok);
        if (!ok || state.liftPosition < 0)
            return std::nullopt;
    }
    return state;
}

bool SimStateFile::save(const SimOvenState& state) const
{
    if (!QDir().mkpath(QFileInfo(mPath).path()))
        return false;
    // QSaveFile writes a temporary file, syncs it and renames it over the
    // target. The file library's save is not used here: it reports saves
    // that take long on the platform clock, and the simulation's clock runs
    // fast, so every save would be reported.
    QSaveFile file(mPath);
    const QByteArray text = format(state);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

std::optional<SimOvenState> SimStateFile::load(std::string* problem) const
{
    if (!QFileInfo::exists(mPath)) {
        if (problem)
            *problem = "no state file";
        return std::nullopt;
    }
    QFile file(mPath);
    const std::optional<SimOvenState> state = file.open(QIODevice::ReadOnly) ? parse(file.readAll()) : std::nullopt;
    if (!state && problem)
        *problem = "damaged state file";
    return state;
}

} // namespace sim
