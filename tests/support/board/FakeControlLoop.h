#pragma once

#include "core_comp/ICoreControlLoop.h"
#include "tests/support/board/FakeCoreParts.h"

namespace coretest {

// Records the control-loop requests of the command handlers in the call
// log of the other fakes ("controlLoop.setHeating 1", ...).
class FakeControlLoop : public OZR_BRX2::ICoreControlLoop
{
public:
    explicit FakeControlLoop(FakeCoreParts::CallLog& log);

    void setUserCompensation(int tenths) override;
    void setFactoryCompensation(int tenths) override;
    void selectRegulator(int phaseKind, int tenths, int degrees) override;
    void setHeating(bool on) override;

private:
    FakeCoreParts::CallLog& mLog;
};

} // namespace coretest
