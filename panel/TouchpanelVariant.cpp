#include "panel/TouchpanelVariant.h"

// The production panel: no options of its own, the fixed paths as they are.

std::string TouchpanelVariant::usageAppendix()
{
    return std::string();
}

bool TouchpanelVariant::prepare(int /*argc*/, const char* const* /*argv*/)
{
    return true;
}

void TouchpanelVariant::complete(PanelStartupSettings& /*settings*/) {}
