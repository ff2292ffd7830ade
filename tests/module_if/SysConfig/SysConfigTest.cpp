/*
 * Drives the oven configuration through start-up, its setters and counters, and restarts. Each
 * change is checked in the in-memory record, in the backing store's keys and in the XML files on
 * disk. Tests that make the program exit or that create the process-wide singletons run in a child
 * process, so the test runner survives and keeps its own state. A restart is a second start() over
 * the same files, which is how persistence is checked.
 */
#include "tests/module_if/SysConfig/SysConfigFixture.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"

#include <QFile>

#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using OZR_BRX2::SysConfig;
using OZR_BRX2::SysConfigRecord;

using SysConfigLoadTest = SysConfigFixture;
using SysConfigTest = SysConfigFixture;

// Only the control-unit files exist before start, so every other file is restored from defaults;
// the start-up then counts itself as the first one and is saved with a zero timestamp.
TEST_F(SysConfigLoadTest, FirstStartUpCountsItselfInTheRestoredFiles)
{
    testsupport::StdStreamCapture errors(2);
    start();
    const QByteArray warnings = errors.text();

    EXPECT_EQ(store->mOp.mUp.value, 1);
    EXPECT_TRUE(dir.read("ovendata/rto.xml").contains("Up=\"1\""));
    EXPECT_TRUE(dir.read("ovendata/rto.xml").contains("TS=\"0\""));
    EXPECT_EQ(record().warning_operating_minutes, 180000);
    EXPECT_EQ(record().warning_burning_minutes, 180000);
    EXPECT_EQ(record().warning_clean_burning_minutes, 60000);
    EXPECT_STREQ(record().name, "Oven");
    EXPECT_EQ(record().standby_temperature, 400);
    EXPECT_EQ(record().sound, 56);
    // No module lists in the restored factory file: the module values stay 0.
    EXPECT_EQ(record().vacuum_calibration, 0);
    EXPECT_EQ(record().evac_time, 0);
    EXPECT_EQ(record().factory_offset, 0);
    EXPECT_TRUE(printed.contains("\tWarnings:           = 180000 | 180000 | 60000 \n"));
    EXPECT_TRUE(printed.contains("\tStartups:           = 1 \n"));
    // The missing revision file is reported once on standard error and does not stop the start-up.
    EXPECT_EQ(warnings.count("WARNING: FIRMWARE XML has not been found!\n"), 1);
}

TEST_F(SysConfigLoadTest, ReadsTheFilesInItsOrder)
{
    ASSERT_TRUE(dir.write("data/firmware/revision.xml", "<Rev><Module Name=\"lift.hex\"/></Rev>"));
    testsupport::StdStreamCapture errors(2);
    start(123);
    EXPECT_FALSE(errors.text().contains("FIRMWARE"));

    int position = 0;
    for (const char* line :
         {"LOADING CONFIG FROM XML\n", "--- FACTORY ---\n", "\tserial_number      = ''\n", "--- USER ---\n",
          "\tname                        = 'Oven'\n", "--- CONTROL ---\n", "regulator file: ", "--- RUN TIME ---\n",
          "\tOperating minutes   = 0\n", "--- EXT RUN TIME ---\n", "\tDate firstrun               = ''\n",
          "--- MODULE REVISION ---\n"}) {
        // Searching from the last match's position makes the test fail when a section is printed
        // out of order, not only when it is missing.
        const int found = printed.indexOf(line, position);
        EXPECT_GE(found, position) << line;
        position = found;
    }
    // The revision file written above lists one module, and the revision given to start() reaches
    // the record unchanged.
    EXPECT_EQ(store->mRev.mModuleCount.value, 1);
    EXPECT_EQ(record().bsp_revision, 123u);
}

// Each file but the revision file is needed: the board ends with exit
// status 1 after the report of the failing step.
TEST_F(SysConfigLoadTest, AFileItCannotReadEndsTheProgram)
{
    const struct
    {
        const char* file;
        unsigned number;
        const char* failingStep;
        const char* nextStep;
    } cases[] = {
        {"system/factory.xml", 32, "--- FACTORY ---", "--- USER ---"},
        {"system/user.xml", 39, "--- USER ---", "--- CONTROL ---"},
        // The control-unit file of the default oven type 3.
        {"etc/cu.topazglow.xml", 46, "--- CONTROL ---", "--- RUN TIME ---"},
        {"ovendata/rto.xml", 53, "--- RUN TIME ---", "--- EXT RUN TIME ---"},
        {"ovendata/extRto.xml", 60, "--- EXT RUN TIME ---", "--- MODULE REVISION ---"},
    };
    // Each case breaks one file, so the steps before it succeed and the program stops at that
    // file's step.
    for (const auto& failing : cases) {
        SCOPED_TRACE(failing.file);
        ASSERT_TRUE(dir.write(failing.file, "<broken"));
        // The failing load ends the process, so it runs in a child process bounded by hangBoundMs
        // instead of inside the test runner.
        const platform::ProcessResult result = testsupport::ChildProcess::run(
            [] {
                auto board = preparedStore();
                SysConfig config(board.get());
                return 0;
            },
            testsupport::hangBoundMs());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.output.contains(failing.failingStep));
        EXPECT_FALSE(result.output.contains(failing.nextStep));
        EXPECT_TRUE(result.errors.contains("FATAL: retrieveXML('" + dir.localPath(failing.file) + "') has failed!"));
        EXPECT_TRUE(result.errors.contains(QByteArray("FATAL ERROR # ") + QByteArray::number(failing.number) +
                                           " @ module_if/sysconfig\n"));
        // Removing the broken file lets the next case's start-up restore it from defaults, and
        // writeControlUnit puts back a control-unit file that a case may have broken.
        QFile::remove(dir.filePath(failing.file));
        writeControlUnit();
    }
}

TEST_F(SysConfigLoadTest, TheBoardHasOneRecordOverTheStoresSingleton)
{
    // Runs in a child process so the singletons created here do not outlive this test in the
    // runner's process.
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [] {
            OvenConfiguration* board = OvenConfiguration::getSingleton();
            board->mSettings = preparedStore()->mSettings;
            board->initFiles();
            SysConfig* config = SysConfig::getSingleton();
            // Repeated calls and the static pointer must all name the same object; exit code 2
            // reports any mismatch to the parent.
            const bool single = config == SysConfig::getSingleton() && config == SysConfig::mpSingleton;
            const bool loaded = config->getOvenConfiguration() == board && board->mOp.mUp.value == 1;
            return single && loaded ? 0 : 2;
        },
        testsupport::hangBoundMs());
    EXPECT_EQ(result.exitCode, 0) << result.errors.constData();
    // The loading banner appears only once, so the second getSingleton() call did not load the
    // files again.
    EXPECT_EQ(result.output.count("LOADING CONFIG FROM XML\n"), 1);
}

TEST_F(SysConfigLoadTest, TheRecordShowsThirtyOneCharactersOfALongName)
{
    const QByteArray name = "Furnace in the back room, left 1234";
    ASSERT_EQ(name.size(), 35);
    writeGroup("system/user.xml", "User", "Config", "Name=\"" + name + "\"");
    start();
    EXPECT_EQ(store->mUser.mName.value, QString::fromLatin1(name));
    // The store keeps all 35 characters, while the record's text field keeps 31 and leaves room
    // for the terminator.
    EXPECT_EQ(QByteArray(record().name), name.left(31));
}

TEST_F(SysConfigTest, CountersSurviveARestart)
{
    start();
    const std::time_t before = std::time(nullptr);
    // These two operating minutes plus three from the burning minutes below give the 5 checked
    // after the restart, because each burning minute also counts as an operating minute.
    sys->incOperatingMinutes();
    sys->incOperatingMinutes();
    for (int minute = 0; minute < 3; ++minute)
        sys->incBurningMinutes();
    sys->incNumberPrograms();
    sys->incProgramsVac();
    sys->incProgramsPress();
    sys->incProgramsSinter();
    sys->incProgramsSinterSpeed();
    sys->incProgramsCleanFiring();
    sys->incProgramsTempJustage();
    sys->incProgramsTempJustage();
    sys->setDateFirstRun("07.08.2020");
    sys->setDateVacJustage("05.06.2021");
    sys->toggleActiveStandby();
    // Raises the operating warning from its 180000 default to 180600.
    sys->addOperatingWarning(600);
    const std::time_t after = std::time(nullptr);

    // The restart reads everything back from the files and counts a second start-up.
    start();
    EXPECT_EQ(store->mOp.mUp.value, 2);
    EXPECT_EQ(record().operating_minutes, 5);
    EXPECT_EQ(record().burning_minutes_device, 3);
    EXPECT_EQ(record().burning_minutes_muffel, 3);
    EXPECT_EQ(record().burning_minutes_clean, 3);
    EXPECT_EQ(record().number_programs, 1);
    EXPECT_EQ(record().active_standby, 1);
    EXPECT_EQ(record().warning_operating_minutes, 180600);
    const int programs[] = {record().programs_vac,         record().programs_press,
                            record().programs_sinter,      record().programs_sinterspeed,
                            record().programs_cleanfiring, record().programs_tempjustage};
    EXPECT_EQ(std::vector<int>(std::begin(programs), std::end(programs)), (std::vector<int>{1, 1, 1, 1, 1, 2}));
    EXPECT_STREQ(record().date_firstrun, "07.08.2020");
    EXPECT_STREQ(record().date_vacjustage, "05.06.2021");
    EXPECT_STREQ(record().date_cleanfiring, "");
    // The saved timestamp lies between the clock readings taken around the calls.
    EXPECT_GE(store->mOp.mTS.value, before);
    EXPECT_LE(store->mOp.mTS.value, after);
}

TEST_F(SysConfigTest, ConcurrentIncrementsLoseNothing)
{
    start();
    // Four threads run 25 rounds each; every round adds one burning minute and two operating
    // minutes (one directly, one through the burning minute), so 200 operating and 100 burning
    // minutes are expected.
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([this] {
            for (int round = 0; round < kRounds; ++round) {
                sys->incBurningMinutes();
                sys->incOperatingMinutes();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(record().operating_minutes, 2 * kThreads * kRounds);
    EXPECT_EQ(record().burning_minutes_device, kThreads * kRounds);
    // The restart checks that the values last written to the file are the final ones as well.
    start();
    EXPECT_EQ(record().operating_minutes, 2 * kThreads * kRounds);
    EXPECT_EQ(record().burning_minutes_clean, kThreads * kRounds);
}

TEST_F(SysConfigTest, TextsKeepThirtyOneBytesInRecordKeyAndFile)
{
    start();
    const QByteArray serial = "SN-0123456789-0123456789-0123456789-0123";
    ASSERT_EQ(serial.size(), 40);
    testsupport::StdStreamCapture out(1);
    sys->setSerialNumber(serial.constData());
    const QByteArray cut = serial.left(31);
    // The 40-byte serial is cut to its first 31 bytes in the log, the record, the store key and
    // the factory file alike.
    EXPECT_TRUE(out.text().contains("LOG: \"factory.serial -> '" + cut + "'\"\n"));
    EXPECT_EQ(QByteArray(record().serial_number), cut);
    EXPECT_EQ(store->mFactory.mIdentSN.value, QString::fromLatin1(cut));
    EXPECT_TRUE(dir.read("system/factory.xml").contains("SN=\"" + cut + "\""));

    // A 32-byte field of the panel, filled to the end without a terminator:
    // no byte beyond the 31st is read.
    std::unique_ptr<char[]> field(new char[SysConfigRecord::kTextSize]);
    // The buffer holds exactly kTextSize 'K' bytes and no terminator, so a setter that read
    // further would leave the allocation.
    std::memset(field.get(), 'K', SysConfigRecord::kTextSize);
    sys->setName(field.get());
    EXPECT_EQ(QByteArray(record().name), QByteArray(31, 'K'));
    EXPECT_EQ(store->mUser.mName.value, QString(31, QLatin1Char('K')));
    EXPECT_TRUE(dir.read("system/user.xml").contains("Name=\"" + QByteArray(31, 'K') + "\""));
}

TEST_F(SysConfigTest, ACutTextEndsWithAWholeCharacter)
{
    start();
    // The name is 33 bytes long. Cutting it at 31 would split the two-byte a-umlaut, which sits at
    // bytes 31 and 32, so the whole character is dropped and 30 bytes are kept.
    const QByteArray name = QByteArray(30, 'a') + "\xC3\xA4" + "b"; // 30 letters, a-umlaut, b
    sys->setName(name.constData());
    EXPECT_EQ(QByteArray(record().name), QByteArray(30, 'a'));
    EXPECT_EQ(store->mUser.mName.value, QString(30, QLatin1Char('a')));

    // 29 letters plus the two-byte character fill exactly 31 bytes, so nothing is cut.
    const QByteArray fits = QByteArray(29, 'a') + "\xC3\xA4";
    sys->setDateCleanFiring(fits.constData());
    EXPECT_EQ(QByteArray(record().date_cleanfiring), fits);
    EXPECT_EQ(store->mExtOp.mDateCleanFiring.value, QString::fromUtf8(fits));
}

TEST_F(SysConfigTest, UserSettersSaveTheUserFile)
{
    start();
    const struct
    {
        std::function<void(int)> set;
        std::int32_t SysConfigRecord::*field;
        const char* attribute;
    } setters[] = {
        {[this](int v) { sys->setLiftSpeed(v); }, &SysConfigRecord::lift_speed, "LSpeed"},
        {[this](int v) { sys->setStandbyTemperature(v); }, &SysConfigRecord::standby_temperature, "STemp"},
        {[this](int v) { sys->setEcoStandbyTemperature(v); }, &SysConfigRecord::eco_standby_temperature, "EcoTemp"},
        {[this](int v) { sys->setMinStandbyTemperature(v); }, &SysConfigRecord::min_standby_temperature, "MinSTemp"},
        {[this](int v) { sys->setMaxStandbyTemperature(v); }, &SysConfigRecord::max_standby_temperature, "MaxSTemp"},
        {[this](int v) { sys->setSound(v); }, &SysConfigRecord::sound, "Snd"},
        {[this](int v) { sys->setUserOffset(v); }, &SysConfigRecord::user_offset, "UOffset"},
        {[this](int v) { sys->setPosition(v); }, &SysConfigRecord::position, "Pos"},
        {[this](int v) { sys->setCleaningEnabled(v); }, &SysConfigRecord::cleaning_enabled, "Clean"},
    };
    // Each setter gets its own value, 12 through 20 in table order.
    int value = 11;
    for (const auto& setter : setters) {
        SCOPED_TRACE(setter.attribute);
        setter.set(++value);
        EXPECT_EQ(record().*setter.field, value);
        // The leading space keeps STemp from matching inside MinSTemp or MaxSTemp.
        EXPECT_TRUE(dir.read("system/user.xml")
                        .contains(QByteArray(" ") + setter.attribute + "=\"" + QByteArray::number(value) + "\""));
    }
}

TEST_F(SysConfigTest, ModuleSettersWriteTheFirstModuleWhenTheFactoryFileHasOne)
{
    // Two vacuum modules are listed; the setters change only the first module's key.
    ASSERT_TRUE(dir.write("system/factory.xml", "<Factory><Config><VacuumModule VacCal=\"900\"/>"
                                                "<VacuumModule VacCal=\"901\"/></Config></Factory>"));
    start();
    testsupport::StdStreamCapture out(1);
    sys->setVacuumCalibration(1013);
    sys->setEvacTime(30);
    // Deleting the file before the last setter shows that the setter writes the whole factory file
    // again, including the vacuum values set earlier.
    ASSERT_TRUE(QFile::remove(dir.filePath("system/factory.xml")));
    sys->setTemperatureOffset(-5);
    const QByteArray log = out.text();

    EXPECT_EQ(store->mFactory.mVacuumModuleVacCal.value[0], 1013);
    EXPECT_EQ(store->mFactory.mVacuumModuleVacCal.value[1], 901);
    EXPECT_EQ(store->mFactory.mVacuumModuleEvacTime.value[0], 30);
    // No temperature module: the record changes, the key keeps its default
    // and the file is saved all the same.
    EXPECT_EQ(record().factory_offset, -5);
    EXPECT_EQ(store->mFactory.mTemperatureModuleFOffset.value[0], 0);
    EXPECT_TRUE(dir.exists("system/factory.xml"));
    EXPECT_TRUE(dir.read("system/factory.xml").contains("VacCal=\"1013\""));
    EXPECT_TRUE(log.contains("LOG: \"factory.vacuum_calibration -> '1013'\"\n"));
    EXPECT_TRUE(log.contains("LOG: \"factory.evac_time -> '30'\"\n"));
    EXPECT_TRUE(log.contains("LOG: \"factory.temperature_offset -> '-5'\"\n"));
}

TEST_F(SysConfigTest, WarningLimitsGrowOnlyByPositiveMinutes)
{
    start();
    testsupport::StdStreamCapture out(1);
    sys->addBurningWarning(600);
    // Zero and negative minutes leave the limit at 180600, yet each of the three calls still logs
    // the limit.
    sys->addBurningWarning(0);
    sys->addBurningWarning(-50);
    // Adding 180000 to the 180000 default gives 360000.
    sys->addOperatingWarning(180000);
    const QByteArray log = out.text();
    EXPECT_EQ(record().warning_burning_minutes, 180600);
    EXPECT_EQ(store->mOp.mWBurn.value, 180600);
    EXPECT_EQ(record().warning_operating_minutes, 360000);
    EXPECT_EQ(log.count("LOG: \"run.warning_burning_minutes -> '180600'\"\n"), 3);
    EXPECT_TRUE(dir.read("ovendata/rto.xml").contains("WOper=\"360000\""));
}

TEST_F(SysConfigTest, ANewMuffleStartsWithTheDefaultWarning)
{
    start();
    sys->incBurningMinutes();
    sys->addBurningWarning(600);
    sys->addOperatingWarning(600);
    testsupport::StdStreamCapture out(1);
    // The reset zeroes the muffle minutes and returns the burning warning to its 180000 default,
    // while the device minutes and the operating warning keep their values.
    sys->resetMuffleMinutes();
    const QByteArray log = out.text();

    EXPECT_EQ(record().burning_minutes_muffel, 0);
    EXPECT_EQ(record().warning_burning_minutes, 180000);
    EXPECT_EQ(record().burning_minutes_device, 1);
    const QByteArray file = dir.read("ovendata/rto.xml");
    EXPECT_TRUE(file.contains("Muffle=\"0\""));
    EXPECT_TRUE(file.contains("WBurn=\"180000\""));
    EXPECT_TRUE(file.contains("WOper=\"180600\""));
    EXPECT_TRUE(log.contains("LOG: \"run.burning_minutes_muffel -> '0'\"\n"));
    EXPECT_TRUE(log.contains("LOG: \"run.warning_burning_minutes -> '180000'\"\n"));
}

TEST_F(SysConfigTest, ResetsAndTheStandbyToggleReachTheRunTimeFile)
{
    start();
    sys->incBurningMinutes();
    sys->incNumberPrograms();

    // Sets the clean-firing minutes to 18000 rather than adding to the one minute counted above,
    // and saves the file.
    sys->forceCleanFiringDue();
    EXPECT_EQ(record().burning_minutes_clean, 18000);
    EXPECT_TRUE(dir.read("ovendata/rto.xml").contains("Clean=\"18000\""));
    sys->resetCleanMinutes();
    EXPECT_EQ(record().burning_minutes_clean, 0);
    EXPECT_TRUE(dir.read("ovendata/rto.xml").contains("Clean=\"0\""));

    testsupport::StdStreamCapture out(1);
    sys->resetNumberPrograms();
    EXPECT_TRUE(out.text().contains("LOG: \"run.number_programs -> '0'\"\n"));
    EXPECT_EQ(record().number_programs, 0);
    EXPECT_TRUE(dir.read("ovendata/rto.xml").contains("Pgms=\"0\""));

    // The toggle flips between 0 and 1 and saves each state.
    sys->toggleActiveStandby();
    EXPECT_EQ(record().active_standby, 1);
    EXPECT_TRUE(dir.read("ovendata/rto.xml").contains("Standby=\"1\""));
    sys->toggleActiveStandby();
    EXPECT_EQ(record().active_standby, 0);
    EXPECT_EQ(store->mOp.mStandby.value, 0);
}

TEST_F(SysConfigTest, SinterFurnacesClampTheirStandbyTemperatures)
{
    const struct
    {
        int ovenType;
        bool clamped;
        int expected[4]; // standby, eco, minimum, maximum
    } cases[] = {
        {5, true, {200, 100, 100, 200}},
        {2, true, {200, 100, 100, 200}},
        {0, false, {400, 100, 150, 600}},
        {3, false, {400, 100, 150, 600}},
    };
    // Only types 5 and 2, the sintering types, change here: standby 400, minimum 150 and maximum
    // 600 become 200, 100 and 200, the eco value stays 100, and only these types make the call
    // return true. The user file holds the resulting values either way.
    for (const auto& oven : cases) {
        SCOPED_TRACE(oven.ovenType);
        ASSERT_TRUE(dir.write("system/factory.xml", "<Factory><Config><Ident Type=\"" +
                                                        QByteArray::number(oven.ovenType) + "\"/></Config></Factory>"));
        writeGroup("system/user.xml", "User", "Config",
                   "STemp=\"400\" EcoTemp=\"100\" MinSTemp=\"150\" MaxSTemp=\"600\"");
        start();
        EXPECT_EQ(sys->clampStandbyTemperatures(), oven.clamped);
        EXPECT_EQ(record().standby_temperature, oven.expected[0]);
        EXPECT_EQ(record().eco_standby_temperature, oven.expected[1]);
        EXPECT_EQ(record().min_standby_temperature, oven.expected[2]);
        EXPECT_EQ(record().max_standby_temperature, oven.expected[3]);
        const QByteArray file = dir.read("system/user.xml");
        EXPECT_TRUE(file.contains("STemp=\"" + QByteArray::number(oven.expected[0]) + "\""));
        EXPECT_TRUE(file.contains("MaxSTemp=\"" + QByteArray::number(oven.expected[3]) + "\""));
    }
}

TEST_F(SysConfigTest, TheMissingModuleComesFromTheModuleList)
{
    start();
    const struct
    {
        const char* list;
        const char* missing;
    } cases[] = {
        {"FOUND;0x40;/dev/kx_oven_lift\nNOT FOUND;0x80;/dev/kx_oven_vacuum\n", "Vacuum module"},
        {"NOT FOUND;0x80\n", ""},
        {"NOT FOUND;0x10;/dev/kx_oven_other\n", "/dev/kx_oven_other"},
        {"NOT FOUND;0x01;/dev/kx_oven_power\r\nNOT FOUND;0x20;/dev/kx_oven_temperature\r\n", "Temperature module"},
        {"not found;0x40;/dev/kx_oven_lift\n", ""},
        {"NOT FOUND;0x40;/dev/kx_oven_lift;extra\n", ""},
        {"NOT FOUND;0x40;/dev/a_device_node_with_a_long_long_name\n", "/dev/a_device_node_with_a_long_"},
        {nullptr, ""},
    };
    // A known device node gives its module name. An entry without a path, a lowercase marker or an
    // extra field gives an empty field. An unknown node is copied as is and cut to 31 bytes, and
    // CRLF endings are accepted. Of the power and temperature entries, the temperature one is
    // reported, and a missing list clears the field.
    for (const auto& modules : cases) {
        SCOPED_TRACE(modules.list ? modules.list : "no list");
        // Prefilling the field shows that each call rewrites it, clearing it when nothing is
        // reported.
        std::strcpy(record().missing_module, "Lift module");
        if (modules.list)
            ASSERT_TRUE(dir.write("ovendata/modules.info", modules.list));
        else
            ASSERT_TRUE(QFile::remove(dir.filePath("ovendata/modules.info")));
        sys->getModuleList();
        // Comparing all kTextSize bytes checks that the rest of the field is zeroed, not only the
        // text up to its terminator.
        EXPECT_EQ(QByteArray(record().missing_module, SysConfigRecord::kTextSize),
                  QByteArray(modules.missing).leftJustified(SysConfigRecord::kTextSize, '\0'));
    }
}

} // namespace
