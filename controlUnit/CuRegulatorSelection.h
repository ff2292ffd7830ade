#pragma once

#include "controlUnit/RegulatorRecord.h"

#include <cstdint>
#include <vector>

class IThreadMutex;
class RegUtility;
class TransClassTemperature;
struct RegulatorEntry;

// Keeps or swaps the active regulator of the control unit when a phase is
// announced, and holds the set points the regulation follows. Temperatures
// are taken off the user and factory offsets of the first temperature
// module before they are compared with the regulators' ranges.
class CuRegulatorSelection
{
public:
    // The set points as last announced, tenths of a degree.
    struct SetPoints
    {
        std::int32_t setPoint = 0;
        std::int32_t smoothedSetPoint = 0;
        std::int32_t rawSetPoint = 0;
    };

    // Regulators and lock are shared with the owner and not owned.
    CuRegulatorSelection(RegUtility& regulators, IThreadMutex& mutex);

    CuRegulatorSelection(const CuRegulatorSelection&) = delete;
    CuRegulatorSelection& operator=(const CuRegulatorSelection&) = delete;

    // The module whose offsets are taken off; none leaves values unchanged.
    void setTemperatureModule(TransClassTemperature* module);

    // Set points in tenths, begin and end in whole degrees, seconds only
    // logged (-1 for none). False when no regulator fits or the type is
    // unknown; the set points are taken in every case.
    bool setRegulator(int phaseType, int setPoint, int smoothedSetPoint, int rawSetPoint, int beginDegrees,
                      int endDegrees, int seconds);
    // The smoothing of the first hold regulator whose range holds the
    // temperature (whole degrees); all zero without one.
    RegulatorRecord::Smoothing findSmoothing(int degrees);

    SetPoints getSetPoints() const;

    static const char* getPhaseName(int phaseType);

private:
    struct Span
    {
        int rawDegrees;
        int begin;
        int current;
        int end;
    };

    bool selectForType(int phaseType, int rawSetPoint, int beginDegrees, int endDegrees);
    bool findRegulator(int phaseType, int rawSetPoint, int beginDegrees, int endDegrees,
                       const std::vector<RegulatorEntry>& list);
    static bool fitsType(const RegulatorRecord& record, int phaseType);
    const std::vector<RegulatorEntry>& listOf(int phaseType) const;
    void keepRegulator(int phaseType, const RegulatorRecord& active, int current, int rawDegrees);
    void reportSwap(int phaseType, const RegulatorRecord& next, bool overall, const Span& span);
    int strip(int degrees);
    static void reportFatal(unsigned line);

    RegUtility& mRegulators;
    IThreadMutex& mMutex;
    TransClassTemperature* mpModule = nullptr;
    SetPoints mSetPoints;
};
