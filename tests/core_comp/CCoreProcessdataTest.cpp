/*
 * Exercises CCoreProcessdata, which writes a main process data file under ovendata/processdata,
 * and at development level 1 an extended one too, with header, program, row and connection event
 * blocks, and hands the files to an ftpput tool. The fixture roots SystemPaths in a temporary
 * folder and installs a shell script as usr/bin/ftpput that records each call in uploads.txt. It
 * also builds the OvenConfiguration and SysConfig that the logger reads. A test calls
 * startNewFile, then optionally writeProgramHeader and rows, then start to run the writer thread
 * and stopProcessData to end it, after which the files are uploaded.
 */
#include "core_comp/CCoreProcessdata.h"

#include "core_comp/ICoreCaptureControl.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/SysConfig.h"
#include "platform/SystemPaths.h"
#include "tests/support/HangBound.h"
#include "tests/support/ManualClock.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <unistd.h>

namespace {

using OZR_BRX2::CCoreProcessdata;

// Relative to the test root; getProcessDataFolder() resolves it to the local path.
const QString kFolder = QStringLiteral("ovendata/processdata");

// Counts reopenCapture calls: startNewFile makes one on a fresh start and none on a resumption.
class CountingCaptures : public OZR_BRX2::ICoreCaptureControl
{
public:
    void reopenCapture() override { ++reopened; }
    int reopened = 0;
};

class ProcessdataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SystemPaths::setRoot(dir.path());
        for (const char* folder : {"system", "ovendata", "etc", "data"})
            QDir().mkpath(dir.filePath(folder));
        for (const char* file : {"etc/cu.xml", "etc/cu.topazglow.xml", "etc/cu.brenvex.xml", "etc/cu.plorinax.xml"})
            dir.write(file, "<CU><Controller/></CU>");
        // The fake upload tool appends its argument list as one line to uploads.txt, which
        // waitForUploads counts.
        dir.write("usr/bin/ftpput", "#!/bin/sh\necho \"$*\" >> \"" + dir.localPath("uploads.txt") + "\"\n");
        QFile::setPermissions(dir.filePath("usr/bin/ftpput"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        store = std::make_unique<OvenConfiguration>();
        OvenConfiguration::SettingsBlock& settings = store->mSettings;
        settings.mSystemFolder = "/system";
        settings.mRunTimeFolder = "/ovendata";
        settings.mAppReadOnlyFolder = "/etc";
        settings.mConsoleLogFolder = "/data";
        settings.mVersionText = "4.2.1";
        settings.mBspText = "B17";
        settings.mCounterpartAddress = "127.0.0.1";
        store->initFiles();
        sysConfig = std::make_unique<OZR_BRX2::SysConfig>(store.get());
        std::strcpy(sysConfig->getRecord()->serial_number, "SN-0042");
        // Ident type 0 gives the device line Brenvex 300 A unless a test changes it.
        store->mFactory.mIdentType.value = 0;
    }

    void TearDown() override { platform::SystemPaths::setRoot(QString()); }

    std::unique_ptr<CCoreProcessdata> logger() { return std::make_unique<CCoreProcessdata>(*sysConfig, &captures); }

    QByteArray fileText(const std::string& path) const
    {
        QFile file(QString::fromStdString(path));
        // A missing or unreadable file yields an empty text, so comparisons fail rather than error
        // out.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static std::string nameOf(const std::string& path)
    {
        return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
    }

    // The time text of a main file name "processdata_<date>_<time>_<n>".
    static std::string timeTextOf(const std::string& path)
    {
        const std::string name = nameOf(path);
        // 15 characters: the 8-digit date, an underscore and the 6-digit time, as in
        // 20260101_101010.
        return name.substr(std::strlen("processdata_"), 15);
    }

    // The upload tool runs detached; waits for the expected number of calls
    // (the bound only guards against a hang).
    QByteArray waitForUploads(int count) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::hangBoundMs());
        while (std::chrono::steady_clock::now() < end) {
            const QByteArray text = dir.read("uploads.txt");
            if (text.count('\n') >= count)
                return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // On timeout the partial text is returned, so the failing assertion shows what did arrive.
        return dir.read("uploads.txt");
    }

    static CCoreProcessdata::PacketBlock row(std::int32_t second)
    {
        CCoreProcessdata::PacketBlock block{};
        for (int word = 0; word < CCoreProcessdata::PACKET_WORDS; ++word)
            block[word] = word * 100 + second;
        block[CCoreProcessdata::WORD_PROGRAM_SECONDS] = second;
        // Averages are in tenths; the main file shows them rounded to whole units, so 8007 becomes
        // 801.
        block[CCoreProcessdata::WORD_TEMPERATURE_AVERAGE] = 8004 + second;
        return block;
    }

    testsupport::TempDir dir;
    // The expected event times 07654.321 and the debug tag _LOG_TS_007654.321 are built from this
    // value.
    testsupport::ManualClock clock{7654321};
    std::unique_ptr<OvenConfiguration> store;
    std::unique_ptr<OZR_BRX2::SysConfig> sysConfig;
    CountingCaptures captures;
};

TEST_F(ProcessdataTest, FirstFileInEmptyFolderGetsNumberOneAndItsHeader)
{
    auto data = logger();
    data->startNewFile(false, true);

    const std::string path = data->getMainFilePath();
    EXPECT_EQ(data->getProcessDataFolder(), dir.localPath(kFolder).toStdString());
    EXPECT_EQ(path.rfind(data->getProcessDataFolder() + "/processdata_", 0), 0u);
    EXPECT_EQ(nameOf(path).substr(nameOf(path).size() - 2), "_1");
    const std::string time = timeTextOf(path);
    EXPECT_EQ(fileText(path).toStdString(), "block;core (OMB SW: 4.2.1, Build: B17)\n"
                                            "serial_number;SN-0042\n"
                                            "processdata_version=3\n"
                                            "date_time;" +
                                                time +
                                                "\n"
                                                "device;Brenvex 300 A\n");
    // At the fixture's development level, no extended file is made.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(data->getExtendedFilePath())));
    EXPECT_EQ(captures.reopened, 1);
}

// The factory's oven type counts, not the record's copy, which only the
// panel's system-information request fills in.
TEST_F(ProcessdataTest, DeviceLineFollowsTheOvenType)
{
    sysConfig->getRecord()->oven_type = 1;
    // Types 4 and 9 have no name and are written as unknown.
    const std::pair<int, const char*> cases[] = {{0, "Brenvex 300 A"}, {1, "Brenvex 300 AP"}, {2, "Plorinax Extra"},
                                                 {3, "TOPAZ.GLOW"},    {4, "unknown"},        {5, "PLORINAX 310 AS"},
                                                 {9, "unknown"}};
    for (const auto& entry : cases) {
        store->mFactory.mIdentType.value = entry.first;
        auto data = logger();
        data->startNewFile(false, true);
        EXPECT_TRUE(fileText(data->getMainFilePath()).endsWith(QByteArray("device;") + entry.second + "\n"))
            << entry.first;
    }
}

TEST_F(ProcessdataTest, NumberFollowsTheNewestFile)
{
    struct Case
    {
        const char* existing;
        bool restarted;
        bool firstStart;
        const char* suffix;
    };
    // An existing _7 gives _8 only on a fresh first start; a restart, or a start that is not the
    // first, reuses 7. A name without the date and time pattern is ignored, so numbering starts at
    // 1.
    const Case cases[] = {{"processdata_20260101_101010_7", false, true, "_8"},
                          {"processdata_20260101_101010_7", true, false, "_7"},
                          {"processdata_20260101_101010_7", false, false, "_7"},
                          {"processdata_other", false, true, "_1"}};
    for (const Case& entry : cases) {
        // Each case starts from an empty folder, so only its one file counts.
        QDir(dir.filePath(kFolder)).removeRecursively();
        dir.write(kFolder + "/" + entry.existing, "old");
        auto data = logger();
        data->startNewFile(entry.restarted, entry.firstStart);
        const std::string name = nameOf(data->getMainFilePath());
        EXPECT_EQ(name.substr(name.rfind('_')), entry.suffix) << entry.existing;
    }
}

TEST_F(ProcessdataTest, ResumptionUploadsTheLeftFilesAndKeepsTheLogs)
{
    dir.write(kFolder + "/processdata_20260101_101010_3", "old");
    dir.write(kFolder + "/ext_processdata_20260101_101010_LOG_TS_000001.000", "old");
    auto data = logger();
    data->startNewFile(true, false);

    // Two uploads, for the leftover main and extended files, each called with user root, the
    // counterpart address, the file name and its full path.
    const QByteArray uploads = waitForUploads(2);
    const QByteArray folder = dir.localPath(kFolder);
    EXPECT_TRUE(uploads.contains("-uroot 127.0.0.1 processdata_20260101_101010_3 " + folder +
                                 "/processdata_20260101_101010_3\n"));
    EXPECT_TRUE(uploads.contains("-uroot 127.0.0.1 ext_processdata_20260101_101010_LOG_TS_000001.000 " + folder +
                                 "/ext_processdata_20260101_101010_LOG_TS_000001.000\n"));
    // A resumption does not reopen the captures.
    EXPECT_EQ(captures.reopened, 0);
}

TEST_F(ProcessdataTest, CleanupKeepsTheNewestFileOfEachPrefix)
{
    for (const char* name :
         {"processdata_20260101_101010_1", "processdata_20260101_101011_2", "addondata_1", "addondata_2", "notes.txt"})
        dir.write(kFolder + "/" + name, "x");
    for (const char* name : {"processdata_20260101_101010_1", "addondata_1"}) {
        QFile file(dir.filePath(kFolder + "/" + name));
        // setFileTime needs an open file; the older file of each prefix is dated 100 seconds back.
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-100), QFileDevice::FileModificationTime);
    }
    auto data = logger();
    data->startNewFile(false, true);

    // For each prefix only the newest file by modification time survives; a file with neither
    // prefix is left alone, and the new main file continues from _2 to _3.
    EXPECT_FALSE(dir.exists(kFolder + "/processdata_20260101_101010_1"));
    EXPECT_TRUE(dir.exists(kFolder + "/processdata_20260101_101011_2"));
    EXPECT_FALSE(dir.exists(kFolder + "/addondata_1"));
    EXPECT_TRUE(dir.exists(kFolder + "/addondata_2"));
    EXPECT_TRUE(dir.exists(kFolder + "/notes.txt"));
    EXPECT_EQ(nameOf(data->getMainFilePath()).substr(nameOf(data->getMainFilePath()).rfind('_')), "_3");
}

OZR_BRX2::CProgramPhase phase(std::int32_t start, std::int32_t stop, std::uint16_t duration, std::int32_t type,
                              std::uint8_t execute, std::uint8_t joint)
{
    // Every phase gets vacuum 50 and lift 100, so only the given fields vary from row to row.
    OZR_BRX2::CProgramPhase result;
    result.setStartTemperature(start, 0);
    result.setStopTemperature(stop, 0);
    result.setDuration(duration);
    result.setVacuum(50, 0);
    result.setLiftPosition(100, 0);
    result.setPhaseType(type);
    result.setExecute(execute);
    result.setJoint(joint);
    return result;
}

// Only the two phases with execute set appear in the expected burn_program block.
const std::vector<OZR_BRX2::CProgramPhase> kPhases = {
    phase(100, 500, 60, OZR_BRX2::CProgramPhase::PHASE_HEATING, 1, 1),
    phase(500, 500, 0, OZR_BRX2::CProgramPhase::PHASE_BRAND, 0, 0),
    phase(500, 200, 30, OZR_BRX2::CProgramPhase::PHASE_COOLDOWN, 0, 0),
    phase(500, 200, 0, OZR_BRX2::CProgramPhase::PHASE_COOLDOWN, 1, 5)};
// std::map orders by key, so the file lists a before b whatever the order of these braces.
const std::map<std::string, std::string> kTaskData = {{"b", "2"}, {"a", "1"}};

// The identity lines that both file headers share after their first line.
std::string identity(const std::string& time, const char* device)
{
    return "serial_number;SN-0042\nprocessdata_version=3\ndate_time;" + time + "\ndevice;" + device + "\n";
}

TEST_F(ProcessdataTest, ExtendedRunWritesBothFilesAndUploadsThem)
{
    // Level 1 turns on the extended file.
    store->mSettings.mDevelopmentLevel = 1;
    auto data = logger();
    data->startNewFile(false, true);
    data->writeProgramHeader(false, kTaskData, kPhases);
    for (int second = 0; second < 12; ++second)
        data->writeCurrentPacketBlock(row(second));
    data->addConnectionEvent(false, "peer lost");
    // An empty text adds no second line to the connect event.
    data->addConnectionEvent(true, "");
    data->start();
    data->stopProcessData();

    const std::string time = timeTextOf(data->getMainFilePath());
    // recover;no comes from the false first argument to writeProgramHeader.
    const std::string program = "recover;no\nblock;task_data\na;1\nb;2\nblock;burn_program\n"
                                "start_temp;stop_temp;duration;vacuum;lift;joint;type\n"
                                "100;500;60;50;100;1;6\n500;200;0;50;100;0;9\nblock;burn_progress\n";
    std::string mainRows;
    std::string extendedRows;
    for (int s = 0; s < 12; ++s) {
        // (8009 + s) / 10 is the average 8004 + s rounded to whole units; pressure, compression
        // and press way are words 1, 4 and 5.
        mainRows += std::to_string(s) + ";" + std::to_string((8009 + s) / 10) + ";" + std::to_string(100 + s) + ";" +
                    std::to_string(400 + s) + ";" + std::to_string(500 + s) + "\n";
        extendedRows += std::to_string(s) + ";" + std::to_string(8004 + s);
        // The extended row gives the raw average, then these words in this order.
        for (int word : {0, 4, 5, 7, 10, 14, 3, 11, 12, 13, 8, 15, 9})
            extendedRows += ";" + std::to_string(word * 100 + s);
        extendedRows += "\n";
    }
    EXPECT_EQ(fileText(data->getMainFilePath()).toStdString(),
              "block;core (OMB SW: 4.2.1, Build: B17)\n" + identity(time, "Brenvex 300 A") + program +
                  "prg_seconds;temperature;pressure;compression;press_way\n" + mainRows +
                  "07654.321;disconnect\npeer lost\n07654.321;connect\n");
    EXPECT_EQ(nameOf(data->getExtendedFilePath()), "ext_processdata_" + time + "_LOG_TS_007654.321");
    EXPECT_EQ(fileText(data->getExtendedFilePath()).toStdString(),
              "_LOG_TS_007654.321 (OMB SW: 4.2.1, Build: B17)\nblock;core\n" + identity(time, "Brenvex 300 A") +
                  program +
                  "prg_seconds;Tmeas_av x 0.1;vacuum hPa;comp;comp_type;Tset x 0.1;action [0..100];controller;"
                  "Tmeas x 0.1;phase type;phase number;lift x 0.1 mm;Tmod x 0.1;Tsec;Tsmooth x 0.1\n" +
                  extendedRows);

    const QByteArray uploads = waitForUploads(2);
    const std::string folder = data->getProcessDataFolder();
    const std::string mainName = nameOf(data->getMainFilePath());
    const std::string extName = nameOf(data->getExtendedFilePath());
    // Both uploads run detached; a busy machine may finish them in any order.
    QList<QByteArray> lines = uploads.split('\n');
    std::sort(lines.begin(), lines.end());
    QList<QByteArray> expected = {
        "", QByteArray::fromStdString("-uroot 127.0.0.1 " + mainName + " " + folder + "/" + mainName),
        QByteArray::fromStdString("-uroot 127.0.0.1 " + extName + " " + folder + "/" + extName)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
}

TEST_F(ProcessdataTest, SinteringFurnaceWritesItsNarrowerColumns)
{
    store->mSettings.mDevelopmentLevel = 1;
    store->mFactory.mIdentType.value = 2;
    auto data = logger();
    data->startNewFile(false, true);
    // true gives recover;yes; with no task data the block has only its heading.
    data->writeProgramHeader(true, {}, kPhases);
    data->writeCurrentPacketBlock(row(3));
    data->start();
    data->stopProcessData();

    const std::string time = timeTextOf(data->getMainFilePath());
    // This furnace's burn program has no vacuum or joint columns.
    const std::string program = "recover;yes\nblock;task_data\nblock;burn_program\n"
                                "start_temp;stop_temp;duration;lift;type\n100;500;60;100;6\n500;200;0;100;9\n"
                                "block;burn_progress\n";
    EXPECT_EQ(fileText(data->getMainFilePath()).toStdString(), "block;core (OMB SW: 4.2.1, Build: B17)\n" +
                                                                   identity(time, "Plorinax Extra") + program +
                                                                   "prg_seconds;temperature\n3;801\n");
    // The extended rows also drop vacuum, comp and comp_type.
    EXPECT_TRUE(fileText(data->getExtendedFilePath())
                    .endsWith("prg_seconds;Tmeas_av x 0.1;Tset x 0.1;action [0..100];controller;Tmeas x 0.1;"
                              "phase type;phase number;lift x 0.1 mm;Tmod x 0.1;Tsec;Tsmooth x 0.1\n"
                              "3;8007;703;1003;1403;303;1103;1203;1303;803;1503;903\n"));
}

TEST_F(ProcessdataTest, ConcurrentProducersLoseNoRow)
{
    auto data = logger();
    data->startNewFile(false, true);
    // The writer thread runs while producers add rows, so queueing and writing overlap.
    data->start();
    constexpr int kProducers = 4;
    constexpr int kRows = 300;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&data, p] {
            for (int i = 0; i < kRows; ++i)
                data->writeCurrentPacketBlock(row(p * kRows + i));
        });
    for (std::thread& producer : producers)
        producer.join();
    // Only the stop is captured, to check it reports no Ooops message.
    testsupport::StdStreamCapture errors(STDERR_FILENO);
    data->stopProcessData();
    EXPECT_FALSE(errors.text().contains("Ooops"));

    const QList<QByteArray> lines = fileText(data->getMainFilePath()).split('\n');
    const int first = lines.indexOf("prg_seconds;temperature;pressure;compression;press_way") + 1;
    ASSERT_GT(first, 0);
    std::multiset<int> seconds;
    for (int i = first; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            seconds.insert(lines[i].split(';').first().toInt());
    // 1200 rows, each second from 0 to 1199 exactly once: none lost and none doubled.
    ASSERT_EQ(seconds.size(), std::size_t(kProducers * kRows));
    for (int s = 0; s < kProducers * kRows; ++s)
        EXPECT_EQ(seconds.count(s), 1u) << s;
}

TEST_F(ProcessdataTest, RowsAfterTheStopAreRefused)
{
    auto data = logger();
    data->startNewFile(false, true);
    data->start();
    data->writeCurrentPacketBlock(row(1));
    data->stopProcessData();

    testsupport::StdStreamCapture errors(STDERR_FILENO);
    // After stopProcessData a row is refused with two fatal messages, and the file still ends with
    // the last accepted row.
    data->writeCurrentPacketBlock(row(2));
    const QByteArray text = errors.text();
    EXPECT_TRUE(text.contains("FATAL: writeCurrentPacketBlock() failed\n"));
    EXPECT_TRUE(text.contains("FATAL ERROR # 2533 @ core_comp/CProgram\n"));
    EXPECT_TRUE(fileText(data->getMainFilePath()).endsWith("press_way\n1;801;101;401;501\n"));
}

TEST_F(ProcessdataTest, UnusableFolderLosesTheLinesAndGoesOn)
{
    // A regular file sits where the folder should be.
    dir.write(kFolder, "not a folder");
    testsupport::StdStreamCapture errors(STDERR_FILENO);
    auto data = logger();
    data->startNewFile(false, true);
    data->start();
    data->writeCurrentPacketBlock(row(1));
    data->stopProcessData();

    const QByteArray text = errors.text();
    EXPECT_TRUE(text.contains("ERROR: Parsing '" + dir.localPath(kFolder) + "'...\n"));
    EXPECT_TRUE(text.contains("//Can't start new process data block\n"));
    EXPECT_TRUE(text.contains("//Can't store process data\n"));
    // The logger neither replaces that file nor writes into it.
    EXPECT_EQ(dir.read(kFolder), "not a folder");
}

TEST_F(ProcessdataTest, ReportsTheLifeOfItsFileAndThread)
{
    auto data = logger();
    testsupport::StdStreamCapture output(STDOUT_FILENO);
    data->startNewFile(false, true);
    for (int second = 0; second < 10; ++second)
        data->writeCurrentPacketBlock(row(second));
    data->start();
    // The thread is running once it has written the ten rows.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::hangBoundMs());
    // Polls for the row of second 9, with a bound so a hang fails instead of stalling.
    while (!fileText(data->getMainFilePath()).contains("\n9;") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    data->stopProcessData();

    const QByteArray text = output.text();
    EXPECT_TRUE(text.contains("=== ASSIGNED NEW DEBUG TAG ===\n\t[_LOG_TS_007654.321]\n"));
    EXPECT_TRUE(text.contains("//Initialize new process data file '" +
                              QByteArray::fromStdString(data->getMainFilePath()) + "' ...\n"));
    EXPECT_TRUE(text.contains("//Start core processdate thread Now "));
    EXPECT_TRUE(text.contains("//Stop core process data thread "));
    // The upload message follows the stop message, so files are uploaded only after the thread has
    // stopped.
    EXPECT_LT(text.indexOf("//Stop core process data thread "),
              text.indexOf("'ftpput' (via system call): '" +
                           QByteArray::fromStdString(nameOf(data->getMainFilePath())) + "'"));
}

TEST_F(ProcessdataTest, StopWithoutFileUploadsNothing)
{
    auto data = logger();
    testsupport::StdStreamCapture output(STDOUT_FILENO);
    // Stopping without startNewFile leaves no file, so the tool is never called.
    data->stopProcessData();
    EXPECT_FALSE(output.text().contains("ftpput"));
    EXPECT_FALSE(dir.exists("uploads.txt"));
}

} // namespace
