/*
 * Gives the process-wide access point to the oven facade: the pointer that setInstance installed,
 * or a fallback object while none is installed. The fallback answers as for a missing oven:
 * shutdown state, error -1, zero positions and forces, request flags of 255 and commands that do
 * nothing and return 0.
 */
#include "panel/oven/KxOvenStateSource.h"

#include "panel/CoreLinkTiming.h"

namespace {

// Stands in while no facade is installed: every oven is missing.
class MissingOvens : public KxOvenStateSource
{
public:
    int getOvenMainState(int) override { return 5; }
    int getOvenLastError(int) override { return -1; }
    void publishOvenType(int) override {}
    void emitConnectedOvenChaged() override {}
    // Four empty maps, so a caller can index the result by any oven from 0 to 3 even with no
    // facade.
    QVector<QVariantMap> getRunningPrograms() override { return QVector<QVariantMap>(4); }

    int getOvenLiftPos(int) override { return 0; }
    int getAverageCompression(int) override { return 0; }
    int ovenLiftDown(int) override { return 0; }
    int ovenLiftStop(int) override { return 0; }
    int stopHeating(int) override { return 0; }
    void setRunningProgram(int, const QVariantMap&) override {}
    // Even without a facade the heat state gets a usable pace, the value of a default-built
    // CoreLinkTiming.
    int heatStopIntervalMs() override { return CoreLinkTiming().heatStopIntervalMs; }

    int getOvenVacuumStart(int) override { return mciNotConnected; }
    int getOvenFloodingStart(int) override { return mciNotConnected; }
    int getOvenFastCoolDownStart(int) override { return mciNotConnected; }
    int getOvenFastCoolDownStop(int) override { return mciNotConnected; }
    int startVacuum(int) override { return 0; }
    int startFlooding(int) override { return 0; }
    int startFastCoolDown(int) override { return 0; }
    int stopFastCoolDown(int) override { return 0; }
    int getOvenCurrentPhaseNumber(int) override { return 0; }
    int getOvenElapsedSectionTime(int) override { return 0; }
    int getOvenStartTempReached(int) override { return mciNotConnected; }
    int setProgWaitTime(int, int) override { return 0; }

private:
    // What a status flag reads for an oven that is not connected.
    static constexpr int mciNotConnected = 255;
};

MissingOvens s_missingOvens;
// Not owned: setInstance only stores the pointer, so the caller must keep the object alive or
// uninstall it before destroying it.
KxOvenStateSource* s_instance = nullptr;

} // namespace

KxOvenStateSource::~KxOvenStateSource() = default;

KxOvenStateSource& KxOvenStateSource::instance()
{
    // Falls back to the missing-ovens object on every call while no instance is set, so callers
    // never receive a null reference.
    if (s_instance)
        return *s_instance;
    return s_missingOvens;
}

void KxOvenStateSource::setInstance(KxOvenStateSource* source)
{
    s_instance = source;
}
