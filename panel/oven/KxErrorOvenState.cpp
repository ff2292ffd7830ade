/*
 * Records an oven's error in the panel registry on entry and on each registry action, at most once
 * per two-second window per oven. On entry it also sends the interface box messages 3 and 6.
 */
#include "panel/oven/KxErrorOvenState.h"

#include "panel/oven/KxErrorManager.h"
#include "panel/oven/KxOvenStateSource.h"
#include "platform/Clock.h"

namespace {
const std::uint64_t mciRegistryIntervalMs = 2000;
} // namespace

std::array<std::uint64_t, 4> KxErrorOvenState::s_markMs{};
std::array<bool, 4> KxErrorOvenState::s_markValid{};

KxErrorOvenState::KxErrorOvenState(KxOvenStatemachine* machine)
    : KxAbstractOvenState(machine, KxOvenStateKind::Error)
{}

void KxErrorOvenState::perform(KxOvenAction action)
{
    if (action == KxOvenAction::ErrorRegistry)
        updateErrorRegistry();
    else
        KxAbstractOvenState::perform(action);
}

void KxErrorOvenState::enterAction()
{
    updateErrorRegistry();
    sendBoxMessage(3);
    sendBoxMessage(6);
}

void KxErrorOvenState::updateErrorRegistry()
{
    const int oven = ovenIndex();
    const std::uint64_t now = platform::Clock::instance().nowMs();
    // The marks are shared by all error states, so a re-entry soon after an update skips the
    // registry: a mark at 10000 ms blocks through 12000 and lets 12001 through.
    if (s_markValid[oven] && now - s_markMs[oven] <= mciRegistryIntervalMs)
        return;
    s_markMs[oven] = now;
    s_markValid[oven] = true;

    KxErrorManager* registry = KxErrorManager::instance();
    // An oven code already held blocks a new one, but a panel code of 1000 or more is overwritten
    // by a non-zero last error.
    if (registry->hasOvenError(oven))
        return;
    const int code = source().getOvenLastError(oven);
    if (code != 0)
        registry->setError(oven, code);
}
