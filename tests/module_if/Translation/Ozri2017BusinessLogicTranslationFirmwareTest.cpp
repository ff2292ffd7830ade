/*
 * Tests how the business logic translation assigns firmware files to module addresses from the
 * revision table and the firmware folder, and how it runs module updates against a simulated
 * update device. FirmwareTest loads the shipped factory file, points the firmware folder at
 * /firmware and fetches the board's simulated update device, whose per-address script of states
 * drives each update. A test calls create() to build the layer, then calls collectFirmware,
 * updateModule or loadIOSystem. It reads the outcome back through the layer and through the text
 * captured from stdout and stderr. Loops over cases reset the layer after each case, so the next
 * create() starts from scratch.
 */
#include "module_if/Translation/Ozri2017BusinessLogicTranslation.h"

#include "module_if/Translation/DeviceRequests.h"
#include "sim/SimFirmwareUpdateDevice.h"
#include "tests/module_if/Translation/TranslationFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"

#include <QFile>

#include <chrono>
#include <thread>
#include <unistd.h>

using testsupport::StdStreamCapture;
using Files = std::map<unsigned char, std::string>;

namespace {

// One row of the revision table: module code, firmware file name, address list (empty for a
// general registration) and major version.
struct RevisionEntry
{
    const char* code;
    const char* name;
    const char* addresses;
    int major;
};

// Two motor firmware files; the tests use the second one as the dedicated file for address 0x41.
const char* const mcszMotor = "A-OZR-17M-MOT-2.hex";
const char* const mcszMotor41 = "B-OZR-17M-MOT-3.hex";

class FirmwareTest : public TranslationFixture
{
protected:
    FirmwareTest()
    {
        loadShippedFactory("factory.xml");
        configuration.mSettings.mFirmwareFolder = "/firmware";
        // The device is looked up by its path. A null result only fails the expectation, and later
        // tests call update-> without checking it again.
        update =
            dynamic_cast<sim::SimFirmwareUpdateDevice*>(oven.getDevice(sim::SimFirmwareUpdateDevice::mcszDevicePath));
        EXPECT_TRUE(update);
    }

    // Overwrites the first entries.size() slots of each revision array and sets the module count
    // to that size. Slots beyond the count keep their old values, and an empty vector sets the
    // count to 0.
    void setRevision(const std::vector<RevisionEntry>& entries)
    {
        AutoGenIf_Rev& revision = configuration.mRev;
        revision.mModuleCount.value = static_cast<int>(entries.size());
        for (std::size_t index = 0; index < entries.size(); ++index) {
            revision.mCode.value[index] = QString::fromLatin1(entries[index].code);
            revision.mName.value[index] = QString::fromLatin1(entries[index].name);
            revision.mAddrList.value[index] = QString::fromLatin1(entries[index].addresses);
            revision.mMajor.value[index] = entries[index].major;
        }
    }

    // Writes a file with the content hex into the firmware folder under the fixture directory; an
    // ASSERT failure here leaves only the helper.
    void addFolderFile(const char* name) { ASSERT_TRUE(dir.write(QStringLiteral("firmware/") + name, "hex")); }

    // Lets the translation thread work off the pending updates.
    bool waitForUpdates()
    {
        // Polls once per millisecond until no module update is running. It returns false if
        // updates are still running when the hang bound ends.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::hangBoundMs());
        while (std::chrono::steady_clock::now() < end) {
            if (layer->runningModuleUpdates() == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    sim::SimFirmwareUpdateDevice* update = nullptr;
};

} // namespace

TEST_F(FirmwareTest, RegistrationsGiveEachAddressItsFile)
{
    struct Case
    {
        const char* name;
        std::vector<RevisionEntry> entries;
        int ovenType;
        const char* folderFile;
        Files expected;
        const char* text;
    };
    // Each case gives the revision entries, the oven type written to mIdentType, an optional
    // folder file, the address-to-file map expected after collectFirmware and a text expected in
    // the output. A general MOT registration fills all four motor addresses 0x40 to 0x43. A
    // dedicated 0x41 entry, written as 0x41 or as 41, replaces only 0x41 whichever order the two
    // entries come in. NT takes 0x01 with oven type 0 but no address with type 5, where NTPLO
    // takes 0x01. A revision entry for 0x80 wins over the vacuum folder file.
    const Case cases[] = {
        {"general MOT",
         {{"MOT", mcszMotor, "", 2}},
         0,
         nullptr,
         {{0x40, mcszMotor}, {0x41, mcszMotor}, {0x42, mcszMotor}, {0x43, mcszMotor}},
         "FIRMWARE VERSION:  1. [MOT]\t02.00-0\t'A-OZR-17M-MOT-2.hex'\n"},
        {"dedicated 0x41 after general",
         {{"MOT", mcszMotor, "", 2}, {"MOT", mcszMotor41, "0x41", 3}},
         0,
         nullptr,
         {{0x40, mcszMotor}, {0x41, mcszMotor41}, {0x42, mcszMotor}, {0x43, mcszMotor}},
         "\t[MOT]\t0x41 (dedicated)\n"},
        {"general does not displace dedicated",
         {{"MOT", mcszMotor41, "41", 3}, {"MOT", mcszMotor, "", 2}},
         0,
         nullptr,
         {{0x40, mcszMotor}, {0x41, mcszMotor41}, {0x42, mcszMotor}, {0x43, mcszMotor}},
         "\t[MOT]\t0x41 (dedicated)\n"},
        {"NT on an ordinary oven", {{"NT", "nt.hex", "", 1}}, 0, nullptr, {{0x01, "nt.hex"}}, "oven is NO plorinax"},
        {"NT on the modular sintering oven",
         {{"NT", "nt.hex", "", 1}},
         5,
         nullptr,
         {},
         "EMPTY FIRMWARE DESCRIPTOR: [NT]\t'nt.hex'\n"},
        {"NTPLO on the modular sintering oven",
         {{"NTPLO", "ntplo.hex", "", 1}},
         5,
         nullptr,
         {{0x01, "ntplo.hex"}},
         "oven is modular plorinax"},
        {"code from the file name",
         {{"", "x-ozr-17m-tmp-1.hex", "", 1}},
         0,
         nullptr,
         {{0x20, "x-ozr-17m-tmp-1.hex"},
          {0x21, "x-ozr-17m-tmp-1.hex"},
          {0x22, "x-ozr-17m-tmp-1.hex"},
          {0x23, "x-ozr-17m-tmp-1.hex"}},
         "qsKEY: TMP \n"},
        {"no code, unknown name",
         {{"", "other.bin", "", 1}},
         0,
         nullptr,
         {},
         "EMPTY FIRMWARE DESCRIPTOR: []\t'other.bin'\n"},
        {"empty entry", {{"", "", "", 0}}, 0, nullptr, {}, "EMPTY FIRMWARE DESCRIPTOR\n"},
        {"folder file for the vacuum",
         {},
         0,
         "C-OZR-17M-VAC-1.hex",
         {{0x80, "C-OZR-17M-VAC-1.hex"}},
         "FIRMWARE VERSION: [VAC]\t0x80\t00.00-0\t'C-OZR-17M-VAC-1.hex'\n"},
        {"revision before folder",
         {{"VAC", "vac.hex", "0x80", 4}},
         0,
         "C-OZR-17M-VAC-1.hex",
         {{0x80, "vac.hex"}},
         "\t[VAC]\t0x80 (dedicated)\n"},
    };
    // Each pass removes the vacuum folder file first, so a file written for an earlier case does
    // not carry over. The revision entries and the oven type are overwritten for every case.
    for (const Case& test : cases) {
        setRevision(test.entries);
        configuration.mFactory.mIdentType.value = test.ovenType;
        QFile::remove(dir.filePath(QStringLiteral("firmware/C-OZR-17M-VAC-1.hex")));
        if (test.folderFile)
            addFolderFile(test.folderFile);
        // Both streams are captured because the expected text can come out on either of them.
        StdStreamCapture out(STDOUT_FILENO);
        StdStreamCapture err(STDERR_FILENO);
        create().collectFirmware();
        const QByteArray text = out.text() + err.text();
        EXPECT_EQ(layer->getFirmwareFiles(), test.expected) << test.name;
        EXPECT_TRUE(text.contains(test.text)) << test.name << "\n" << text.constData();
        // Destroying the layer lets the next create() build a fresh one for the next case.
        layer.reset();
    }
}

TEST_F(FirmwareTest, AFolderFileGetsVersionZeroAndTheRevisionItsOwn)
{
    // One revision entry at 0x40 with major 2, plus a vacuum file found only in the folder, give
    // exactly two descriptors. The folder one sits at 0x80 with major 0.
    setRevision({{"MOT", mcszMotor, "0x40", 2}});
    addFolderFile("C-OZR-17M-VAC-1.hex");
    create().collectFirmware();
    const auto descriptors = layer->getFirmwareDescriptors();
    ASSERT_EQ(descriptors.size(), 2u);
    EXPECT_EQ(descriptors.at(0x40).major, 2);
    EXPECT_EQ(descriptors.at(0x80).major, 0);
    EXPECT_EQ(descriptors.at(0x80).address, 0x80u);
}

TEST_F(FirmwareTest, AnActiveUpdateThatFinishesSucceeds)
{
    // The script lists the states the simulated device reports for 0x41 in turn; 3, 3, then 5 ends
    // in success. The request log then holds three requests with code 0x67FF to 0x41, one per
    // scripted state.
    update->setScript(0x41, {3, 3, 5});
    StdStreamCapture out(STDOUT_FILENO);
    EXPECT_TRUE(create().updateModule(0x41, "fw.hex"));
    EXPECT_TRUE(out.text().contains("MODULE (0x41) UPDATE HAS BEEN SUCCESSFUL!\n"));
    ASSERT_EQ(update->getStarts().size(), 1u);
    EXPECT_EQ(update->getStarts().front().address, 0x41);
    EXPECT_EQ(update->getStarts().front().fileName, "fw.hex");
    EXPECT_EQ(oven.getRequestLog().entriesOf(0x41, 0x67FF).size(), 3u);
}

TEST_F(FirmwareTest, UpdatesThatStallOrFailEndAsFailures)
{
    struct Case
    {
        std::vector<int> script;
        const char* text;
    };
    // A script of {1} stays at state 1, and the update gives up after 11 unchanged steps. A script
    // of {3, -4} reaches a negative state on its second poll and fails there.
    const Case cases[] = {
        {{1}, "Module 0x41 update stalled 11 steps at state 1\n"},
        {{3, -4}, "ERROR: Module 0x41 update ioctl 0 state -4!\n"},
    };
    for (const Case& test : cases) {
        update->setScript(0x41, test.script);
        StdStreamCapture err(STDERR_FILENO);
        EXPECT_FALSE(create().updateModule(0x41, "fw.hex"));
        const QByteArray text = err.text();
        EXPECT_TRUE(text.contains(test.text)) << text.constData();
        EXPECT_TRUE(text.contains("ERROR: MODULE (0x41) UPDATE HAS FAILED!\n"));
        layer.reset();
    }
    // The request log is never cleared between the two cases, so it holds the requests of both: 12
    // from the stalled run and 2 from the failed one.
    EXPECT_EQ(oven.getRequestLog().entriesOf(0x41, 0x67FF).size(), 12u + 2u);
}

TEST_F(FirmwareTest, RefusesAnUpdateWithoutNameOrAddress)
{
    // A null file name and the addresses 0x00 and 0xFF are each refused before any update is
    // started on the device.
    create();
    EXPECT_FALSE(layer->updateModule(0x41, nullptr));
    EXPECT_FALSE(layer->updateModule(0x00, "fw.hex"));
    EXPECT_FALSE(layer->updateModule(0xFF, "fw.hex"));
    EXPECT_TRUE(update->getStarts().empty());
}

TEST_F(FirmwareTest, AnUpdatedModuleComesBackWithTheReload)
{
    setRevision({{"MOT", mcszMotor, "", 2}});
    // Marks 0x40 as needing an update. loadIOSystem then returns non-zero but leaves the IO system
    // unloaded, with an empty module list and the motor file queued for 0x40.
    oven.setUpdateRequired(0x40, true);
    update->setScript(0x40, {3, 3, 5});
    StdStreamCapture out(STDOUT_FILENO);
    ASSERT_NE(create().loadIOSystem(), 0);
    EXPECT_FALSE(layer->isIOSystemLoaded());
    EXPECT_EQ(layer->getModuleListSize(), 0u);
    EXPECT_EQ(layer->getPendingUpdates(), (Files{{0x40, mcszMotor}}));
    ASSERT_TRUE(layer->isModuleUpdatePending());
    // Lets the translation thread finish the queued update before the reload is asked for.
    ASSERT_TRUE(waitForUpdates());
    // Clearing the log makes the start request checked below come only from the reload.
    oven.getRequestLog().clear();
    EXPECT_EQ(layer->reloadModuleIOSystem(), OZR_BRX2::ICoreTranslation::ModuleReload::Finished);
    EXPECT_TRUE(layer->isIOSystemLoaded());
    EXPECT_EQ(layer->getModuleListSize(), 4u);
    EXPECT_TRUE(oven.isModuleInitialised(0x40));
    EXPECT_FALSE(oven.getRequestLog().entriesOf(0x40, ENUM_OVEN_COMMON_MOD_START).empty());
    ASSERT_EQ(update->getStarts().size(), 1u);
    EXPECT_EQ(update->getStarts().front().fileName, mcszMotor);
    const QByteArray text = out.text();
    EXPECT_TRUE(text.contains("MODULE FIRMWARE: [40]\t'A-OZR-17M-MOT-2.hex'\n"));
    // The general motor file is registered for all four motor addresses, but only 0x40 asks for an
    // update, so the file is reported as ignored for 0x41.
    EXPECT_TRUE(text.contains("FIRMWARE FILE IGNORED: [41]\t'A-OZR-17M-MOT-2.hex'\n"));
    EXPECT_TRUE(text.contains("loadModuleIOSystem() RESULT = true [MODULE FIRMWARE UPDATE MODE 1]\n"));
    // After the update has run, no firmware files are left registered.
    EXPECT_TRUE(layer->getFirmwareFiles().empty());
}

TEST_F(FirmwareTest, AModuleThatKeepsAskingFailsTheSixthPass)
{
    setRevision({{"MOT", mcszMotor, "", 2}});
    oven.setUpdateRequired(0x40, true);
    // A script of {-1} makes every update fail while the board keeps reporting that 0x40 needs
    // one.
    update->setScript(0x40, {-1});
    create().collectFirmware();
    ASSERT_TRUE(layer->preloadBusSystem());
    bool normalMode = true;
    // In each of five passes, the load switches to update mode (normalMode becomes false), queues
    // one update, and runNextUpdate runs it to failure and leaves nothing pending. The second
    // argument is false only on the first pass.
    for (int pass = 1; pass <= 5; ++pass) {
        ASSERT_NE(layer->loadModuleIOSystem(normalMode, pass > 1), 0) << pass;
        EXPECT_FALSE(normalMode);
        ASSERT_TRUE(layer->isModuleUpdatePending());
        EXPECT_FALSE(layer->runNextUpdate());
        EXPECT_FALSE(layer->isModuleUpdatePending());
    }
    StdStreamCapture out(STDOUT_FILENO);
    // The sixth load returns 0 and reports that the retries failed. By then the device has seen
    // exactly five starts, one per pass.
    EXPECT_EQ(layer->loadModuleIOSystem(normalMode, true), 0);
    EXPECT_FALSE(layer->isIOSystemLoaded());
    EXPECT_TRUE(out.text().contains("loadModuleIOSystem() MULTIPLE (6) MODULE UPDTAE RETRIES FAILED!\n"));
    EXPECT_EQ(update->getStarts().size(), 5u);
}

TEST_F(FirmwareTest, AReloadWhileAModuleStillAsksStartsTheNextPass)
{
    setRevision({{"MOT", mcszMotor, "", 2}});
    oven.setUpdateRequired(0x40, true);
    update->setScript(0x40, {-1});
    ASSERT_NE(create().loadIOSystem(), 0);
    ASSERT_TRUE(layer->isModuleUpdatePending());
    ASSERT_TRUE(waitForUpdates());
    // After the first update fails, the module still asks for one, so the reload answers Running
    // instead of Finished and starts a second update; the device then counts two starts and the IO
    // system stays unloaded.
    EXPECT_EQ(layer->reloadModuleIOSystem(), OZR_BRX2::ICoreTranslation::ModuleReload::Running);
    ASSERT_TRUE(waitForUpdates());
    EXPECT_EQ(update->getStarts().size(), 2u);
    EXPECT_FALSE(layer->isIOSystemLoaded());
}

// A terminating signal ends a running update at its next poll.
TEST_F(FirmwareTest, TerminationEndsAnUpdateAsAFailure)
{
    // State 3 alone never ends the update, so only the termination can end it. The child process
    // keeps the flag set by the static setMainProcTerminated out of this process, and the child
    // exits with 0 only when updateModule returns false.
    update->setScript(0x41, {3});
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [this] {
            Ozri2017BusinessLogicTranslation translation(configuration);
            Ozri2017BusinessLogicTranslation::setMainProcTerminated();
            return translation.updateModule(0x41, "fw.hex") ? 1 : 0;
        },
        testsupport::hangBoundMs());
    EXPECT_TRUE(result.succeeded()) << result.errors.constData();
    EXPECT_TRUE(result.output.contains("TERMINATED FROM CONSOLE mainProcTerminated()!\n"));
    EXPECT_TRUE(result.errors.contains("ERROR: MODULE (0x41) UPDATE HAS FAILED!\n"));
}
