/*
 * Dispatches each request frame to its handler by the command code in the frame header. The
 * constructor copies every group's entry list into a table indexed by code, so each command costs
 * one lookup. Codes are registered in group order, and a later group's row replaces an earlier one
 * with the same code.
 */
#include "core_comp/CoreCommandHandlers.h"

#include "DevelopmentLog/ConsolePrintOut.h"

namespace OZR_BRX2 {

CoreCommandHandlers::CoreCommandHandlers(const CoreHandlerParts& parts)
    : mOperating(parts)
    , mSetters(parts)
    , mDownload(parts)
    , mFiles(parts)
{
    addGroup(mOperating);
    addGroup(mSetters);
    addGroup(mDownload);
    addGroup(mFiles);
}

template <typename Group> void CoreCommandHandlers::addGroup(Group& group)
{
    for (std::size_t i = 0; i < Group::mcEntryCount; ++i) {
        const typename Group::Entry& entry = Group::mcEntries[i];
        // The lambda holds a reference to the group, which is a member of this object and lives as
        // long as the table. The handler is copied out of the entry row.
        mHandlers[entry.code] = [&group, handler = entry.handler](ICoreCommandContext& core, const ByteVector& frame) {
            (group.*handler)(core, frame);
        };
    }
}

void CoreCommandHandlers::handleCommand(ICoreCommandContext& core, const ByteVector& frame)
{
    // An empty frame is mapped to kCoreCommandCount, so it fails the range test below just like an
    // unknown code.
    const std::uint8_t code = frame.empty() ? kCoreCommandCount : frame[kFrameCodeOffset];
    // A code inside the range but never registered leaves an empty std::function, and it is
    // refused here in the same way.
    if (code >= kCoreCommandCount || !mHandlers[code]) {
        ConsolePrintOut::printWarning("//No handler for command %u\n", static_cast<unsigned>(code));
        return;
    }
    mHandlers[code](core, frame);
}

} // namespace OZR_BRX2
