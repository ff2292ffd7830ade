/*
 * Keeps the process-wide termination request in one lock-free atomic flag that a signal handler
 * sets and tool runs poll.
 */
#include "platform/TerminationRequest.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the request is set from a signal handler");
} // namespace

void TerminationRequest::set()
{
    requested.store(true);
}

bool TerminationRequest::isSet()
{
    return requested.load();
}

} // namespace platform
