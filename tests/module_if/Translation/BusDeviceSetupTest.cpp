/*
 * Exercises the RS485 line setup against a simulated board. The fixture adds a bus line and a
 * press module at 0xA0, names the line, and sets the capture folder and startup number in the
 * settings. The tests follow the call order the class needs. initBusDevice runs stty, and
 * configureBusDevice opens the line and installs the line discipline. addNetAddress queues
 * addresses, registerNetAddresses connects them, and deregister or close undo this. Expectations
 * read back the recorded stty calls, the simulated request log, the connected nodes and the
 * console text captured from stdout or stderr.
 */
#include "module_if/Translation/BusDeviceSetup.h"

#include "module_if/Translation/DeviceRequests.h"
#include "module_if/Translation/TransClassPress.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/board/BoardFixture.h"

#include <cerrno>
#include <unistd.h>

using testsupport::StdStreamCapture;

namespace {

// Device path shared by the fixture and the expectations; the board keeps it under the temporary
// directory, as the expected stty -F argument shows.
const char* const mcszLine = "/dev/ttyS3";

class BusDeviceSetupTest : public BoardFixture
{
protected:
    BusDeviceSetupTest()
    {
        oven.addBusLine(mcszLine);
        // The press module at 0xA0 gives the line a node that answers, so registration and traffic
        // capture have a peer.
        oven.addPressModule(0xA0);
        line.setDeviceName(mcszLine);
        settings.consoleLogFolder = dir.path().toStdString();
        // The startup number appears in the capture file name, giving uart_dev_ttyS3_7_0.pcap
        // below.
        settings.startupNumber = 7;
    }

    // Nodes the simulated line currently reports as connected, used to check what registration and
    // deregistration did.
    std::set<int> connectedNodes() { return oven.getConnectedNodes(mcszLine); }

    BusCaptureSettings settings;
    BusDeviceSetup line;
};

} // namespace

TEST_F(BusDeviceSetupTest, InitRunsSttyWithTheDeviceAsOneArgument)
{
    StdStreamCapture out(STDOUT_FILENO);
    EXPECT_TRUE(BusDeviceSetup::initBusDevice(mcszLine));
    // An empty name is refused before any console output: the expected text holds a single INIT
    // and DONE pair, from the first call.
    EXPECT_FALSE(BusDeviceSetup::initBusDevice(""));
    EXPECT_EQ(out.text(), "=001000.000 INIT UART (RS485): /dev/ttyS3\n=001000.050 ... DONE 0\n");
    // A name from a file a peer can write stays one argument.
    EXPECT_TRUE(BusDeviceSetup::initBusDevice("/dev/ttyS3; touch hacked"));
    // Builds the argument list stty must receive; the name with shell syntax has to arrive as one
    // element, neither split nor run.
    const auto call = [this](const char* device) {
        return QStringList({QStringLiteral("-F"), dir.path() + QLatin1String(device), QStringLiteral("speed"),
                            QStringLiteral("115200"), QStringLiteral("rs485")});
    };
    const QList<QStringList> expected = {call(mcszLine), call("/dev/ttyS3; touch hacked")};
    EXPECT_EQ(oven.getBoardFiles().getSttyCalls(), expected);
}

TEST_F(BusDeviceSetupTest, InitFailsWithTheToolsExitStatus)
{
    // A nonzero exit status from the tool makes init fail and is echoed in the DONE line.
    oven.getBoardFiles().setSttyExitCode(2);
    StdStreamCapture out(STDOUT_FILENO);
    EXPECT_FALSE(BusDeviceSetup::initBusDevice(mcszLine));
    EXPECT_NE(out.text().indexOf("... DONE 2\n"), -1);
}

TEST_F(BusDeviceSetupTest, ConfigureInstallsTheDisciplineAndRegistersTheAddresses)
{
    StdStreamCapture out(STDOUT_FILENO);
    // false asks for no traffic capture, so hasCapture stays false; the board hands out descriptor
    // 1000.
    ASSERT_TRUE(line.configureBusDevice(settings, false));
    EXPECT_EQ(line.getDescriptor(), 1000);
    EXPECT_FALSE(line.hasCapture());
    ASSERT_TRUE(line.addNetAddress(0xA0));
    ASSERT_TRUE(line.addNetAddress(0x01));
    EXPECT_TRUE(line.registerNetAddresses());
    EXPECT_EQ(connectedNodes(), std::set<int>({0x01, 0xA0}));
    EXPECT_EQ(out.text(), "=001000.000 opening UART: /dev/ttyS3\n"
                          "=001000.000 ... registerRS485() ldisc 25\n"
                          "=001000.000 ... CONNECTING NODE 0xA0\n"
                          "=001000.000 ... CONNECTING NODE 0x01\n");
    // Four requests are logged: the first reports 25 as its output, then the register request,
    // then one connect per queued address in queue order.
    const std::vector<sim::SimRequestEntry> requests = oven.getRequestLog().entries();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].output, 25);
    EXPECT_EQ(requests[1].request, RS485_LDISC_REGISTER);
    EXPECT_EQ(requests[2].request, RS485_LDISC_CONNECT_NODE);
    EXPECT_EQ(requests[2].argument, 0xA0);
}

TEST_F(BusDeviceSetupTest, ConfigureFailsForAnUnusedOrBrokenLine)
{
    // A setup that was never given a device name cannot be configured.
    BusDeviceSetup unused;
    EXPECT_FALSE(unused.configureBusDevice(settings, true));

    BusDeviceSetup missing;
    // A path the board does not have fails to open and leaves the descriptor at -1.
    missing.setDeviceName("/dev/ttyS9");
    EXPECT_FALSE(missing.configureBusDevice(settings, true));
    EXPECT_EQ(missing.getDescriptor(), -1);

    // One EBUSY refusal of the register request makes configure fail; the line is closed before
    // the next attempt so it opens afresh.
    sim::SimFault refused;
    refused.device = mcszLine;
    refused.request = RS485_LDISC_REGISTER;
    refused.error = EBUSY;
    refused.count = 1;
    oven.injectFault(refused);
    EXPECT_FALSE(line.configureBusDevice(settings, false));
    line.closeBusDevice();

    // Changing the static discipline number to 24 makes configure fail against this board; it is
    // reset to 25 because the static outlives this test.
    BusDeviceSetup::miLineDiscipline = 24;
    EXPECT_FALSE(line.configureBusDevice(settings, false));
    BusDeviceSetup::miLineDiscipline = 25;
}

TEST_F(BusDeviceSetupTest, AddressRegistrationStopsAtTheEndMarkerOrTheFirstFailure)
{
    ASSERT_TRUE(line.configureBusDevice(settings, false));
    // With no addresses queued, registration succeeds and connects nothing.
    EXPECT_TRUE(line.registerNetAddresses());
    EXPECT_TRUE(connectedNodes().empty());

    // 0xFF is the end marker: registration connects 0x20 and stops there, so 0x40 is never
    // connected.
    for (unsigned char address : {0x20, 0xFF, 0x40})
        line.addNetAddress(address);
    EXPECT_TRUE(line.registerNetAddresses());
    EXPECT_EQ(connectedNodes(), std::set<int>({0x20}));

    line.deregisterBusDevice();
    // A list that starts with the end marker connects nothing and reports failure.
    line.addNetAddress(0xFF);
    EXPECT_FALSE(line.registerNetAddresses());

    line.deregisterBusDevice();
    line.addNetAddress(0x40);
    line.addNetAddress(0x80);
    // Registration stops at the first refused connect: the last logged connect carries 0x40, so
    // 0x80 is never sent.
    sim::SimFault refused;
    refused.device = mcszLine;
    refused.request = RS485_LDISC_CONNECT_NODE;
    refused.error = EIO;
    oven.injectFault(refused);
    EXPECT_FALSE(line.registerNetAddresses());
    EXPECT_EQ(oven.getRequestLog().entriesOf(-1, RS485_LDISC_CONNECT_NODE).back().argument, 0x40);
}

TEST_F(BusDeviceSetupTest, SingleNodesAndAddressListsConnectUntilTheEndMarker)
{
    ASSERT_TRUE(line.configureBusDevice(settings, false));
    StdStreamCapture err(STDERR_FILENO);
    // connectNetNode rejects the end marker itself and reports it on stderr.
    EXPECT_FALSE(line.connectNetNode(0xFF));
    EXPECT_EQ(err.text(), "!001000.000 ... INVALID NODE 0xFF\n");
    // The list is read up to the 0xFF marker; 0x22 after it is ignored.
    const unsigned char list[] = {0x20, 0x21, 0xFF, 0x22};
    EXPECT_TRUE(line.registerNetAddressList(list));
    EXPECT_EQ(connectedNodes(), std::set<int>({0x20, 0x21}));
}

TEST_F(BusDeviceSetupTest, TheAddressListHoldsAtMost32Entries)
{
    // Every one of the 32 slots accepts an address, 0 included, and the 33rd is refused.
    for (int address = 0; address < BusDeviceSetup::mciMaxAddresses; ++address)
        EXPECT_TRUE(line.addNetAddress(static_cast<unsigned char>(address)));
    EXPECT_FALSE(line.addNetAddress(0x40));
    EXPECT_EQ(line.getAddressCount(), 32);
    // Device names longer than 63 characters are truncated to 63.
    line.setDeviceName("/dev/a-name-that-is-longer-than-sixty-three-characters-and-so-gets-cut-off");
    EXPECT_EQ(std::string(line.getDeviceName()).size(), 63u);
}

TEST_F(BusDeviceSetupTest, DeregisterRemovesTheNodesAndClearsTheList)
{
    line.addNetAddress(0xA0);
    StdStreamCapture err(STDERR_FILENO);
    // Deregistering a line that was never opened fails with errno 9 reported on stderr, yet the
    // address list is still emptied.
    EXPECT_FALSE(line.deregisterBusDevice());
    EXPECT_NE(err.text().indexOf("ERRNO: # 9 "), -1);
    EXPECT_EQ(line.getAddressCount(), 0);

    ASSERT_TRUE(line.configureBusDevice(settings, false));
    line.addNetAddress(0xA0);
    ASSERT_TRUE(line.registerNetAddresses());
    EXPECT_TRUE(line.deregisterBusDevice());
    EXPECT_TRUE(connectedNodes().empty());
    EXPECT_EQ(line.getAddressCount(), 0);
    // The cleared list starts with the 0xFF end marker.
    EXPECT_EQ(line.getAddressList()[0], 0xFF);

    // A setup with no device name has nothing to deregister and succeeds, still clearing its list.
    BusDeviceSetup unused;
    unused.addNetAddress(0x20);
    EXPECT_TRUE(unused.deregisterBusDevice());
    EXPECT_EQ(unused.getAddressCount(), 0);
}

TEST_F(BusDeviceSetupTest, CloseEndsTheLine)
{
    ASSERT_TRUE(line.configureBusDevice(settings, false));
    line.addNetAddress(0xA0);
    StdStreamCapture out(STDOUT_FILENO);
    // Closing also drops the queued addresses and any capture, so captureBusTraffic then answers
    // 0.
    line.closeBusDevice();
    EXPECT_EQ(out.text(), "=001000.000 closeBusDevice('/dev/ttyS3' [1000])\n");
    EXPECT_EQ(line.getDescriptor(), -1);
    EXPECT_EQ(line.getAddressCount(), 0);
    EXPECT_EQ(line.captureBusTraffic(), 0u);
}

TEST_F(BusDeviceSetupTest, CapturesTrafficOnlyAtDevelopmentLevel3WhenAskedFor)
{
    // Capture needs both development level 3 and the request flag; level 2 with the flag and level
    // 3 without it give none.
    settings.developmentLevel = 2;
    ASSERT_TRUE(line.configureBusDevice(settings, true));
    EXPECT_FALSE(line.hasCapture());
    line.closeBusDevice();
    settings.developmentLevel = 3;
    ASSERT_TRUE(line.configureBusDevice(settings, false));
    EXPECT_FALSE(line.hasCapture());
    line.closeBusDevice();

    StdStreamCapture out(STDOUT_FILENO);
    ASSERT_TRUE(line.configureBusDevice(settings, true));
    EXPECT_TRUE(line.hasCapture());
    // The file name is built from the device path, the startup number 7 and a counter that starts
    // at 0.
    EXPECT_NE(out.text().indexOf("UART LOG: 'uart_dev_ttyS3_7_0.pcap'\n"), -1);
    EXPECT_TRUE(dir.exists(QStringLiteral("uart_dev_ttyS3_7_0.pcap")));
}

TEST_F(BusDeviceSetupTest, TrafficGoesIntoTheCaptureFileAndAnswersItsTimeStamp)
{
    settings.developmentLevel = 3;
    ASSERT_TRUE(line.configureBusDevice(settings, true));
    line.addNetAddress(0xA0);
    ASSERT_TRUE(line.registerNetAddresses());
    // Before any traffic, the capture answers 0.
    EXPECT_EQ(line.captureBusTraffic(), 0u);

    // One press module exchange over the line writes 13 bytes into the capture, and
    // captureBusTraffic answers the clock time of that traffic, 234 ms after the start.
    TransClassPress press(0, lock);
    ASSERT_TRUE(press.openDevice(0xA0));
    clock.advance(234);
    NodeIdentity identity;
    identity.address = 0xA0;
    ASSERT_EQ(press.ioctlDevice(ENUM_OVEN_COMMON_MOD_SET_IDENTITY, reinterpret_cast<std::intptr_t>(&identity)), 0);
    EXPECT_EQ(line.captureBusTraffic(), mcuStartMs + 234);
    EXPECT_EQ(dir.read(QStringLiteral("uart_dev_ttyS3_7_0.pcap")).size(), 13);

    // Reopening starts a new file with the counter raised to 1.
    line.reopenBusCapture();
    EXPECT_TRUE(dir.exists(QStringLiteral("uart_dev_ttyS3_7_1.pcap")));
    StdStreamCapture out(STDOUT_FILENO);
    line.closeBusCapture();
    EXPECT_FALSE(line.hasCapture());
    EXPECT_EQ(out.text(), "=001000.234 closeBusCapture('/dev/ttyS3' [1000])\n");
}
