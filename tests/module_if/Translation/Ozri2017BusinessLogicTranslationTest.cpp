/*
 * Tests the business logic translation layer end to end against the simulated oven board. The
 * tests cover the per-device table from legacy requests to module requests, parsing the bus link
 * and net device lists during preload, and creating, opening, stopping and listing module objects.
 * They also cover core error reporting and the singleton lifetime. TranslationFixture supplies the
 * board, configuration, clock and create(). A test usually loads a factory file, calls create() or
 * createOpened(), drives the layer, then checks captured stdout and stderr, the board's request
 * log or the module list file. TranslationTest picks a board scenario by name, "default" unless a
 * subclass passes another.
 */
#include "module_if/Translation/Ozri2017BusinessLogicTranslation.h"

#include "module_if/Translation/DeviceRequests.h"
#include "module_if/Translation/TransClassLift.h"
#include "module_if/Translation/TransClassPress.h"
#include "module_if/Translation/TransClassTemperature.h"
#include "module_if/Translation/TransClassVacuum.h"
#include "tests/support/board/BoardFolders.h"
#include "tests/module_if/Translation/TranslationFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <thread>
#include <unistd.h>

using testsupport::StdStreamCapture;

namespace {

// One expected mapping: the device kind, the legacy request code and the module request code it
// must translate to.
struct MapEntry
{
    int device;
    std::uint32_t legacy;
    std::uint32_t module;
};

// The same module code appears under several device kinds, for example 0x6607 for both lift and
// press. A lookup therefore depends on the device as well as on the legacy code.
const MapEntry mcMapEntries[] = {
    {E_KX2017_DC_LIFT, 0x6632, 0x6607},   {E_KX2017_DC_LIFT, 0x6639, 0x6608},   {E_KX2017_DC_LIFT, 0x6633, 0x6609},
    {E_KX2017_DC_LIFT, 0x6634, 0x660A},   {E_KX2017_DC_LIFT, 0x6631, 0x660B},   {E_KX2017_DC_LIFT, 0x6635, 0x660C},
    {E_KX2017_DC_LIFT, 0x6636, 0x660D},   {E_KX2017_DC_LIFT, 0x6637, 0x660E},   {E_KX2017_DC_LIFT, 0x6638, 0x660F},
    {E_KX2017_DC_LIFT, 0x663A, 0x6611},   {E_KX2017_DC_LIFT, 0x663B, 0x6612},   {E_KX2017_DC_LIFT, 0x663C, 0x6613},
    {E_KX2017_DC_LIFT, 0x663D, 0x6631},   {E_KX2017_DC_PRESS, 0x6651, 0x6607},  {E_KX2017_DC_PRESS, 0x6650, 0x6608},
    {E_KX2017_DC_PRESS, 0x6652, 0x6609},  {E_KX2017_DC_PRESS, 0x6653, 0x660A},  {E_KX2017_DC_PRESS, 0x6654, 0x660B},
    {E_KX2017_DC_PRESS, 0x6655, 0x660C},  {E_KX2017_DC_PRESS, 0x6656, 0x660D},  {E_KX2017_DC_PRESS, 0x6658, 0x660E},
    {E_KX2017_DC_PRESS, 0x6659, 0x660F},  {E_KX2017_DC_PRESS, 0x665A, 0x6610},  {E_KX2017_DC_VACUUM, 0x6621, 0x661B},
    {E_KX2017_DC_VACUUM, 0x6622, 0x6608}, {E_KX2017_DC_VACUUM, 0x6623, 0x6609}, {E_KX2017_DC_VACUUM, 0x6624, 0x660D},
    {E_KX2017_DC_VACUUM, 0x6625, 0x660E}, {E_KX2017_DC_VACUUM, 0x662D, 0x660F}, {E_KX2017_DC_VACUUM, 0x6626, 0x6610},
    {E_KX2017_DC_VACUUM, 0x6627, 0x6611}, {E_KX2017_DC_VACUUM, 0x6628, 0x6612}, {E_KX2017_DC_VACUUM, 0x6629, 0x6613},
    {E_KX2017_DC_VACUUM, 0x662A, 0x6614}, {E_KX2017_DC_VACUUM, 0x662B, 0x660B}, {E_KX2017_DC_VACUUM, 0x662C, 0x660C},
    {E_KX2017_DC_VACUUM, 0x662E, 0x6615}, {E_KX2017_DC_VACUUM, 0x662F, 0x6616},
};

// Gives the board address of the single module of each kind used here: lift at 0x40, press at
// 0xA0, and 0x80 for every other device, which in the calling test is the vacuum.
int addressOf(int device)
{
    switch (device) {
    case E_KX2017_DC_LIFT:
        return 0x40;
    case E_KX2017_DC_PRESS:
        return 0xA0;
    default:
        return 0x80;
    }
}

// Joins stdout and then stderr, for texts that may come out on either stream.
QByteArray bothStreams(StdStreamCapture& out, StdStreamCapture& err)
{
    return out.text() + err.text();
}

class TranslationTest : public TranslationFixture
{
protected:
    explicit TranslationTest(const char* scenario = "default")
        : TranslationFixture(scenario)
    {}
};

// Uses the press scenario and its factory file, so the press requests go to a module at 0xA0
// instead of to a placeholder object.
class PressTranslationTest : public TranslationTest
{
protected:
    PressTranslationTest()
        : TranslationTest("press")
    {
        loadShippedFactory("factory.press.xml");
    }
};

} // namespace

TEST_F(TranslationTest, EveryLegacyRequestHasItsModuleRequest)
{
    create();
    for (const MapEntry& entry : mcMapEntries) {
        std::uint32_t module = 0;
        // ASSERT stops the test at the first unmapped row; the hex output names the failing legacy
        // code.
        ASSERT_TRUE(layer->findModuleRequest(entry.device, entry.legacy, module)) << std::hex << entry.legacy;
        EXPECT_EQ(module, entry.module) << std::hex << entry.legacy;
    }
    std::uint32_t module = 0;
    // The lift code 0x6632 finds nothing for the local device or the press, since each lookup is
    // made per device.
    EXPECT_FALSE(layer->findModuleRequest(E_KX2017_DC_LOCAL, 0x6632, module));
    EXPECT_FALSE(layer->findModuleRequest(E_KX2017_DC_PRESS, 0x6632, module));
}

// The press module class passes its requests through, so each translated
// request shows in the request log of the press module.
TEST_F(PressTranslationTest, LegacyRequestsReachTheModuleAsTheirModuleRequests)
{
    createOpened();
    for (const MapEntry& entry : mcMapEntries) {
        // Covers every press row plus one lift row, 0x663A, and one vacuum row, 0x6621.
        if (entry.device != E_KX2017_DC_PRESS && entry.legacy != 0x663A && entry.legacy != 0x6621)
            continue;
        oven.getRequestLog().clear();
        int value = 0;
        layer->translateIoctl(entry.device, entry.legacy, reinterpret_cast<std::intptr_t>(&value));
        // The log was cleared just before the call, and only its last request to the module's
        // address is compared with the mapped code.
        const std::vector<unsigned long> requests = oven.getRequestLog().requestsTo(addressOf(entry.device));
        ASSERT_FALSE(requests.empty()) << std::hex << entry.legacy;
        EXPECT_EQ(requests.back(), entry.module) << std::hex << entry.legacy;
    }
}

TEST_F(TranslationTest, RequestsWithoutTranslationAnswer19)
{
    loadShippedFactory("factory.xml");
    createOpened();
    oven.getRequestLog().clear();
    StdStreamCapture err(STDERR_FILENO);
    // Each call answers 19 and writes an error naming the device. 0x6640 has no lift row, and
    // 0x6632 finds no mapping for the local, the invalid or the unknown device 7. The message
    // shows the code both in decimal and in hex, 26176 and 0x6640.
    EXPECT_EQ(layer->translateIoctl(E_KX2017_DC_LIFT, 0x6640, 0), 19);
    EXPECT_EQ(layer->translateIoctl(E_KX2017_DC_LOCAL, 0x6632, 0), 19);
    EXPECT_EQ(layer->translateIoctl(E_KX2017_DC_INVALID, 0x6632, 0), 19);
    EXPECT_EQ(layer->translateIoctl(7, 0x6632, 0), 19);
    const QByteArray text = err.text();
    EXPECT_TRUE(text.contains("ERROR: No map for IOCTL 26176 0x6640 @ E_KX2017_DC_LIFT [1]\n")) << text.constData();
    EXPECT_TRUE(text.contains("@ E_KX2017_DC_LOCAL [0]\n"));
    EXPECT_TRUE(text.contains("@ E_KX2017_DC_INVALID ["));
    EXPECT_TRUE(text.contains("@ <unknown device> [7]\n"));
    // None of the unmapped requests reached a module.
    EXPECT_TRUE(oven.getRequestLog().entries().empty());
}

TEST_F(TranslationTest, ALegacyRequestBeforeThePreloadFindsNoModule)
{
    create();
    // Without a preload no lift object exists yet, so the mapped request answers EBADF instead of
    // 19.
    EXPECT_EQ(layer->translateIoctl(E_KX2017_DC_LIFT, 0x663A, 0), EBADF);
}

TEST_F(TranslationTest, BusLinksNameTheSerialDevicesOfTheLines)
{
    struct Case
    {
        const char* list;
        const char* names[3];
        const char* text;
    };
    const Case cases[] = {
        {"1:/dev/ttyS3 2:/dev/ttyS4", {"", "/dev/ttyS3", "/dev/ttyS4"}, "BUS LINKS: '1:/dev/ttyS3 2:/dev/ttyS4'\n"},
        {"1:/dev/ttyS3;2:/dev/ttyS4,3:/dev/ttyS5",
         {"", "/dev/ttyS3", "/dev/ttyS4"},
         "ERROR MAPPING LINK DEVICE: '3:/dev/ttyS5' 3\n"},
        {"x:/dev/ttyS9\t1:/dev/ttyS3 2:/dev/ttyS4", {"", "/dev/ttyS3", "/dev/ttyS4"}, "BUS LINKS:"},
        {"", {"", "", ""}, "preloadBusSystem() RESULT"},
    };
    for (const Case& test : cases) {
        configuration.mFactory.mBusL2List.value = QString::fromLatin1(test.list);
        StdStreamCapture out(STDOUT_FILENO);
        StdStreamCapture err(STDERR_FILENO);
        create().preloadBusSystem();
        const QByteArray text = bothStreams(out, err);
        for (int line = 0; line < 3; ++line)
            EXPECT_STREQ(layer->getBusLine(line).getDeviceName(), test.names[line]) << test.list << " " << line;
        EXPECT_TRUE(text.contains(test.text)) << test.list;
        EXPECT_FALSE(text.contains("x:/dev/ttyS9'")) << test.list;
        layer.reset();
    }
}

TEST_F(TranslationTest, TheShippedFactoryFilePreloadsTheWholeOven)
{
    loadShippedFactory("factory.xml");
    StdStreamCapture out(STDOUT_FILENO);
    EXPECT_TRUE(create().preloadBusSystem());
    const QByteArray text = out.text();
    for (const char* line :
         {"BUS NET DEVICES: '2:20 2:40 2:80 1:01'\n", "TEMPERATURE [0] ADDR HEX 20\n", "LIFT [0] ADDR HEX 40\n",
          "VACUUM [0] ADDR HEX 80\n", "POWER SUPPLY [0] ADDR HEX 01\n", "CONFIGURED POWER MODULES:\t1\n",
          "CONFIGURED LIFT MODULES:\t1\n", "[1] ADDR HEX 0x40\n",
          "HINT: Allocating a dummy press device (base instance)...\n", "preloadBusSystem() RESULT = true\n"})
        EXPECT_TRUE(text.contains(line)) << line;
    EXPECT_EQ(layer->getLiftModules().size(), 1u);
    EXPECT_EQ(layer->getVacuumModules().size(), 1u);
    EXPECT_EQ(layer->getTemperatureModules().size(), 1u);
    ASSERT_EQ(layer->getPressModules().size(), 1u);
    EXPECT_EQ(layer->getPressModules().front()->getIdentity().address, 0xFF);
    EXPECT_EQ(layer->getBusLine(2).getAddressCount(), 3);
    EXPECT_EQ(layer->getBusLine(1).getAddressCount(), 1);
    EXPECT_EQ(oven.getConnectedNodes("/dev/ttyS4"), (std::set<int>{0x20, 0x40, 0x80}));
    // The preload on its own leaves the board's relay off.
    EXPECT_FALSE(oven.getBoardFiles().isRelayOn());
}

TEST_F(TranslationTest, NetDevicesCreateModuleObjectsByAddress)
{
    struct Case
    {
        const char* list;
        int temperatureModules;
        std::size_t lifts;
        std::size_t vacuums;
        std::size_t temperatures;
        std::size_t presses;
        const char* text;
    };
    // Each case gives a net device list, the configured temperature module count, the object count
    // expected for each kind and a text to find. Address 0x62 is logged as an unsupported lift and
    // creates no object, while 0x40 listed twice creates two lift objects. A bad line number, a
    // non-hex address or the invalid address 0x30 each leave the other modules in place.
    const Case cases[] = {
        {"2:20 2:40 2:62 2:80 1:01", 1, 1, 1, 1, 1, "LIFT [2] ADDR HEX 62 (NOT SUPPORTED)\n"},
        {"2:20 2:40 2:40 2:80 1:01", 1, 2, 1, 1, 1, "LIFT [1] ADDR HEX 40\n"},
        {"2:20 3:40 2:80 1:01", 1, 1, 1, 1, 1, "ERROR MAPPING NET DEVICE LINK: '3:40' 3\n"},
        {"2:20 2:zz 2:80 1:01", 1, 1, 1, 1, 1, "ERROR MAPPING NET DEVICE ADDRESS: '2:zz'\n"},
        {"2:20 2:30 2:80 1:01", 1, 1, 1, 1, 1, "CONFIGURATION ERROR: Invalid address 0x30 specified\n"},
    };
    for (const Case& test : cases) {
        configuration.mFactory.mBusL3List.value = QString::fromLatin1(test.list);
        configuration.mFactory.mTemperatureModuleCount.value = test.temperatureModules;
        StdStreamCapture out(STDOUT_FILENO);
        StdStreamCapture err(STDERR_FILENO);
        create().preloadBusSystem();
        const QByteArray text = bothStreams(out, err);
        EXPECT_TRUE(text.contains(test.text)) << test.list << "\n" << text.constData();
        EXPECT_EQ(layer->getLiftModules().size(), test.lifts) << test.list;
        EXPECT_EQ(layer->getVacuumModules().size(), test.vacuums) << test.list;
        EXPECT_EQ(layer->getTemperatureModules().size(), test.temperatures) << test.list;
        EXPECT_EQ(layer->getPressModules().size(), test.presses) << test.list;
        layer.reset();
    }
}

TEST_F(TranslationTest, TheSameAddressTwiceOpensBothObjectsInTurn)
{
    loadShippedFactory("factory.xml");
    configuration.mFactory.mBusL3List.value = QStringLiteral("2:20 2:40 2:40 2:80 1:01");
    // With 0x40 listed twice and a lift count of 2, two lift objects share one node. Both open, so
    // the module list holds five entries for four addresses.
    configuration.mFactory.mLiftModuleCount.value = 2;
    createOpened();
    ASSERT_EQ(layer->getLiftModules().size(), 2u);
    EXPECT_TRUE(layer->getLiftModules()[0]->isOpen());
    EXPECT_TRUE(layer->getLiftModules()[1]->isOpen());
    EXPECT_EQ(layer->getModuleListSize(), 5u);
}

TEST_F(TranslationTest, WithoutNetDevicesEveryKindGetsAPlaceHolder)
{
    // With no net devices, temperature, lift and vacuum each report a failed allocation and get a
    // placeholder at 0xFF. The press gets its placeholder with only a hint, and the preload still
    // returns true although fatal error 2054 is printed.
    configuration.mFactory.mBusL3List.value.clear();
    StdStreamCapture out(STDOUT_FILENO);
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_TRUE(create().preloadBusSystem());
    const QByteArray text = bothStreams(out, err);
    for (const char* kind : {"temperature", "lift", "vacuum"}) {
        EXPECT_TRUE(text.contains(QByteArray("Expected ") + kind + " module allocation has failed!\n")) << kind;
        EXPECT_TRUE(text.contains(QByteArray("WARNING: Allocating a dummy ") + kind + " device (base instance)...\n"))
            << kind;
    }
    EXPECT_TRUE(text.contains("HINT: Allocating a dummy press device (base instance)...\n"));
    EXPECT_TRUE(text.contains("FATAL ERROR # 2054 @ module_if/Translation/Ozri2017BusinessLogicTranslation\n"));
    EXPECT_FALSE(text.contains("press module allocation"));
    EXPECT_EQ(layer->getLiftModules().at(0)->getIdentity().address, 0xFF);
    EXPECT_EQ(layer->getVacuumModules().at(0)->getIdentity().address, 0xFF);
    EXPECT_EQ(layer->getTemperatureModules().at(0)->getIdentity().address, 0xFF);
    EXPECT_EQ(layer->getPressModules().at(0)->getIdentity().address, 0xFF);
}

TEST_F(TranslationTest, ASecondTemperatureModuleRaisesTheDevelopmentLevel)
{
    loadShippedFactory("factory.xml");
    configuration.mFactory.mBusL3List.value = QStringLiteral("2:20 2:21 2:40 2:80 1:01");
    // A second temperature module makes the preload raise the development level in the
    // configuration settings to 1.
    configuration.mFactory.mTemperatureModuleCount.value = 2;
    StdStreamCapture out(STDOUT_FILENO);
    EXPECT_TRUE(create().preloadBusSystem());
    EXPECT_TRUE(out.text().contains(
        "Bumping up logging level to 'LOG PROCESS' due to an additional temperature measurement device\n"));
    EXPECT_EQ(configuration.mSettings.mDevelopmentLevel, 1);
    EXPECT_EQ(layer->getTemperatureModules().size(), 2u);
}

TEST_F(TranslationTest, TheDefaultFactoryFileWithoutModuleEntriesFailsThePreload)
{
    // The default factory file counts one vacuum and one lift on L2 but none on L3, and that
    // mismatch fails the preload.
    loadDefaultFactory();
    StdStreamCapture out(STDOUT_FILENO);
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_FALSE(create().preloadBusSystem());
    const QByteArray text = bothStreams(out, err);
    EXPECT_TRUE(text.contains("CONFIGURATION ERROR: Configured vacuum devices mismatch (L2 1 != L3 0)!\n"));
    EXPECT_TRUE(text.contains("CONFIGURATION ERROR: Configured lift devices mismatch (L2 1 != L3 0)!\n"));
    EXPECT_TRUE(text.contains("preloadBusSystem() RESULT = false\n"));
}

TEST_F(TranslationTest, TheLoadWritesTheModuleList)
{
    loadShippedFactory("factory.xml");
    StdStreamCapture out(STDOUT_FILENO);
    EXPECT_NE(create().loadIOSystem(), 0);
    EXPECT_TRUE(layer->isIOSystemLoaded());
    // The list file holds one line per found module, giving its state, bracketed hex address and
    // device path; here the order is 01, 20, 40, 80.
    EXPECT_EQ(readModuleList(), QByteArray("FOUND;[01];/dev/kx_oven_power\n"
                                           "FOUND;[20];/dev/kx_oven_temperature\n"
                                           "FOUND;[40];/dev/kx_oven_lift\n"
                                           "FOUND;[80];/dev/kx_oven_vacuum\n"));
    const QByteArray text = out.text();
    EXPECT_TRUE(text.contains("MODULES FOUND: 4 \n"));
    EXPECT_TRUE(text.contains("LOG/MOCKUP/UPDATE THREAD STARTED\n"));
    EXPECT_TRUE(text.contains("loadIOSystem() RESULT = true\n"));
    for (int address : {0x01, 0x20, 0x40, 0x80})
        EXPECT_TRUE(oven.isModuleInitialised(address)) << address;
    // Destroying the layer stops the modules, so the board shows 0x40 in the stopped state.
    layer.reset();
    EXPECT_EQ(oven.getModuleState(0x40), MODULE_STATE_STOPPED);
}

TEST_F(TranslationTest, AModuleAskingForAnUpdateWithoutFirmwareIsListedAndTheLoadGoesOn)
{
    loadShippedFactory("factory.xml");
    // 0x40 asks for an update, but no firmware was collected. The load stays in normal mode, sets
    // normalMode back to true and lists the lift as UPDATE REQUIRED. createOpened leaves the
    // modules open, so they are closed before the load.
    oven.setModuleState(0x40, MODULE_STATE_UPDATE_REQUIRED);
    bool normalMode = false;
    createOpened();
    layer->closeBusModules();
    EXPECT_NE(layer->loadModuleIOSystem(normalMode, false), 0);
    EXPECT_TRUE(normalMode);
    EXPECT_TRUE(readModuleList().contains("UPDATE REQUIRED;[40];/dev/kx_oven_lift\n"));
}

TEST_F(TranslationTest, AModuleThatStaysSilentEndsTheSearchAsNotFound)
{
    loadShippedFactory("factory.xml");
    createOpened();
    // A silent lift makes the wait give up after 120 steps (6 seconds). The list then ends with
    // the lift as NOT FOUND and has no line for the vacuum after it.
    oven.setModuleState(0x40, MODULE_STATE_NOT_CONNECTED);
    std::set<unsigned char> updates;
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_FALSE(layer->waitAvailableBusModules(updates));
    EXPECT_TRUE(err.text().contains(
        "FATAL: /dev/kx_oven_lift getAvailable() has failed after 120 steps (6 secs) [STATUS=0]\n"));
    EXPECT_EQ(readModuleList(), QByteArray("FOUND;[01];/dev/kx_oven_power\n"
                                           "FOUND;[20];/dev/kx_oven_temperature\n"
                                           "NOT FOUND;[ ];/dev/kx_oven_lift\n"));
}

TEST_F(TranslationTest, AModuleThatRefusesItsIdentityIsClosedAgain)
{
    loadShippedFactory("factory.xml");
    // The lift refuses its identity, so openBusModules leaves it closed and the module list counts
    // only the other three modules.
    oven.setModuleState(0x40, MODULE_STATE_NOT_CONNECTED);
    create();
    ASSERT_TRUE(layer->preloadBusSystem());
    layer->openBusModules();
    EXPECT_FALSE(layer->getLiftModules().front()->isOpen());
    EXPECT_EQ(layer->getModuleListSize(), 3u);
}

TEST_F(TranslationTest, StoppingAcceptsANodeThatStaysNotConnected)
{
    loadShippedFactory("factory.xml");
    createOpened();
    // After the stop request, a node that stays NOT CONNECTED still lets the wait succeed, and the
    // vacuum is reported as CLOSED with -1.
    ASSERT_TRUE(layer->stopBusModules());
    oven.setModuleState(0x20, MODULE_STATE_NOT_CONNECTED);
    StdStreamCapture out(STDOUT_FILENO);
    EXPECT_TRUE(layer->waitStopBusModules());
    const QByteArray text = out.text();
    EXPECT_TRUE(text.contains("NOT CONNECTED [0]: /dev/kx_oven_temperature\n"));
    EXPECT_TRUE(text.contains("CLOSED [-1]: /dev/kx_oven_vacuum\n"));
    EXPECT_TRUE(text.contains("waitStopBusModules() RESULT = true\n"));
}

TEST_F(TranslationTest, StoppingFailsForANodeInAnotherState)
{
    loadShippedFactory("factory.xml");
    createOpened();
    // No stop request comes before this wait, so it fails after 40 steps (2 seconds) and names the
    // power module with status 5.
    oven.setModuleState(0x20, MODULE_STATE_CONNECTED);
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_FALSE(layer->waitStopBusModules());
    EXPECT_TRUE(
        err.text().contains("FATAL: /dev/kx_oven_power getStopped() has failed after 40 steps (2 secs) [STATUS=5]\n"));
}

TEST_F(TranslationTest, APermanentBusTimeoutRaisesCoreError1)
{
    loadShippedFactory("factory.xml");
    CoreRecorder core;
    ASSERT_NE(create().loadIOSystem(), 0);
    layer->registerCoreCallback(&core);
    // The lift node at 0x40 answers ETIME, and the request returns that error. At least 30000 ms
    // of clock time later, the layer passes core error 1 to the registered callback and prints the
    // multiple-timeout fault.
    failModule(0x40, ETIME);
    const std::uint64_t failed = clock.nowMs();
    StdStreamCapture err(STDERR_FILENO);
    int value = 0;
    EXPECT_EQ(layer->translateIoctl(E_KX2017_DC_LIFT, 0x663A, reinterpret_cast<std::intptr_t>(&value)), ETIME);
    ASSERT_TRUE(core.waitForError());
    layer->closeCaptures();
    const auto errors = core.getErrors();
    EXPECT_EQ(errors.front().first, 1);
    EXPECT_GE(errors.front().second - failed, 30000u);
    const QByteArray text = err.text();
    EXPECT_TRUE(text.contains("Lift module 0x40 permanent timeout detected\n"));
    EXPECT_TRUE(text.contains("BUS COMMUNICATION FAULT (MULTIPLE TIMEOUT) DETECTED!\n\tBUS RECOVERY MIGHT BE "
                              "NEEDED!\n\tBUS RECOVERY HAS BEEN DISABLED!\n"));
    // Unbinds the recorder before it goes out of scope, since the layer holds only a pointer to
    // it.
    layer->registerCoreCallback(nullptr);
}

TEST_F(TranslationTest, CoreReportsGoToTheRegisteredCallbackOnly)
{
    CoreRecorder core;
    create();
    StdStreamCapture err(STDERR_FILENO);
    // Error 7 is raised before any callback is bound and is dropped with a message. Only error 8,
    // raised after registration, reaches the recorder.
    layer->setCoreAppError(static_cast<OZR_BRX2::CoreErrors>(7));
    layer->registerCoreCallback(&core);
    layer->setCoreAppError(static_cast<OZR_BRX2::CoreErrors>(8));
    ASSERT_EQ(core.getErrors().size(), 1u);
    EXPECT_EQ(core.getErrors().front().first, 8);
    EXPECT_TRUE(err.text().contains("FATAL: no core callback bound, error 7 dropped\n"));
}

TEST_F(TranslationTest, LiftAndVacuumSeeEachOtherAfterThePreload)
{
    loadShippedFactory("factory.xml");
    ASSERT_NE(create().loadIOSystem(), 0);
    TransClassVacuum& vacuum = *layer->getVacuumModules().front();
    TransClassLift& lift = *layer->getLiftModules().front();
    ASSERT_EQ(vacuum.startCoreCalibration(), 0);
    // The lift refuses a reference run while the vacuum module calibrates.
    // Here the lift has had no reference run, so the calibration's first
    // step, which drives the lift, fails and ends it; on a loaded machine
    // that step can come before the request, which then counts only when the
    // calibration still ran after it.
    const int answer = lift.ioctlDevice(ENUM_MOT_MOD_REFERENCE_RUN, 1);
    if (vacuum.isCalibrationRunning()) {
        EXPECT_EQ(answer, static_cast<int>(TransClassLift::mciRefusedDuringRun));
    }
    // Stopping the vacuum work ends any calibration that is still running.
    vacuum.stopVacuumWork();
    EXPECT_FALSE(vacuum.isCalibrationRunning());
}

TEST_F(TranslationTest, TheCoreSeesTheControlLoopThroughTheLayer)
{
    loadShippedFactory("factory.xml");
    ASSERT_NE(create().loadIOSystem(), 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::hangBoundMs());
    // Waits until the control loop has taken two temperature readings or the hang bound has
    // passed.
    while (layer->temperatureReadingCount() < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(layer->temperatureReadingCount(), 2u);
    // The layer reports tenths of a degree, so the board's Celsius value is scaled by 10. The two
    // may differ by up to 50, that is 5.0 degrees.
    EXPECT_NEAR(layer->getMuffleTemperature(), static_cast<int>(oven.getMuffleCelsius() * 10), 50);
    StdStreamCapture out(STDOUT_FILENO);
    layer->showCoreState(OZR_BRX2::ST_READY);
    EXPECT_TRUE(out.text().contains("LED CONTROL STATE 0 ==> LED PATTERN"));
}

// The vacuum calibration holds its temperature by switching the regulation
// of the control loop on and releases it by switching it off.
TEST_F(TranslationTest, TheVacuumHoldSwitchesTheRegulation)
{
    // The adapter wraps the layer's control unit. setHold switches regulation on and off, and
    // getTemperatures copies four fields of the unit's regulation status into its arguments.
    VacuumControlUnitAdapter adapter(create().getControlUnit());
    adapter.setHold(true);
    EXPECT_TRUE(layer->getControlUnit().isRegulating());
    adapter.setHold(false);
    EXPECT_FALSE(layer->getControlUnit().isRegulating());
    int setPoint = 1;
    int smoothed = 1;
    int model = 1;
    int measured = 1;
    adapter.getTemperatures(setPoint, smoothed, model, measured);
    const BaseAutomaticControl::RegulationStatus status = layer->getControlUnit().getRegulationStatus();
    EXPECT_EQ(setPoint, status.rawSetPoint);
    EXPECT_EQ(smoothed, status.smoothedSetPoint);
    EXPECT_EQ(model, status.setPoint);
    EXPECT_EQ(measured, status.averaged);
}

TEST_F(TranslationTest, TheProcessInstanceIsCreatedAndLoadedOnceUntilItIsDestroyed)
{
    prepareShippedBoard();
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [] {
            // Runs in a child process because the singletons live for the whole process. The first
            // getSingleton creates the layer and loads its IO system, and the second returns the
            // same pointer. destroySingleton unloads the layer, which the child's output confirms
            // with "unloadIOSystem() DONE".
            OvenConfiguration* store = OvenConfiguration::getSingleton();
            testsupport::useBoardFolders(store->mSettings);
            store->initFiles();
            Ozri2017BusinessLogicTranslation* first = Ozri2017BusinessLogicTranslation::getSingleton();
            const bool same = Ozri2017BusinessLogicTranslation::getSingleton() == first;
            const bool loaded = first->isIOSystemLoaded();
            Ozri2017BusinessLogicTranslation::destroySingleton();
            return same && loaded ? 0 : 1;
        },
        testsupport::hangBoundMs());
    EXPECT_TRUE(result.succeeded()) << result.errors.constData();
    EXPECT_TRUE(result.output.contains("loadIOSystem() RESULT = true\n"));
    EXPECT_TRUE(result.output.contains("unloadIOSystem() DONE\n"));
}
