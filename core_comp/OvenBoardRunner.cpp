/*
 * Wraps a CProgram as the runner and binds the connection hook to it through a raw pointer, which
 * stays valid only while the runner lives.
 */
#include "core_comp/OvenBoardRunner.h"

namespace OZR_BRX2 {

OvenBoardRunner OvenBoardRunner::makeProgram(const CProgram::Parts& parts)
{
    auto program = std::make_unique<CProgram>(parts);
    CProgram* const events = program.get();
    return OvenBoardRunner{std::move(program), [events](bool connected) { events->recordConnectionEvent(connected); }};
}

} // namespace OZR_BRX2
