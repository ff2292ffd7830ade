#pragma once

#include "core_comp/CoreDownloadHandlers.h"
#include "core_comp/CoreFileHandlers.h"
#include "core_comp/CoreHandlerParts.h"
#include "core_comp/CoreOperatingHandlers.h"
#include "core_comp/CoreProtocol.h"
#include "core_comp/CoreSetterHandlers.h"
#include "core_comp/ICoreCommandHandlers.h"

#include <array>
#include <functional>

namespace OZR_BRX2 {

// The oven board's command handlers, grouped by what they do; the entry
// lists of the groups map each command code to its handler.
class CoreCommandHandlers : public ICoreCommandHandlers
{
public:
    explicit CoreCommandHandlers(const CoreHandlerParts& parts);

    void handleCommand(ICoreCommandContext& core, const ByteVector& frame) override;

private:
    using Handler = std::function<void(ICoreCommandContext&, const ByteVector&)>;

    template <typename Group> void addGroup(Group& group);

    CoreOperatingHandlers mOperating;
    CoreSetterHandlers mSetters;
    CoreDownloadHandlers mDownload;
    CoreFileHandlers mFiles;
    std::array<Handler, kCoreCommandCount> mHandlers;
};

} // namespace OZR_BRX2
