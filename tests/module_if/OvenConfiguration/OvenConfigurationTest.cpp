/*
 * Tests of the configuration store against board folders inside a temporary system root. initFiles
 * resolves each file's path, restores default files that are missing or not writable, and removes
 * what interrupted saves left behind. The retrieve calls read each XML file into its group, and
 * the save calls write changed keys back through a ".tmp" file beside the target. restarted()
 * builds a second store over the same settings, to show what actually reached the disk.
 */
#include "module_if/OvenConfiguration/OvenConfiguration.h"

#include "platform/SystemPaths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/board/BoardFolders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The text written for a run-time group that holds only its defaults; it is the same text the
// group test expects from writeDefaults.
const QByteArray kDefaultRunTimeFile =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ns:Op>\n"
    "\t<Run Clean=\"0\" Dev=\"0\" Muffle=\"0\" Online=\"0\" Pgms=\"0\" Standby=\"0\" TS=\"0\" Time=\"0\" Up=\"0\" "
    "WBurn=\"180000\" WCBurn=\"60000\" WOper=\"180000\" />\n</ns:Op>\n";

// Wraps only in ns:Factory, so callers include the Config element themselves.
QByteArray factoryWith(const QByteArray& content)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ns:Factory>" + content + "</ns:Factory>\n";
}

class OvenConfigurationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SystemPaths::setRoot(dir.path());
        testsupport::makeBoardFolders(dir);
        store = std::make_unique<OvenConfiguration>();
        testsupport::useBoardFolders(store->mSettings);
    }

    void TearDown() override { platform::SystemPaths::setRoot(QString()); }

    // A store over the same folders, as after a restart.
    std::unique_ptr<OvenConfiguration> restarted() const
    {
        // Reads nothing from the first store but its settings, so its state comes only from the
        // files on disk.
        auto next = std::make_unique<OvenConfiguration>();
        next->mSettings = store->mSettings;
        next->initFiles();
        return next;
    }

    testsupport::TempDir dir;
    std::unique_ptr<OvenConfiguration> store;
};

TEST_F(OvenConfigurationTest, StartsEmptyFoldersWithDefaultFiles)
{
    testsupport::StdStreamCapture out(1);
    store->initFiles();
    const QString printed = QString::fromUtf8(out.text());

    const QStringList restored{"system/factory.xml", "ovendata/rto.xml", "ovendata/extRto.xml", "system/user.xml"};
    const QStringList kinds{"factory", "operational", "extended operational", "user"};
    int position = 0;
    // Each warning is searched for from where the previous one was found, so the four must be
    // printed in this order.
    for (int file = 0; file < restored.size(); ++file) {
        EXPECT_TRUE(dir.exists(restored[file])) << restored[file].toStdString();
        const QString line = QStringLiteral("WARNING: Restoring standard %1 configuration file '%2'\n")
                                 .arg(kinds[file], dir.filePath(restored[file]));
        const int found = printed.indexOf(line, position);
        EXPECT_GE(found, position) << line.toStdString();
        position = found;
    }
    // The control-unit and revision files are not created when they are missing.
    EXPECT_FALSE(dir.exists("etc/cu.xml"));
    EXPECT_FALSE(dir.exists("data/firmware/revision.xml"));
    EXPECT_EQ(dir.read("ovendata/rto.xml"), kDefaultRunTimeFile);
    for (const char* list : {"<LiftModule", "<PressModule", "<TemperatureModule", "<VacuumModule"})
        EXPECT_FALSE(dir.read("system/factory.xml").contains(list)) << list;
    // The list modules are left out of the default factory file, but the single PowerModule is
    // written with its defaults.
    EXPECT_TRUE(dir.read("system/factory.xml").contains("<PowerModule Addr=\"0x01\" Time=\"0\" Type=\"0\" />"));

    auto next = restarted();
    EXPECT_TRUE(next->retrieveFactoryConfig());
    EXPECT_TRUE(next->retrieveUserConfig());
    EXPECT_EQ(next->mUser.mName.value, "Oven");
    EXPECT_EQ(next->mFactory.mLiftModuleCount.value, 0);
}

TEST_F(OvenConfigurationTest, KeepsWritableFiles)
{
    ASSERT_TRUE(dir.write("ovendata/rto.xml", "<Op><Run Up=\"5\"/></Op>"));
    testsupport::StdStreamCapture out(1);
    store->initFiles();
    // An existing writable file is neither reported nor replaced. The keys it lacks keep their
    // defaults on retrieve (WBurn 180000).
    EXPECT_FALSE(out.text().contains("operational configuration file '" + dir.localPath("ovendata/rto.xml")));
    ASSERT_TRUE(store->retrieveRunTimeOperation());
    EXPECT_EQ(store->mOp.mUp.value, 5);
    EXPECT_EQ(store->mOp.mWBurn.value, 180000);
}

TEST_F(OvenConfigurationTest, ResolvesInterruptedSavesOfTheResolvedFilesOnly)
{
    ASSERT_TRUE(dir.write("ovendata/rto.xml", "<Op><Run Up=\"5\"/></Op>"));
    ASSERT_TRUE(dir.write("ovendata/extRto.xml", "<ExtOp><Run PgmsVac=\"2\"/></ExtOp>"));
    // Hard links give each file a ".tmp" name that shares its inode.
    ASSERT_EQ(::link(dir.localPath("ovendata/rto.xml"), dir.localPath("ovendata/rto.xml.tmp")), 0);
    ASSERT_EQ(::link(dir.localPath("ovendata/extRto.xml"), dir.localPath("ovendata/extRto.xml.tmp")), 0);
    store->initFiles();
    EXPECT_FALSE(dir.exists("ovendata/rto.xml.tmp"));
    // After initFiles, the rto temporary is gone, while the extRto one is still there.
    EXPECT_TRUE(dir.exists("ovendata/extRto.xml.tmp"));
    ASSERT_TRUE(store->retrieveRunTimeOperation());
    EXPECT_EQ(store->mOp.mUp.value, 5);
}

TEST_F(OvenConfigurationTest, OvenTypeChoosesTheControlUnitFile)
{
    const QStringList files{"cu.xml", "cu.topazglow.xml", "cu.brenvex.xml", "cu.plorinax.xml"};
    for (int file = 0; file < files.size(); ++file) {
        const QByteArray cu =
            "<CU><Controller><Global Hysteresis=\"" + QByteArray::number(file) + "\"/></Controller></CU>";
        ASSERT_TRUE(dir.write("etc/" + files[file], cu));
    }
    const struct
    {
        int ovenType;
        int file;
    } cases[] = {{3, 1}, {4, 2}, {5, 3}, {0, 0}, {6, 0}, {-1, 0}};
    store->initFiles();
    for (const auto& c : cases) {
        ASSERT_TRUE(dir.write("system/factory.xml", factoryWith("<Config><Ident Type=\"" +
                                                                QByteArray::number(c.ovenType) + "\"/></Config>")));
        ASSERT_TRUE(store->retrieveFactoryConfig());
        testsupport::StdStreamCapture out(1);
        const bool retrieved = store->retrieveCUConfig();
        const QString path = dir.filePath("etc/" + files[c.file]);
        EXPECT_EQ(out.text().toStdString(),
                  QStringLiteral("ovenType %1 \nregulator file: %2 \n").arg(c.ovenType).arg(path).toStdString());
        EXPECT_TRUE(retrieved);
        EXPECT_EQ(store->mCUFilePath, path);
        EXPECT_EQ(store->mCU.mGlobalHysteresis.value, c.file) << c.ovenType;
    }
}

TEST_F(OvenConfigurationTest, RevisionFileLiesInTheFirmwareFolder)
{
    store->mSettings.mFirmwareFolder = "/mnt/log/firmware";
    store->initFiles();
    // The absolute firmware folder is placed under the system root, so "/mnt/log/firmware"
    // resolves inside the temporary folder.
    EXPECT_EQ(store->mRevFilePath, dir.filePath("mnt/log/firmware/revision.xml"));
}

TEST_F(OvenConfigurationTest, RetrieveAllReadsEveryFileAfterAFailure)
{
    store->initFiles();
    ASSERT_TRUE(QFile::remove(dir.filePath("system/user.xml")));
    ASSERT_TRUE(dir.write("system/factory.xml", factoryWith("<Config><Ident Type=\"0\"/></Config>")));
    ASSERT_TRUE(dir.write("etc/cu.xml", "<CU><Controller><Reg><Pid Name=\"all\"/></Reg></Controller></CU>"));
    ASSERT_TRUE(dir.write("data/firmware/revision.xml", "<Rev><Module Name=\"a.hex\"/><Module/></Rev>"));
    testsupport::StdStreamCapture err(2);
    // The missing user file makes the result false, but the control-unit and revision files are
    // still read afterwards.
    EXPECT_FALSE(store->retrieveAll());
    EXPECT_TRUE(err.text().contains("FATAL: retrieveXML('" + dir.localPath("system/user.xml") + "') has failed!\n"));
    EXPECT_EQ(store->mCU.mRegCount.value, 1);
    EXPECT_EQ(store->mCU.mRegPidName.value[0], "all");
    EXPECT_EQ(store->mRev.mModuleCount.value, 1);
}

TEST_F(OvenConfigurationTest, ASaveWritesOnlyTheChangedKeys)
{
    ASSERT_TRUE(dir.write("system/factory.xml", factoryWith("<Config><Ident SN=\"A1\" Type=\"0\"/>"
                                                            "<VacuumModule Addr=\"0x80\" VacCal=\"1000\"/></Config>")));
    store->initFiles();
    ASSERT_TRUE(store->retrieveFactoryConfig());
    {
        // The lock is held from the first change through the save.
        auto lock = store->lockChanges();
        store->mFactory.mIdentSN.value = "B2";
        store->mFactory.mVacuumModuleVacCal.value[0] = 990;
        ASSERT_TRUE(store->saveFactoryConfig());
    }
    // Only the two changed values differ from the file as read; no default keys are added, and
    // Addr is kept as it was.
    EXPECT_EQ(dir.read("system/factory.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ns:Factory>\n"
                                              "\t<Config>\n"
                                              "\t\t<Ident SN=\"B2\" Type=\"0\" />\n"
                                              "\t\t<VacuumModule Addr=\"0x80\" VacCal=\"990\" />\n"
                                              "\t</Config>\n"
                                              "</ns:Factory>\n");
}

TEST_F(OvenConfigurationTest, AMalformedFileIsReportedAndKept)
{
    // The Ident element is never closed, so the XML does not parse.
    const QByteArray broken = factoryWith("<Config><Ident Type=\"0\"></Config>");
    ASSERT_TRUE(dir.write("system/factory.xml", broken));
    store->initFiles();
    testsupport::StdStreamCapture err(2);
    EXPECT_FALSE(store->retrieveFactoryConfig());
    EXPECT_TRUE(err.text().contains("FATAL: retrieveXML('" + dir.localPath("system/factory.xml") + "') has failed!\n"));
    // The failed read leaves the default type 3 in place and does not touch the broken file.
    EXPECT_EQ(store->mFactory.mIdentType.value, 3);
    EXPECT_EQ(dir.read("system/factory.xml"), broken);
}

TEST_F(OvenConfigurationTest, AFileOfAnotherGroupIsRefused)
{
    store->initFiles();
    // A run-time file placed under the user file's name.
    ASSERT_TRUE(dir.write("system/user.xml", kDefaultRunTimeFile));
    testsupport::StdStreamCapture err(2);
    EXPECT_FALSE(store->retrieveUserConfig());
    EXPECT_TRUE(
        err.text().contains("ERROR: '" + dir.localPath("system/user.xml") + "' holds no 'User' configuration!\n"));
    // The refused file's content is not merged in, so the tree keeps only its User root.
    EXPECT_EQ(store->mUser.mTree.keys(), QStringList{"User"});
}

TEST_F(OvenConfigurationTest, AFailedSaveKeepsThePreviousFile)
{
    store->initFiles();
    ASSERT_TRUE(store->retrieveRunTimeOperation());
    // A folder standing at the temporary name makes the write fail before the target is touched.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("ovendata/rto.xml.tmp")));
    testsupport::StdStreamCapture err(2);
    store->mOp.mUp.value = 1;
    EXPECT_FALSE(store->saveRunTimeOperation());
    EXPECT_TRUE(err.text().contains("ERROR: saveXML('" + dir.localPath("ovendata/rto.xml") + "') has failed!\n"));
    EXPECT_EQ(dir.read("ovendata/rto.xml"), kDefaultRunTimeFile);
}

TEST_F(OvenConfigurationTest, AFolderInPlaceOfAFileDoesNotStopTheBoard)
{
    // A folder standing where rto.xml should be.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("ovendata/rto.xml")));
    testsupport::StdStreamCapture out(1);
    testsupport::StdStreamCapture err(2);
    store->initFiles();
    EXPECT_FALSE(store->retrieveRunTimeOperation());
    EXPECT_TRUE(out.text().contains("WARNING: Restoring standard operational configuration file"));
    EXPECT_TRUE(err.text().contains("ERROR: saveXML('" + dir.localPath("ovendata/rto.xml") + "') has failed!\n"));
    // initFiles returns after the restore fails, and the folder is left in place.
    EXPECT_TRUE(QFileInfo(dir.filePath("ovendata/rto.xml")).isDir());
}

TEST_F(OvenConfigurationTest, AnUnwritableFileIsReplacedByTheDefaults)
{
    ASSERT_TRUE(dir.write("ovendata/rto.xml", "<Op><Run Up=\"5\"/></Op>"));
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("ovendata/rto.xml"),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                    QFile::ExeOther;
    // Folders are opened to every user, so the child process can create files in them once it no
    // longer runs as root.
    for (const char* folder : {"", "system", "ovendata", "etc", "data", "data/firmware"})
        ASSERT_TRUE(QFile::setPermissions(dir.filePath(folder), open));
    // Every file is writable for root, so the store runs as an ordinary user.
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [this] {
            // Returning 2 makes the child fail when its identity cannot be changed, instead of
            // running as root.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                return 2;
            store->initFiles();
            return 0;
        },
        testsupport::hangBoundMs());
    ASSERT_TRUE(result.succeeded()) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains("WARNING: Restoring standard operational configuration file '" +
                                       dir.localPath("ovendata/rto.xml") + "'\n"));
    // The read-only file, holding Up 5, is replaced by the default text.
    EXPECT_EQ(dir.read("ovendata/rto.xml"), kDefaultRunTimeFile);
}

TEST_F(OvenConfigurationTest, ListsBeyondTheCapacityAreCutButKeptInTheFile)
{
    QByteArray lifts;
    for (int lift = 0; lift < 5; ++lift)
        lifts += "<LiftModule LPulses=\"" + QByteArray::number(lift) + "\"/>";
    ASSERT_TRUE(dir.write("system/factory.xml", factoryWith("<Config>" + lifts + "</Config>")));
    store->initFiles();
    testsupport::QtMessageCapture capture;
    ASSERT_TRUE(store->retrieveFactoryConfig());
    // Five entries are in the file, four are kept, and the cut is logged once.
    EXPECT_EQ(store->mFactory.mLiftModuleCount.value, 4);
    EXPECT_EQ(capture.count("LIST TRUNCATED: 'Factory/Config/LiftModule'"), 1);

    store->mFactory.mLiftModuleLPulses.value[0] = 777;
    ASSERT_TRUE(store->saveFactoryConfig());
    auto next = restarted();
    ASSERT_TRUE(next->retrieveFactoryConfig());
    EXPECT_EQ(next->mFactory.mLiftModuleLPulses.value[0], 777);
    EXPECT_EQ(next->mFactory.mLiftModuleLPulses.value[3], 3);
    // The fifth entry, which was never in the group, survives the save unchanged.
    EXPECT_TRUE(dir.read("system/factory.xml").contains("<LiftModule LPulses=\"4\" />"));
}

// Counters of one group changed and saved from several threads at once.
TEST_F(OvenConfigurationTest, ConcurrentSavesOfOneGroupLoseNothing)
{
    store->initFiles();
    ASSERT_TRUE(store->retrieveRunTimeOperation());
    constexpr int kRounds = 20;
    // Each writer thread owns one counter, so any lost update shows up as a count below kRounds.
    ConfigValue<int>* counters[] = {&store->mOp.mClean, &store->mOp.mDev, &store->mOp.mMuffle, &store->mOp.mTime};
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (ConfigValue<int>* counter : counters) {
        threads.emplace_back([&, counter] {
            for (int round = 0; round < kRounds; ++round) {
                // Holding the lock across the increment and the save makes each save include that
                // increment.
                auto lock = store->lockChanges();
                ++counter->value;
                if (!store->saveRunTimeOperation())
                    ++failures;
            }
        });
    }
    // A fifth thread saves and re-reads without taking the lock, running alongside the writers.
    threads.emplace_back([&] {
        for (int round = 0; round < kRounds; ++round)
            if (!store->saveRunTimeOperation() || !store->retrieveRunTimeOperation())
                ++failures;
    });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    // Neither a ".tmp" file is left nor a count lost: each counter reads 20 after a restart.
    EXPECT_FALSE(dir.exists("ovendata/rto.xml.tmp"));
    auto next = restarted();
    ASSERT_TRUE(next->retrieveRunTimeOperation());
    EXPECT_EQ(next->mOp.mClean.value, kRounds);
    EXPECT_EQ(next->mOp.mDev.value, kRounds);
    EXPECT_EQ(next->mOp.mMuffle.value, kRounds);
    EXPECT_EQ(next->mOp.mTime.value, kRounds);
}

// The example files shipped with the board load completely, and saving
// without a change writes the same text again.
TEST_F(OvenConfigurationTest, ShippedExampleFilesLoad)
{
    // The board's shipped example files are copied into the temporary folders under the same
    // names.
    for (const char* file : {"system/factory.xml", "etc/cu.xml", "data/firmware/revision.xml"}) {
        QFile shipped(QStringLiteral(KILN_OVENBOARD_DATA "/") + file);
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << file;
        ASSERT_TRUE(dir.write(file, shipped.readAll()));
    }
    const QByteArray factoryText = dir.read("system/factory.xml");
    store->initFiles();
    testsupport::QtMessageCapture capture;
    ASSERT_TRUE(store->retrieveFactoryConfig());
    ASSERT_TRUE(store->retrieveCUConfig());
    ASSERT_TRUE(store->retrieveRevConfig());
    // The shipped files must load without any logged complaint.
    EXPECT_TRUE(capture.complaints().isEmpty()) << capture.complaints().join('\n').toStdString();
    const AutoGenIf_Factory& factory = store->mFactory;
    EXPECT_EQ(factory.mIdentType.value, 0);
    EXPECT_EQ(factory.mLiftModuleCount.value, 1);
    EXPECT_EQ(factory.mTemperatureModuleCount.value, 1);
    EXPECT_EQ(factory.mVacuumModuleCount.value, 1);
    EXPECT_EQ(factory.mPowerModuleCount.value, 1);
    EXPECT_EQ(store->mCUFilePath, dir.filePath("etc/cu.xml"));
    EXPECT_EQ(store->mCU.mRegCount.value, 3);
    // The shipped board's software brings no module firmware.
    EXPECT_EQ(store->mRev.mModuleCount.value, 0);

    ASSERT_TRUE(store->saveFactoryConfig());
    // Saving with no change reproduces the shipped factory text byte for byte.
    EXPECT_EQ(dir.read("system/factory.xml"), factoryText);
}

} // namespace

namespace {

// This test has no fixture, so the singleton is not pointed at a temporary root.
TEST(OvenConfigurationSingleton, IsCreatedOnceWithItsDefaults)
{
    OvenConfiguration* store = OvenConfiguration::getSingleton();
    ASSERT_NE(store, nullptr);
    // A second call returns the same store.
    EXPECT_EQ(OvenConfiguration::getSingleton(), store);
    EXPECT_EQ(store->mSettings.mProgramFolder, "/burnprogram");
    EXPECT_EQ(store->mSettings.mCounterpartPort, 10822u);
    EXPECT_EQ(store->mSettings.mRetries, 5u);
    EXPECT_EQ(store->mSettings.mPace, 10u);
    EXPECT_EQ(store->mSettings.mNetworkRecovery, 1);
    EXPECT_TRUE(store->mSettings.mSystemFolder.empty());
    // The factory group's owner is the store that holds it.
    EXPECT_EQ(store->mFactory.mpOwner, store);
    EXPECT_EQ(store->mPathSeparator, QLatin1Char('/'));
}

} // namespace
