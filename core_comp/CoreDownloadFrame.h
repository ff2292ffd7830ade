#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CProgramPhase.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace OZR_BRX2 {

// The program download request (command 7) as the panel sends it: the fast
// cool-down and night-burn flags, the task data as key and value texts each
// ended by a zero byte (at most 255 bytes), the phase count and the 15-byte
// phase records.
class CoreDownloadFrame
{
public:
    CoreDownloadFrame() = delete;

    using TaskData = std::vector<std::pair<std::string, std::string>>;

    // No frame when the task data or the phases do not fit their fields.
    static std::optional<ByteVector> build(const std::vector<CProgramPhase>& phases, const TaskData& taskData,
                                           bool fastCoolDown, bool nightBurn);
};

} // namespace OZR_BRX2
