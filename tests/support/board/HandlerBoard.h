#pragma once

#include "tests/support/board/CoreBoard.h"
#include "tests/support/board/FakeControlLoop.h"
#include "tests/support/board/FakeOperatingDevices.h"
#include "tests/support/board/FakeUpdateControl.h"

#include <memory>

namespace coretest {

// A core board whose commands reach the real command handlers; the devices
// and the control loop are recording fakes.
class HandlerBoard
{
public:
    explicit HandlerBoard(CoreBoard::Options options = CoreBoard::Options());

    // Enters the state and clears the call log.
    void enter(OZR_BRX2::CoreStates state);
    // The replies of one request.
    std::vector<OZR_BRX2::ByteVector> exchange(const OZR_BRX2::ByteVector& request);
    OZR_BRX2::SysConfigRecord& record();

    std::unique_ptr<FakeControlLoop> controlLoop;
    std::unique_ptr<FakeUpdateControl> update;
    std::unique_ptr<FakeOperatingDevices> devices;
    std::unique_ptr<CoreBoard> board;
};

} // namespace coretest
