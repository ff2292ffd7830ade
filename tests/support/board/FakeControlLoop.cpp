/*
 * Each control-loop request becomes one line in the shared call log: its name followed by its
 * arguments, separated by spaces.
 */
#include "tests/support/board/FakeControlLoop.h"

#include <string>

namespace coretest {

FakeControlLoop::FakeControlLoop(FakeCoreParts::CallLog& log)
    : mLog(log)
{}

void FakeControlLoop::setUserCompensation(int tenths)
{
    mLog.add("controlLoop.setUserCompensation " + std::to_string(tenths));
}

void FakeControlLoop::setFactoryCompensation(int tenths)
{
    mLog.add("controlLoop.setFactoryCompensation " + std::to_string(tenths));
}

void FakeControlLoop::selectRegulator(int phaseKind, int tenths, int degrees)
{
    // selectRegulator 2, 15, 900 is logged as "controlLoop.selectRegulator 2 15 900".
    mLog.add("controlLoop.selectRegulator " + std::to_string(phaseKind) + " " + std::to_string(tenths) + " " +
             std::to_string(degrees));
}

void FakeControlLoop::setHeating(bool on)
{
    // The bool is logged as 1 or 0, the same form the other fakes use for flags.
    mLog.add(std::string("controlLoop.setHeating ") + (on ? "1" : "0"));
}

} // namespace coretest
