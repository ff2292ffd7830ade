/*
 * Checks the device node behaviour that TransClassPress inherits, against a simulated oven board
 * with a press module at one address. The covered behaviour is opening and closing with their log
 * lines, refused opens, requests on a closed node, error answers, counting and reporting of ETIME
 * timeouts, bus fault detection, and the state queries. The fixture registers the module in its
 * constructor. openIdentified then repeats the translation layer's order: it sets the identity,
 * opens the node and sends that identity to the module. Most tests call openIdentified before any
 * module request.
 */
#include "module_if/Translation/TransClassPress.h"

#include "tests/support/StdStreamCapture.h"
#include "tests/support/board/BoardFixture.h"

#include <cerrno>
#include <unistd.h>

using testsupport::StdStreamCapture;

namespace {

// Address that openDevice takes; the node maps it to mcszPressPath, which appears in every log
// line below and names the device for fault injection.
const unsigned char mcucPress = 0xA0;
const char* const mcszPressPath = "/dev/kx_oven_press";

class Ozri2017DevicesTest : public BoardFixture
{
protected:
    // The module must exist on the simulated board before any test opens the node.
    Ozri2017DevicesTest() { oven.addPressModule(mcucPress); }

    // Opens the node and tells the module its identity, as the translation
    // layer does.
    void openIdentified()
    {
        NodeIdentity identity;
        identity.address = mcucPress;
        identity.major = 2;
        node.setIdentity(identity);
        ASSERT_TRUE(node.openDevice(mcucPress));
        // The identity sent is the one read back from the node, so the module receives what
        // setIdentity stored.
        NodeIdentity sent = node.getIdentity();
        ASSERT_EQ(node.ioctlDevice(ENUM_OVEN_COMMON_MOD_SET_IDENTITY, reinterpret_cast<std::intptr_t>(&sent)), 0);
    }

    int readState()
    {
        int state = 0;
        const int answer = node.ioctlDevice(ENUM_OVEN_COMMON_MOD_GET_STATE, reinterpret_cast<std::intptr_t>(&state));
        // A failed request is mapped below -100 so it cannot pass for a state. For example, an
        // answer of 5 gives -105.
        return answer == 0 ? state : -100 - answer;
    }

    // Instance index 0, sharing the fixture's lock with the board.
    TransClassPress node{0, lock};
};

} // namespace

TEST_F(Ozri2017DevicesTest, OpenAndCloseWriteTheirLinesAndASecondOpenIsRefused)
{
    StdStreamCapture out(STDOUT_FILENO);
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_TRUE(node.openDevice(mcucPress));
    // A second open of an already open node fails and only writes the "TO BE VERIFIED" line on
    // stderr. The node stays open with handle 1000.
    EXPECT_FALSE(node.openDevice(mcucPress));
    EXPECT_TRUE(node.isOpen());
    node.closeDevice();
    // Closing an already closed node adds no second close line to stdout.
    node.closeDevice();
    EXPECT_FALSE(node.isOpen());
    EXPECT_EQ(out.text(), "=001000.000 Ozri2017Devices::openDevice(/dev/kx_oven_press) H=1000 R=0\n"
                          "=001000.000 Ozri2017Devices::closeDevice(miHandle: 1000, /dev/kx_oven_press)\n");
    EXPECT_EQ(err.text(),
              "!001000.000 Ozri2017Devices::openDevice(miHandle: 1000, /dev/kx_oven_press) TO BE VERIFIED!\n");
}

TEST_F(Ozri2017DevicesTest, AFailedOpenIsReportedAndLeavesTheNodeClosed)
{
    sim::SimFault refused;
    refused.device = mcszPressPath;
    // The injected fault makes only the open of this path fail, with EACCES, which the log shows
    // as H=-1 R=13.
    refused.request = sim::SimFault::mcuOpen;
    refused.error = EACCES;
    oven.injectFault(refused);
    StdStreamCapture out(STDOUT_FILENO);
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_FALSE(node.openDevice(mcucPress));
    EXPECT_FALSE(node.isOpen());
    EXPECT_NE(out.text().indexOf("Ozri2017Devices::openDevice(/dev/kx_oven_press) H=-1 R=13\n"), -1);
    EXPECT_NE(err.text().indexOf("CRITICAL: openDevice(/dev/kx_oven_press) has failed!\n"), -1);
    // An empty path is refused by the base class directly.
    EXPECT_FALSE(node.Ozri2017Devices::openDevice(""));
}

TEST_F(Ozri2017DevicesTest, ARequestOnAClosedNodeAnswers9WithoutReachingTheDriver)
{
    // A closed node answers EBADF before reaching the driver, so the request log stays empty and
    // no timeout is counted.
    EXPECT_EQ(node.ioctlDevice(ENUM_OVEN_COMMON_MOD_START, 0), EBADF);
    EXPECT_TRUE(oven.getRequestLog().entries().empty());
    EXPECT_EQ(node.getTimeoutCount(), 0u);
}

TEST_F(Ozri2017DevicesTest, RequestsAnswerTheModulesValueOrTheErrorNumber)
{
    openIdentified();
    EXPECT_EQ(readState(), MODULE_STATE_AVAILABLE);
    // The fault lasts one START request, as the next START answers 0. Non-timeout errors leave the
    // timeout count at 0.
    failModule(mcucPress, EIO, ENUM_OVEN_COMMON_MOD_START, 1);
    EXPECT_EQ(node.ioctlDevice(ENUM_OVEN_COMMON_MOD_START, 0), EIO);
    EXPECT_EQ(node.getTimeoutCount(), 0u);
    EXPECT_EQ(node.ioctlDevice(ENUM_OVEN_COMMON_MOD_START, 0), 0);
}

TEST_F(Ozri2017DevicesTest, TimeoutsAreCountedAndTheFirstOfEveryHundredIsReported)
{
    openIdentified();
    // Without a count, every following request times out.
    failModule(mcucPress, ETIME);
    StdStreamCapture err(STDERR_FILENO);
    // 201 timeouts are reported at counts 1, 101 and 201, so exactly three reports are expected.
    for (int request = 0; request < 201; ++request)
        EXPECT_EQ(node.ioctlDevice(ENUM_OVEN_COMMON_MOD_START, 0), ETIME);
    const QByteArray warnings = err.text();
    EXPECT_EQ(warnings.count("ETIME cnt="), 3);
    for (const char* report : {"[DRV_H=1000 /dev/kx_oven_press] ETIME cnt=1\n", "ETIME cnt=101\n", "ETIME cnt=201\n"})
        EXPECT_NE(warnings.indexOf(report), -1) << report;
    EXPECT_EQ(node.getTimeoutCount(), 201u);
    node.closeDevice();
    // Closing resets the timeout count but keeps the identity.
    EXPECT_EQ(node.getTimeoutCount(), 0u);
    // The identity outlives the handle.
    EXPECT_EQ(node.getIdentity().address, mcucPress);
    EXPECT_EQ(node.getIdentity().major, 2);
}

struct BusFaultCase
{
    // Absolute clock time at which the single timeout happens.
    std::uint64_t firstTimeoutMs;
    // Milliseconds waited after the timeout before checkBusFault is asked.
    std::uint64_t checkAfterMs;
    // Expected result of checkBusFault.
    bool fault;
};

class BusFaultTest : public Ozri2017DevicesTest, public ::testing::WithParamInterface<BusFaultCase>
{
};

TEST_P(BusFaultTest, ATimeoutBecomesABusFaultOnceMoreThan30sPassed)
{
    openIdentified();
    // advance takes a delta, so subtracting the current time sets the clock to exactly
    // firstTimeoutMs.
    clock.advance(GetParam().firstTimeoutMs - clock.nowMs());
    failModule(mcucPress, ETIME, sim::SimFault::mcuAnyRequest, 1);
    EXPECT_EQ(node.ioctlDevice(ENUM_OVEN_COMMON_MOD_START, 0), ETIME);
    // Successful requests do not clear the count.
    EXPECT_EQ(node.ioctlDevice(ENUM_OVEN_COMMON_MOD_START, 0), 0);
    clock.advance(GetParam().checkAfterMs);
    StdStreamCapture err(STDERR_FILENO);
    // A fault needs more than 30000 ms since the timeout: 30000 answers false and 30001 answers
    // true.
    EXPECT_EQ(node.checkBusFault(), GetParam().fault);
    const QByteArray warning = err.text();
    if (GetParam().fault) {
        EXPECT_NE(warning.indexOf("[1000] /dev/kx_oven_press Bus fault detected after 30001 msecs (error count 1)\n"),
                  -1);
        // Reporting a bus fault clears the count, so even 60000 ms later no second fault is found.
        EXPECT_EQ(node.getTimeoutCount(), 0u);
        clock.advance(60000);
        EXPECT_FALSE(node.checkBusFault());
    } else {
        EXPECT_TRUE(warning.isEmpty());
        EXPECT_EQ(node.getTimeoutCount(), 1u);
    }
}

// In the last two cases the start is 2^32 - 10000 ms. Waiting 30001 ms ends 20001 ms past the
// wrap, yet the outcome must match the first two cases.
INSTANTIATE_TEST_SUITE_P(Times, BusFaultTest,
                         ::testing::Values(BusFaultCase{BoardFixture::mcuStartMs, 30000, false},
                                           BusFaultCase{BoardFixture::mcuStartMs, 30001, true},
                                           // the millisecond clock wraps in between
                                           BusFaultCase{0x100000000ull - 10000, 30000, false},
                                           BusFaultCase{0x100000000ull - 10000, 30001, true}));

TEST_F(Ozri2017DevicesTest, NoBusFaultWithoutTimeoutsOrOnAClosedNode)
{
    // On a closed node there is no fault. Later, 100000 ms without any timeout gives none either.
    EXPECT_FALSE(node.checkBusFault());
    openIdentified();
    clock.advance(100000);
    EXPECT_FALSE(node.checkBusFault());
    failModule(mcucPress, ETIME, sim::SimFault::mcuAnyRequest, 1);
    node.ioctlDevice(ENUM_OVEN_COMMON_MOD_START, 0);
    // Closing clears the timeout, so the later wait finds no fault.
    node.closeDevice();
    clock.advance(100000);
    EXPECT_FALSE(node.checkBusFault());
}

TEST_F(Ozri2017DevicesTest, StateTestsReadTheModuleState)
{
    int state = 0;
    // Before opening, getConnected answers true and leaves the state MODULE_STATE_UNKNOWN.
    EXPECT_TRUE(node.getConnected(state));
    EXPECT_EQ(state, MODULE_STATE_UNKNOWN);

    openIdentified();
    EXPECT_TRUE(node.getAvailable(state));
    EXPECT_EQ(state, MODULE_STATE_AVAILABLE);
    // An available module is not connected, yet the state read is still written to the argument.
    EXPECT_FALSE(node.getConnected(state));
    EXPECT_EQ(state, MODULE_STATE_AVAILABLE);
    EXPECT_TRUE(node.doCommonStart());
    EXPECT_TRUE(node.getConnected(state));
    EXPECT_TRUE(node.doCommonModuleInit());
    EXPECT_TRUE(oven.isModuleInitialised(mcucPress));
    EXPECT_TRUE(node.doCommonStop());
    EXPECT_TRUE(node.getStopped(state));
    EXPECT_EQ(state, MODULE_STATE_STOPPED);
    oven.setModuleState(mcucPress, MODULE_STATE_UPDATE_REQUIRED);
    EXPECT_TRUE(node.getUpdateRequired(state));

    // Once every request times out, the state checks answer false with MODULE_STATE_UNKNOWN, and
    // the start command fails.
    failModule(mcucPress, ETIME);
    EXPECT_FALSE(node.getUpdateRequired(state));
    EXPECT_EQ(state, MODULE_STATE_UNKNOWN);
    EXPECT_FALSE(node.doCommonStart());
}

namespace {

// A module class that answers the state itself, as module classes may.
class InterceptingPress : public TransClassPress
{
public:
    using TransClassPress::TransClassPress;

    // Answers GET_STATE without the driver and passes every other request to the press class.
    int ioctlDevice(unsigned long request, std::intptr_t argument) override
    {
        if (request != ENUM_OVEN_COMMON_MOD_GET_STATE)
            return TransClassPress::ioctlDevice(request, argument);
        *reinterpret_cast<int*>(argument) = MODULE_STATE_CONNECTED;
        return 0;
    }
};

} // namespace

TEST_F(Ozri2017DevicesTest, StateTestsGoThroughTheModuleClass)
{
    // The state test goes through this virtual ioctlDevice, so the driver log stays empty; index 1
    // is kept as given.
    InterceptingPress press(1, lock);
    ASSERT_TRUE(press.openDevice(mcucPress));
    int state = 0;
    EXPECT_TRUE(press.getConnected(state));
    EXPECT_EQ(state, MODULE_STATE_CONNECTED);
    EXPECT_EQ(press.getInstanceIndex(), 1);
    EXPECT_TRUE(oven.getRequestLog().entries().empty());
}
