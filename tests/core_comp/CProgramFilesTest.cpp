/*
 * Checks how CProgramFiles keeps a run on disk: the phase header, the task data, the 32-byte
 * progress record and the interface-box marker in one folder, plus the standby marker's name.
 * Helpers turn phases into raw header bytes and build a progress whose fields all differ, and the
 * fixture creates a burnprogram folder in a temporary directory and reads, writes and lists files
 * there. Tests compare stored files byte for byte, restore them through the matching readers,
 * check the printed text, and feed damaged or missing files to show that a refused restore leaves
 * its outputs untouched. Further tests cover saves through a temporary name, what each removal
 * takes, and failing writes.
 */
#include "core_comp/CProgramFiles.h"
#include "core_comp/CStandbyMarker.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "platform/SystemPaths.h"
#include "tests/SystemAccess/FSLib/PreparedTemporary.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <ctime>
#include <unistd.h>

using OZR_BRX2::CProgramFiles;
using OZR_BRX2::CProgramPhase;
using OZR_BRX2::CProgramProgress;

namespace {

// Gives the phase's raw header record, so an expected file can be built by concatenating phases in
// order.
QByteArray bytesOf(const CProgramPhase& phase)
{
    const CProgramPhase::HeaderRecord record = phase.toHeaderRecord();
    return QByteArray(reinterpret_cast<const char*>(record.data()), static_cast<int>(record.size()));
}

// Varies only type, temperatures and duration; every other field gets a fixed non-default value,
// so a round trip that drops one of them shows up.
CProgramPhase phaseOf(std::int32_t type, std::int32_t start, std::int32_t stop, std::uint16_t seconds)
{
    CProgramPhase phase;
    phase.setPhaseType(type);
    phase.setStartTemperature(start, CProgramPhase::CONDITION_AT_BEGIN);
    phase.setStopTemperature(stop, CProgramPhase::CONDITION_AT_END);
    phase.setDuration(seconds);
    phase.setVacuum(90, CProgramPhase::CONDITION_AT_END);
    phase.setLiftPosition(100, CProgramPhase::CONDITION_AT_BEGIN);
    phase.setExecutionOrder(CProgramPhase::EXECUTION_LIFT_FIRST);
    phase.setHoldFlag(1);
    phase.setExecute(1);
    phase.setJoint(2);
    phase.setTurbo(1);
    return phase;
}

// Each 16-bit time has two different bytes, such as 0x0102, so the stored record shows its byte
// order: 0x0102 is stored as 02 01 and printed back as Tt=258.
CProgramProgress sampleProgress()
{
    CProgramProgress progress;
    progress.phaseType = CProgramPhase::PHASE_HEATING_VAC;
    progress.phaseNumber = 5;
    progress.totalTime = 0x0102;
    progress.remainingTime = 0x0304;
    progress.elapsedTime = 0x0506;
    progress.phaseRemainingTime = 0x0708;
    progress.phaseElapsedTime = 0x090A;
    progress.vacuumRemainingTime = 0x0B0C;
    progress.vacuumElapsedTime = 0x0D0E;
    // A negative temperature shows its two's complement in the record: -25 is stored as E7 FF FF
    // FF.
    progress.regulatorTemperature = -25;
    progress.firstProgramPhase = 3;
    return progress;
}

class CProgramFilesTest : public ::testing::Test
{
protected:
    // Every test except the one using a missing folder writes into burnprogram, so the folder must
    // exist first.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(dir.filePath("burnprogram"))); }

    std::string folder() const { return dir.localPath("burnprogram").toStdString(); }
    QByteArray read(const char* name) const { return dir.read(QString("burnprogram/") + name); }
    bool exists(const char* name) const { return dir.exists(QString("burnprogram/") + name); }
    bool write(const char* name, const QByteArray& content) const
    {
        return dir.write(QString("burnprogram/") + name, content);
    }
    // Sorted by name and without . and .., so lists can be compared directly.
    QStringList entries() const
    {
        return QDir(dir.filePath("burnprogram")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }

    testsupport::TempDir dir;
};

} // namespace

TEST_F(CProgramFilesTest, NamesLieInTheProgramFolderOfTheSettings)
{
    // The names come from the global settings and the system root, so both are changed only while
    // the two objects are built and are restored at once; the checks after that show the names are
    // fixed at construction.
    OvenConfiguration::SettingsBlock& settings = OvenConfiguration::getSingleton()->mSettings;
    const OvenConfiguration::SettingsBlock saved = settings;
    settings.mRunTimeFolder = "/ovendata";
    platform::SystemPaths::setRoot(dir.path());
    const CProgramFiles files;
    const OZR_BRX2::CStandbyMarker marker;
    platform::SystemPaths::setRoot(QString());
    settings = saved;

    // The run-time folder /ovendata lands under the temporary root, with burnprogram appended.
    const std::string expected = dir.localPath("ovendata/burnprogram").toStdString();
    EXPECT_EQ(files.csPROGRAM_HEADER_FILE, expected + "/program");
    EXPECT_EQ(files.csPROGRAM_TASKDATA_FILE, expected + "/taskdata");
    EXPECT_EQ(files.csPROGRAM_PROGRESS_FILE, expected + "/progress");
    EXPECT_EQ(files.csPROGRAM_IFBOX_FILE, expected + "/ifbox");
    EXPECT_EQ(marker.csSTANDBY_ACTIVE_FILE, expected + "/standby");
}

TEST_F(CProgramFilesTest, HeaderHoldsTheRawRecordsAndTheNightBurnWord)
{
    const std::vector<CProgramPhase> phases{phaseOf(CProgramPhase::PHASE_PREDRY_LIFT1, 403, 403, 120),
                                            phaseOf(CProgramPhase::PHASE_BRAND_VAC, 930, 930, 60),
                                            phaseOf(CProgramPhase::PHASE_COOLDOWN, 700, 0, 0)};
    const CProgramFiles files(folder());
    ASSERT_EQ(files.storeProgramHeader(phases, true), 0);

    // The three 48-byte records follow each other with nothing between them, then a four-byte
    // little-endian word that is 1 for a night burn.
    EXPECT_EQ(read("program"),
              bytesOf(phases[0]) + bytesOf(phases[1]) + bytesOf(phases[2]) + QByteArray("\x01\x00\x00\x00", 4));
    EXPECT_TRUE(files.programHeaderExists());
    EXPECT_EQ(entries(), QStringList{"program"});

    std::vector<CProgramPhase> restored;
    std::uint8_t nightBurn = 0;
    testsupport::StdStreamCapture out(1);
    ASSERT_EQ(files.restoreProgramFromDisk(restored, nightBurn), 0);
    EXPECT_EQ(restored, phases);
    EXPECT_EQ(nightBurn, 1);
    const QByteArray printed = out.text();
    // Phases are numbered from 0 in the printout: phase 1 is the second, 930-degree one, whose
    // type PHASE_BRAND_VAC prints as 8.
    EXPECT_TRUE(printed.contains("//Phase 1 restored:\n   start temp.   = 930 °C\n   stop temp.    = 930 °C\n"
                                 "   duration      = 60 seconds\n   vacuum        = 90 %\n"
                                 "   lift position = 100 %\n   phase type    = 8\n"));
    EXPECT_TRUE(printed.contains("//3 phase(s) restored\n\n"));
}

TEST_F(CProgramFilesTest, HeaderOfNoPhasesIsTheFlagWordAlone)
{
    const CProgramFiles files(folder());
    ASSERT_EQ(files.storeProgramHeader({}, false), 0);
    // With no phases the file holds just the word, and restoring it overwrites the night-burn
    // output, so 7 becomes 0.
    EXPECT_EQ(read("program"), QByteArray(4, '\0'));

    std::vector<CProgramPhase> restored;
    std::uint8_t nightBurn = 7;
    ASSERT_EQ(files.restoreProgramFromDisk(restored, nightBurn), 0);
    EXPECT_TRUE(restored.empty());
    EXPECT_EQ(nightBurn, 0);
}

TEST_F(CProgramFilesTest, AnyNonZeroNightBurnWordReadsAsOne)
{
    // The word 00 00 01 00 is 65536, not 1, yet it reads as a night burn.
    ASSERT_TRUE(write("program", bytesOf(CProgramPhase()) + QByteArray("\x00\x00\x01\x00", 4)));
    std::vector<CProgramPhase> restored{phaseOf(CProgramPhase::PHASE_HEATING, 1, 2, 3)};
    std::uint8_t nightBurn = 0;
    ASSERT_EQ(CProgramFiles(folder()).restoreProgramFromDisk(restored, nightBurn), 0);
    // The restored phase is appended after the one already in the vector, not put in its place.
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(restored[1], CProgramPhase());
    EXPECT_EQ(nightBurn, 1);
}

TEST_F(CProgramFilesTest, HeaderOfTheLargestDownloadIsAccepted)
{
    const std::vector<CProgramPhase> phases(CProgramFiles::kMaxPhases, phaseOf(CProgramPhase::PHASE_HEATING, 1, 2, 3));
    const CProgramFiles files(folder());
    ASSERT_EQ(files.storeProgramHeader(phases, false), 0);
    std::vector<CProgramPhase> restored;
    std::uint8_t nightBurn = 0;
    EXPECT_EQ(files.restoreProgramFromDisk(restored, nightBurn), 0);
    EXPECT_EQ(restored.size(), CProgramFiles::kMaxPhases);
}

TEST_F(CProgramFilesTest, DamagedHeaderIsRefusedAndChangesNothing)
{
    const QByteArray record = bytesOf(phaseOf(CProgramPhase::PHASE_HEATING, 1, 2, 3));
    const QByteArray word("\x01\x00\x00\x00", 4);
    // A valid header is 4 + 48 × n bytes with n at most kMaxPhases. Each sample breaks this: 0 or
    // 3 bytes, 48 + 2, 48 + 47 + 4 = 99, 48 + 4 + 1 = 53, or 256 records.
    const struct
    {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"empty", QByteArray()},
        {"shorter than the flag word", QByteArray(3, '\0')},
        {"record cut short", record + word.left(2)},
        {"partial record before the word", record + record.left(47) + word},
        {"one byte too many", record + word + QByteArray(1, '\0')},
        {"more phases than a download holds", record.repeated(256) + word},
    };
    for (const auto& sample : cases) {
        ASSERT_TRUE(write("program", sample.content)) << sample.what;
        // Each run starts with one phase and night burn 5, so any change made before the refusal
        // would show.
        std::vector<CProgramPhase> restored{CProgramPhase()};
        std::uint8_t nightBurn = 5;
        testsupport::StdStreamCapture err(2);
        EXPECT_EQ(CProgramFiles(folder()).restoreProgramFromDisk(restored, nightBurn), -1) << sample.what;
        EXPECT_TRUE(err.text().contains("//Invalid program header\n")) << sample.what;
        EXPECT_EQ(restored.size(), 1u) << sample.what;
        EXPECT_EQ(nightBurn, 5) << sample.what;
    }
}

TEST_F(CProgramFilesTest, MissingHeaderIsReportedAndChangesNothing)
{
    const CProgramFiles files(folder());
    EXPECT_FALSE(files.programHeaderExists());
    std::vector<CProgramPhase> restored;
    std::uint8_t nightBurn = 3;
    testsupport::StdStreamCapture err(2);
    EXPECT_EQ(files.restoreProgramFromDisk(restored, nightBurn), -1);
    // A missing file prints a different text from a damaged one.
    EXPECT_TRUE(err.text().contains("//Can't restore program progress from disk\n"));
    EXPECT_TRUE(restored.empty());
    EXPECT_EQ(nightBurn, 3);
}

TEST_F(CProgramFilesTest, TaskDataIsKeyAndValueLinesInKeyOrder)
{
    // std::map keeps its keys sorted, so job_comment comes first in the file whatever the
    // initializer's order; an empty value leaves an empty line.
    const std::map<std::string, std::string> taskData{{"user_name", "Anna"},
                                                      {"program_name", "../../../etc/passwd"},
                                                      {"job_comment", ""},
                                                      {"material_name", "Zirkon 1/2"}};
    ASSERT_EQ(CProgramFiles(folder()).storeTaskData(taskData), 0);
    EXPECT_EQ(read("taskdata"), QByteArray("job_comment\n\nmaterial_name\nZirkon 1/2\nprogram_name\n"
                                           "../../../etc/passwd\nuser_name\nAnna\n"));
    // Panel texts are content only: no other file appears anywhere.
    EXPECT_EQ(entries(), QStringList{"taskdata"});
    // Values that look like paths are stored only as text: no file is made anywhere else in the
    // temporary directory.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"burnprogram"});
}

TEST_F(CProgramFilesTest, EmptyTaskDataGivesAnEmptyFile)
{
    ASSERT_TRUE(write("taskdata", "old\ncontent\n"));
    // An empty map truncates the old file to zero bytes and keeps it, rather than removing it.
    ASSERT_EQ(CProgramFiles(folder()).storeTaskData({}), 0);
    EXPECT_TRUE(exists("taskdata"));
    EXPECT_EQ(read("taskdata"), QByteArray());
}

TEST_F(CProgramFilesTest, ProgressIsThe32ByteRecordStampedWithTheWallClock)
{
    const CProgramFiles files(folder());
    // The stamp is the wall clock at save time, so it must lie between readings taken before and
    // after the save.
    const std::uint32_t before = static_cast<std::uint32_t>(std::time(nullptr));
    ASSERT_EQ(files.storeProgress(sampleProgress()), 0);
    const std::uint32_t after = static_cast<std::uint32_t>(std::time(nullptr));

    const QByteArray content = read("progress");
    ASSERT_EQ(content.size(), 32);
    // Layout of the first 28 bytes: 4-byte phase type, 2-byte phase number, seven 2-byte times
    // from total to vacuum elapsed, 4-byte regulator temperature and 4-byte first program phase,
    // all little-endian; bytes 28 to 31 hold the stamp.
    EXPECT_EQ(content.left(28), QByteArray("\x05\x00\x00\x00"
                                           "\x05\x00\x02\x01\x04\x03\x06\x05\x08\x07\x0A\x09\x0C\x0B\x0E\x0D"
                                           "\xE7\xFF\xFF\xFF"
                                           "\x03\x00\x00\x00",
                                           28));
    // The top byte is widened to 32 bits before the 24-bit shift, so a stamp with its high bit set
    // is not shifted into the sign of an int.
    const std::uint32_t stamp = static_cast<std::uint8_t>(content[28]) | static_cast<std::uint8_t>(content[29]) << 8 |
                                static_cast<std::uint8_t>(content[30]) << 16 |
                                static_cast<std::uint32_t>(static_cast<std::uint8_t>(content[31])) << 24;
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);

    CProgramProgress restored;
    testsupport::StdStreamCapture out(1);
    ASSERT_EQ(files.restoreProgramProgressFromDisk(restored), 0);
    std::uint32_t lastTime = 0;
    ASSERT_EQ(files.restoreProgramLastTime(lastTime), 0);
    const QByteArray printed = out.text();

    CProgramProgress expected = sampleProgress();
    expected.timeStamp = stamp;
    EXPECT_EQ(restored, expected);
    EXPECT_EQ(lastTime, stamp);
    EXPECT_TRUE(printed.contains("restoreProgramProgressFromDisk(): P=5 #5 Tt=258 Rt=772 Et=1286 PRt=1800 PEt=2314 "
                                 "VRt=2828 VEt=3342 UT=-25 FPP=3\n"));
    // The last time is printed as eight uppercase hex digits with leading zeros.
    EXPECT_TRUE(printed.contains(QByteArray("restoreProgramLastTime() 0x") +
                                 QByteArray::number(stamp, 16).toUpper().rightJustified(8, '0') + "\n"));
}

TEST_F(CProgramFilesTest, ProgressLongerThanItsRecordIsReadFromItsFirst32Bytes)
{
    CProgramProgress stored = sampleProgress();
    // A fixed stamp, so the record can be written directly and compared whole.
    stored.timeStamp = 0x5F000000;
    const CProgramProgress::Record record = stored.toRecord();
    // The 32 record bytes followed by extra text; both readers use only the first 32.
    ASSERT_TRUE(write("progress", QByteArray(reinterpret_cast<const char*>(record.data()), 32) + "trailing"));
    CProgramProgress restored;
    std::uint32_t lastTime = 0;
    const CProgramFiles files(folder());
    EXPECT_EQ(files.restoreProgramProgressFromDisk(restored), 0);
    EXPECT_EQ(files.restoreProgramLastTime(lastTime), 0);
    EXPECT_EQ(restored, stored);
    EXPECT_EQ(lastTime, 0x5F000000u);
}

TEST_F(CProgramFilesTest, ShortOrMissingProgressIsRefusedByBothReaders)
{
    const struct
    {
        bool present;
        const char* lastTimeText;
        const char* progressText;
    } cases[] = {
        {true, "restoreProgramLastTime() Invalid program header\n", "//Invalid program header\n"},
        {false, "restoreProgramLastTime() Can't restore program header from disk\n",
         "//Can't restore program header from disk\n"},
    };
    for (const auto& sample : cases) {
        // Removed in each case, so the second case really has no file.
        QFile::remove(dir.filePath("burnprogram/progress"));
        if (sample.present) {
            // 31 bytes, one short of the record.
            ASSERT_TRUE(write("progress", QByteArray(31, '\x11')));
        }
        const CProgramFiles files(folder());
        CProgramProgress progress = sampleProgress();
        std::uint32_t lastTime = 42;
        testsupport::StdStreamCapture err(2);
        // Both readers refuse, print the texts matched below, and leave lastTime at 42 and the
        // progress as built.
        EXPECT_EQ(files.restoreProgramLastTime(lastTime), -1);
        EXPECT_EQ(files.restoreProgramProgressFromDisk(progress), -1);
        const QByteArray printed = err.text();
        EXPECT_TRUE(printed.contains(sample.lastTimeText)) << printed.constData();
        EXPECT_TRUE(printed.contains(sample.progressText)) << printed.constData();
        EXPECT_EQ(lastTime, 42u);
        EXPECT_EQ(progress, sampleProgress());
    }
}

TEST_F(CProgramFilesTest, IfboxMarkerIsTheCharacterZero)
{
    const CProgramFiles files(folder());
    EXPECT_FALSE(files.ifboxFileExists());
    ASSERT_EQ(files.storeIfbox(), 0);
    // The marker's content is the single character 0, not a zero byte.
    EXPECT_EQ(read("ifbox"), QByteArray("0"));
    EXPECT_TRUE(files.ifboxFileExists());
}

TEST_F(CProgramFilesTest, RemovalTakesTheIfboxMarkerOnlyInInterfaceBoxMode)
{
    const CProgramFiles files(folder());
    // Recreates all four files before each removal, so every removal starts from the same full
    // set.
    const auto storeAll = [&files] {
        files.storeProgramHeader({CProgramPhase()}, false);
        files.storeTaskData({{"job_name", "J"}});
        files.storeProgress(CProgramProgress());
        files.storeIfbox();
    };
    const OZR_BRX2::CStandbyMarker marker(folder());
    marker.writeStandbyMarker();

    storeAll();
    files.removeProgramFiles(false);
    // Without interface-box mode the ifbox marker stays; none of the three removals takes the
    // standby marker written by CStandbyMarker.
    EXPECT_EQ(entries(), (QStringList{"ifbox", "standby"}));

    storeAll();
    files.removeProgramFiles(true);
    EXPECT_EQ(entries(), QStringList{"standby"});
    EXPECT_FALSE(files.programHeaderExists());

    storeAll();
    // Takes only the interface-box marker and the header, leaving progress and task data.
    files.removeIfboxAndHeader();
    EXPECT_EQ(entries(), (QStringList{"progress", "standby", "taskdata"}));
}

TEST_F(CProgramFilesTest, InterruptedRenameIsResolvedWhenTheNamesAreBuilt)
{
    const QByteArray header = bytesOf(CProgramPhase()) + QByteArray(4, '\0');
    ASSERT_TRUE(write("program", header));
    ASSERT_TRUE(write("progress", QByteArray(32, '\0')));
    for (const char* name : {"program", "progress"}) {
        const QByteArray target = dir.localPath(QString("burnprogram/") + name);
        // Makes each .tmp a second hard link to the same file, so both names exist with identical
        // content.
        ASSERT_EQ(::link(target.constData(), (target + ".tmp").constData()), 0);
    }

    const CProgramFiles files(folder());
    // Building the object alone leaves only the final names, and the header keeps its content.
    EXPECT_EQ(entries(), (QStringList{"program", "progress"}));
    EXPECT_EQ(read("program"), header);
}

TEST_F(CProgramFilesTest, LeftoverTemporaryOfAnAbortedSaveIsIgnoredAndReplaced)
{
    const CProgramFiles files(folder());
    ASSERT_EQ(files.storeProgramHeader({CProgramPhase()}, false), 0);
    const QByteArray header = read("program");
    // Garbage under the temporary names, as if a save had stopped before its rename.
    ASSERT_TRUE(write("program.tmp", "half a rec"));
    ASSERT_TRUE(write("progress.tmp", "garbage"));

    const CProgramFiles restarted(folder());
    std::vector<CProgramPhase> restored;
    std::uint8_t nightBurn = 0;
    EXPECT_EQ(restarted.restoreProgramFromDisk(restored, nightBurn), 0);
    EXPECT_EQ(restored.size(), 1u);
    std::uint32_t lastTime = 0;
    // Only progress.tmp exists, and it is not read as the progress, so this reader fails.
    EXPECT_EQ(restarted.restoreProgramLastTime(lastTime), -1);

    ASSERT_EQ(restarted.storeProgramHeader({CProgramPhase(), CProgramPhase()}, false), 0);
    ASSERT_EQ(restarted.storeProgress(CProgramProgress()), 0);
    // Two 48-byte records plus the 4-byte word make 100 bytes, so the new save ignored the half
    // record; no temporary name is left.
    EXPECT_EQ(read("program").size(), 2 * 48 + 4);
    EXPECT_EQ(entries(), (QStringList{"program", "progress"}));
}

// The files a resumption after a power failure reads are each saved through
// a fresh temporary file, whatever stands at its name; the progress is
// compared without its time stamp, the wall-clock time of its save.
TEST_F(CProgramFilesTest, RunTimeFilesAreSavedThroughAFreshTemporary)
{
    const CProgramFiles files(folder());
    const std::vector<CProgramPhase> phases{phaseOf(CProgramPhase::PHASE_BRAND_VAC, 930, 930, 60)};
    const QString outside = dir.filePath("outside");
    {
        SCOPED_TRACE("program header");
        preparedtemporary::expectSafeSaves(dir.filePath("burnprogram/program"), outside,
                                           [&] { return files.storeProgramHeader(phases, true) == 0; });
    }
    {
        SCOPED_TRACE("task data");
        preparedtemporary::expectSafeSaves(dir.filePath("burnprogram/taskdata"), outside, [&] {
            return files.storeTaskData({{"user_name", "Anna"}}) == 0;
        });
    }
    {
        SCOPED_TRACE("progress");
        // Only a 32-byte record is cut to its first 28 bytes; content of any other size is
        // compared whole.
        preparedtemporary::expectSafeSaves(
            dir.filePath("burnprogram/progress"), outside, [&] { return files.storeProgress(sampleProgress()) == 0; },
            [](const QByteArray& content) { return content.size() == 32 ? content.left(28) : content; });
    }
    {
        SCOPED_TRACE("interface-box marker");
        preparedtemporary::expectSafeSaves(dir.filePath("burnprogram/ifbox"), outside,
                                           [&] { return files.storeIfbox() == 0; });
    }
}

TEST_F(CProgramFilesTest, WritesIntoAMissingFolderFailWithTheirTexts)
{
    // Each store below returns -1 and prints its own text, and none of them creates the missing
    // folder.
    const CProgramFiles files(dir.localPath("missing").toStdString());
    testsupport::StdStreamCapture err(2);
    EXPECT_EQ(files.storeProgramHeader({CProgramPhase()}, false), -1);
    EXPECT_EQ(files.storeTaskData({{"a", "b"}}), -1);
    EXPECT_EQ(files.storeProgress(CProgramProgress()), -1);
    EXPECT_EQ(files.storeIfbox(), -1);
    const QByteArray printed = err.text();
    EXPECT_TRUE(printed.contains("//Can't store programm header at disk\n"));
    EXPECT_TRUE(printed.contains("//Can't store programm task data at disk\n"));
    EXPECT_TRUE(printed.contains("//Error while writing program progress to disk\n"));
    EXPECT_TRUE(printed.contains("//Can't store ifbox at disk\n"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

TEST_F(CProgramFilesTest, FailedRenameIsReportedAndLeavesNoTemporary)
{
    // A directory stands at the name program, so the final rename of the temporary onto that name
    // fails.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("burnprogram/program/blocked")));
    const CProgramFiles files(folder());
    testsupport::StdStreamCapture err(2);
    EXPECT_EQ(files.storeProgramHeader({CProgramPhase()}, true), -1);
    EXPECT_TRUE(err.text().contains("FATAL ERROR # 2257 @ core_comp/CProgram\n"));
    // After the failure the temporary is gone and the blocking directory stays.
    EXPECT_EQ(entries(), QStringList{"program"});
    EXPECT_TRUE(QFileInfo(dir.filePath("burnprogram/program")).isDir());
}
