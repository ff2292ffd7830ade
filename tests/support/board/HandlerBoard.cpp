/*
 * Builds a CoreBoard whose command-handler factory creates the real CoreCommandHandlers over
 * fakes. The control loop, update control and operating devices are created here and share the
 * board's call log; the other parts come from the board's own fakes. The board then connects, and
 * the helpers let a test enter a state with a clean log, exchange a request, or reach the config
 * record.
 */
#include "tests/support/board/HandlerBoard.h"

#include "core_comp/CoreCommandHandlers.h"

namespace coretest {

HandlerBoard::HandlerBoard(CoreBoard::Options options)
{
    const bool withPressure = options.withPressure;
    const bool withCompression = options.withCompression;
    // The flags are captured by value, so the factory does not depend on options after it is
    // handed to the board. this is captured so the created fakes land in this object's members.
    options.commandHandlers = [this, withPressure, withCompression](CoreBoard& core) {
        controlLoop = std::make_unique<FakeControlLoop>(core.fakes.log);
        update = std::make_unique<FakeUpdateControl>(core.fakes.log);
        devices = std::make_unique<FakeOperatingDevices>(core.fakes.log);
        const OZR_BRX2::CoreApplicationParts fakes = core.fakes.parts(withPressure, withCompression);
        const OZR_BRX2::CoreHandlerParts parts{*core.sysConfig,          *controlLoop, core.fakes.lift,
                                               core.fakes.programRunner, *update,      core.fakes.controlUnit,
                                               core.fakes.liftModule,    *devices,     fakes.pressure,
                                               fakes.compression};
        return std::unique_ptr<OZR_BRX2::ICoreCommandHandlers>(new OZR_BRX2::CoreCommandHandlers(parts));
    };
    // board is declared after the three fakes, so it is destroyed before them and its handlers
    // never outlive the fakes they were given.
    board = std::make_unique<CoreBoard>(options);
    board->connect();
}

void HandlerBoard::enter(OZR_BRX2::CoreStates state)
{
    board->app->changeState(state);
    // Cleared after the change, so the log holds none of the calls made while entering the state.
    board->fakes.log.clear();
}

std::vector<OZR_BRX2::ByteVector> HandlerBoard::exchange(const OZR_BRX2::ByteVector& request)
{
    return board->exchange(request);
}

OZR_BRX2::SysConfigRecord& HandlerBoard::record()
{
    return *board->sysConfig->getRecord();
}

} // namespace coretest
