/*
 * Builds the program download request from the phases and the task data. The flags, the task data
 * length, the task data text, the phase count and the phase records are written in that order.
 */
#include "core_comp/CoreDownloadFrame.h"

#include "core_comp/CoreFrameBuilder.h"

#include <limits>
#include <string>

namespace OZR_BRX2 {

namespace {

// Each length and count field is one byte, so 255 is the most a field can hold.
const std::size_t kLargestField = std::numeric_limits<std::uint8_t>::max();

// Joins the pairs as key and value, each followed by a zero byte. For example, {"a","bc"} gives
// "a\0bc\0", which is 5 bytes.
std::string taskDataText(const CoreDownloadFrame::TaskData& taskData)
{
    std::string text;
    for (const auto& entry : taskData) {
        text += entry.first;
        text += '\0';
        text += entry.second;
        text += '\0';
    }
    return text;
}

} // namespace

std::optional<ByteVector> CoreDownloadFrame::build(const std::vector<CProgramPhase>& phases,
                                                   const TaskData& taskData, bool fastCoolDown, bool nightBurn)
{
    const std::string text = taskDataText(taskData);
    if (text.size() > kLargestField || phases.size() > kLargestField)
        return std::nullopt;
    CoreFrameBuilder builder(D_COMU_CMD_INIT_BURN);
    builder.u8(fastCoolDown ? 1 : 0).u8(nightBurn ? 1 : 0);
    builder.u8(static_cast<std::uint8_t>(text.size())).bytes(text.data(), text.size());
    builder.u8(static_cast<std::uint8_t>(phases.size()));
    for (const CProgramPhase& phase : phases)
        phase.appendDownloadRecord(builder);
    ByteVector frame = builder.frame();
    // An empty result from CoreFrameBuilder::frame() is passed on as no frame.
    if (frame.empty())
        return std::nullopt;
    return frame;
}

} // namespace OZR_BRX2
