#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CProgramPhase.h"
#include "core_comp/CoreHandlerParts.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace OZR_BRX2 {

class ICoreCommandContext;
struct CoreProgramDownload;

// The program download and the panel's clock: the firing program that the
// panel compiled is kept for the next start (or replaces the running one),
// and the board's clock follows the panel's.
class CoreDownloadHandlers
{
public:
    using Handler = void (CoreDownloadHandlers::*)(ICoreCommandContext& core, const ByteVector& frame);
    struct Entry
    {
        std::uint8_t code;
        Handler handler;
    };
    static const Entry mcEntries[];
    static const std::size_t mcEntryCount;

    explicit CoreDownloadHandlers(const CoreHandlerParts& parts);

    void Sig_InitBurn(ICoreCommandContext& core, const ByteVector& frame);
    void Sig_SetTime(ICoreCommandContext& core, const ByteVector& frame);

private:
    // How often phase types occurred so far in one download.
    struct TypeCounters
    {
        int compressions = 0;
        int heatings = 0;
        int plateaus = 0;
        int coolDownHolds = 0;
    };

    // False when the task data run beyond the frame.
    static bool readTaskData(const ByteVector& frame, CoreProgramDownload& download);
    // False when a phase is missing or invalid; the phases before it stay.
    bool readPhases(const ByteVector& frame, std::size_t offset, std::size_t count,
                    CoreProgramDownload& download) const;
    static void renumberOvenPhase(CProgramPhase& phase, TypeCounters& counters);
    static void renumberSinteringPhase(CProgramPhase& phase, TypeCounters& counters);
    bool isValid(const CProgramPhase& phase) const;
    static void logPhase(std::size_t index, const CProgramPhase& phase);
    void restartRunningProgram(ICoreCommandContext& core);
    bool isSinteringFurnace() const;

    CoreHandlerParts mParts;
};

} // namespace OZR_BRX2
