// DeviceData.txt, WorkData.txt and UserInfo.txt, byte for byte against
// texts written here from the tables of the service-data texts, with no
// oven and with a fake oven board on the per-oven facade.

#include "Interfaces/UpdateInterface/DataExportController.h"

#include "core_comp/CoreProtocol.h"
#include "panel/KxUpdater.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "tests/Interfaces/UpdateInterface/ExportBench.h"
#include "tests/SystemAccess/FSLib/FileSizeLimit.h"
#include "tests/SystemAccess/FSLib/PreparedTemporary.h"
#include "tests/panel/LinkBench.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/HangBound.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTextCodec>

#include <cstring>
#include <functional>
#include <string>

namespace {

using OZR_BRX2::SysConfigRecord;
using testsupport::FakeOvenBoard;

// The slot header is padded to the value column, followed by "Not connected", a CRLF and a blank
// CRLF line; the slot number is the only part that varies.
QByteArray notConnected(int oven)
{
    return "Oven " + QByteArray::number(oven) + "                              Not connected\r\n\r\n";
}

// The panel's closing block; editionLines sits between the serial and the commissioning date and
// holds one line or two, depending on the settings.
QByteArray panelBlock(const QByteArray& editionLines)
{
    // These revision, serial and date figures are what the default PanelSettings set in SetUp
    // produce.
    return "qLum Revision:                      20261201\r\n"
           "qLum Serial:                        P-0815\r\n" +
           editionLines + "qLum initial commissioning:         01.02.2026\r\n";
}

// The edition line for the default settings, the same as the table row with GUI type 1 and
// "Prestiva".
const QByteArray kPrestivaOnGuiType1 = "qLum DeviceType:                    TOPAZ.GLOW\r\n";

// A record with known figures: type code 0 (the panel's type 1), version
// 0x0102000A, 615 operating minutes (10 whole hours).
SysConfigRecord knownRecord(int typeCode)
{
    // The name "Kiln One" with the given type code; each strncpy below copies at most size-1 bytes
    // and leaves the field's last byte as makeConfig set it.
    SysConfigRecord config = FakeOvenBoard::makeConfig("Kiln One", typeCode, 0);
    std::strncpy(config.serial_number, "SN-4711", sizeof config.serial_number - 1);
    // For type code 0 this is printed as eight lowercase hex digits, "0102000a".
    config.bsp_revision = 0x0102000A;
    config.operating_minutes = 615;
    // 300 burning minutes print as 5 hours, and 179 muffle minutes print as 2, since 2.98 hours is
    // rounded down.
    config.burning_minutes_device = 300;
    config.burning_minutes_muffel = 179;
    config.number_programs = 42;
    config.user_offset = -3;
    config.factory_offset = 7;
    config.programs_vac = 11;
    config.programs_press = 12;
    config.programs_sinter = 13;
    config.programs_sinterspeed = 14;
    config.programs_cleanfiring = 15;
    config.programs_tempjustage = 16;
    std::strncpy(config.date_cleanfiring, "2026-01-01", sizeof config.date_cleanfiring - 1);
    std::strncpy(config.date_tempjustage, "2026-02-02", sizeof config.date_tempjustage - 1);
    std::strncpy(config.date_vacjustage, "2026-03-03", sizeof config.date_vacjustage - 1);
    std::strncpy(config.date_firstrun, "2025-12-24", sizeof config.date_firstrun - 1);
    config.vacuum_calibration = 980;
    return config;
}

// The 21 lines of slot 0 for the known record, from the table of labels.
QByteArray knownOvenBlock(const QByteArray& revision, const QByteArray& type)
{
    // Labels are padded so that the values start in one column; revision and type vary with the
    // type code, and all other values come from knownRecord.
    return "Oven 0 Revision:                    " + revision + "\r\n" +
           "Oven 0 Name:                        Kiln One\r\n"
           "Oven 0 Serial:                      SN-4711\r\n"
           "Oven 0 Type:                        " +
           type +
           "\r\n"
           "Oven 0 Operating Hours:             10\r\n"
           "Oven 0 Burning Hours:               5\r\n"
           "Oven 0 Muffel Burning Hours:        2\r\n"
           "Oven 0 Number of Programs:          42\r\n"
           "Oven 0 User Temperature Offset:     -3\r\n"
           "Oven 0 Factory Temperature Offset:  7\r\n"
           "Oven 0 Number of Vacuum Programs:   11\r\n"
           "Oven 0 Number of Press Programs:   12\r\n"
           "Oven 0 Number of Sinter Programs:   13\r\n"
           "Oven 0 Number of Speed Programs:    14\r\n"
           "Oven 0 Number of Clean Programs:    15\r\n"
           "Oven 0 Number of Temp. Justage:     16\r\n"
           "Oven 0 Date last Clean Firing:      2026-01-01\r\n"
           "Oven 0 Date last Temp. Justage:     2026-02-02\r\n"
           "Oven 0 Date last Vacuum Justage:    2026-03-03\r\n"
           "Oven 0 Date initial commissioning:  2025-12-24\r\n"
           "Oven 0 Vacuum calibration value:    980\r\n"
           "\r\n";
}

class ServiceDataTextsTest : public ::testing::Test
{
protected:
    // The other tests of the process may have made the facade without a
    // link; each test here starts on a new one.
    void SetUp() override
    {
        // Destroyed first, so a facade left by an earlier test in the process is replaced.
        KxUpdater::destroyInstance();
        // A new facade with shrunk link timing; SetUp stops at once if it cannot be made.
        ASSERT_TRUE(KxUpdater::createInstance(CoreLinkConfig{"0"}, LinkBench::shrunkTiming()));
        // The bench's platform root must be laid out before any path under it is used.
        ASSERT_TRUE(bench.platformRoot.isLaidOut());
        // Default panel settings; the expected panel block depends on them.
        bench.setSettings(ExportBench::PanelSettings());
    }

    void TearDown() override
    {
        // The oven state machines are reset first, then the facade is destroyed, so the next test
        // starts with both new.
        KxOvenStatemachine::resetAll();
        KxUpdater::destroyInstance();
    }

    bool connect(FakeOvenBoard& board, const SysConfigRecord& config)
    {
        // The record is set before connecting, so the name waited for below is this record's.
        board.setConfig(config);
        if (!board.connect(CoreComManager::instance().boundPort()))
            return false;
        // The name reaching the facade shows that the record arrived; the result is false when the
        // connect fails or the bound runs out.
        return LinkBench::waitUntil(
            [&] { return KxUpdater::instance()->getOvenName(0) == QString::fromLatin1(config.name); }, testsupport::hangBoundMs());
    }

    QByteArray deviceData()
    {
        // bench.path maps the device path into the bench's root.
        const QString path = bench.path(QStringLiteral("/tmp/DeviceData.txt"));
        // EXPECT rather than ASSERT, so the text is still read and compared after a failed write.
        EXPECT_EQ(bench.controller->writeDeviceData(path), DataExportController::EDR_Success);
        return bench.read(QStringLiteral("/tmp/DeviceData.txt"));
    }

    ExportBench bench;
};

TEST_F(ServiceDataTextsTest, DeviceDataWithoutOvens)
{
    // With no oven, all four slots, 0 to 3, are written as not connected before the panel block.
    EXPECT_EQ(deviceData(),
              notConnected(0) + notConnected(1) + notConnected(2) + notConnected(3) + panelBlock(kPrestivaOnGuiType1));
    // The bench log shows that /bin/sync ran exactly once for the write.
    EXPECT_EQ(bench.logCount(QStringLiteral("/bin/sync")), 1);
}

TEST_F(ServiceDataTextsTest, DeviceDataWithAConnectedOven)
{
    FakeOvenBoard board;
    ASSERT_TRUE(connect(board, knownRecord(0)));
    // Slot 0 gets the full block for type code 0; slots 1 to 3 stay not connected.
    EXPECT_EQ(deviceData(), knownOvenBlock("0102000a", "BRENVEX 300 A") + notConnected(1) + notConnected(2) +
                                notConnected(3) + panelBlock(kPrestivaOnGuiType1));
}

struct TypeCase
{
    const char* name;
    int typeCode;
    QByteArray type;
};

class ServiceDataOvenTypes : public ServiceDataTextsTest, public ::testing::WithParamInterface<TypeCase>
{
};

// Type codes 3 and 4 are the panel's types 4 (with a model name) and 5
// (without one); their revision is printed as major.minor.build.
TEST_P(ServiceDataOvenTypes, TypeLineNamesTheModelOrTheNumber)
{
    FakeOvenBoard board;
    ASSERT_TRUE(connect(board, knownRecord(GetParam().typeCode)));
    const QByteArray text = deviceData();
    // The CRLF on both sides pins the whole Type line, not a prefix of a longer name.
    EXPECT_TRUE(text.contains("\r\nOven 0 Type:                        " + GetParam().type + "\r\n")) << text.data();
}

INSTANTIATE_TEST_SUITE_P(Codes, ServiceDataOvenTypes,
                         ::testing::Values(TypeCase{"TopazGlow", 3, "TOPAZ.GLOW"}, TypeCase{"Five", 4, "5"},
                                           TypeCase{"Plorinax310", 5, "PLORINAX 310 AS"}),
                         [](const ::testing::TestParamInfo<TypeCase>& info) { return info.param.name; });

TEST_F(ServiceDataTextsTest, OvenWithAnErrorIsWrittenAsNotConnected)
{
    FakeOvenBoard board;
    ASSERT_TRUE(connect(board, knownRecord(0)));
    OZR_BRX2::CoreStatusRecord status{};
    // A last error of 17 is pushed as a status record; the wait below looks for this value.
    status.lastError = 17;
    board.setStatus(status);
    ASSERT_TRUE(board.pushStatus());
    // The status must reach the facade before the texts are written.
    ASSERT_TRUE(LinkBench::waitUntil([] { return KxUpdater::instance()->getOvenLastError(0) == 17; }, testsupport::hangBoundMs()));
    // Slot 0 now reads as not connected in DeviceData.txt, like the empty slot 1 after it.
    EXPECT_TRUE(deviceData().startsWith(notConnected(0) + notConnected(1)));
    ASSERT_EQ(bench.controller->writeWorkData(bench.path(QStringLiteral("/tmp/WorkData.txt"))),
              DataExportController::EDR_Success);
    // WorkData.txt uses its own shorter form for a slot that is not connected.
    EXPECT_TRUE(bench.read(QStringLiteral("/tmp/WorkData.txt")).startsWith("Oven 0:    Not connected\r\n\r\n"));
}

struct EditionCase
{
    const char* name;
    // Stored in the settings as a QVariant; the table uses the integers 0 to 3.
    QVariant guiType;
    const char* deviceType;
    QByteArray lines;
};

class ServiceDataEditions : public ServiceDataTextsTest, public ::testing::WithParamInterface<EditionCase>
{
};

TEST_P(ServiceDataEditions, PanelBlockNamesTheEdition)
{
    const EditionCase& row = GetParam();
    ExportBench::PanelSettings settings;
    // Only the GUI type and the device type change; the other settings keep their defaults, so the
    // lines around the edition stay the same.
    settings.guiType = row.guiType;
    settings.deviceType = QString::fromLatin1(row.deviceType);
    bench.setSettings(settings);
    EXPECT_TRUE(deviceData().endsWith(panelBlock(row.lines)));
}

// The two-line form, where the GUI type and the device type are printed as they stand.
QByteArray twoLines(const QByteArray& guiType, const QByteArray& deviceType)
{
    return "qLum GuiType:                       " + guiType + "\r\nqLum DeviceType:                    " + deviceType +
           "\r\n";
}

// The one-line form, where DeviceType holds only the edition's name.
QByteArray oneLine(const QByteArray& edition)
{
    return "qLum DeviceType:                    " + edition + "\r\n";
}

INSTANTIATE_TEST_SUITE_P(Table, ServiceDataEditions,
                         ::testing::Values(EditionCase{"Prestiva0", 0, "Prestiva", oneLine("prestiva")},
                                           EditionCase{"Medira0", 0, "Medira", oneLine("prestiva")},
                                           EditionCase{"Medira2On0", 0, "Medira2", oneLine("medira")},
                                           EditionCase{"Other0", 0, "Cerama", twoLines("0", "Cerama")},
                                           EditionCase{"Prestiva1", 1, "Prestiva", oneLine("TOPAZ.GLOW")},
                                           EditionCase{"Medira1", 1, "Medira", oneLine("TOPAZ.GLOW")},
                                           EditionCase{"Medira2On1", 1, "Medira2", oneLine("TOPAZ.GLOW Helmquist")},
                                           EditionCase{"Prestiva2", 2, "Prestiva", oneLine("prestiva2")},
                                           EditionCase{"Medira2On2", 2, "Medira2", twoLines("2", "Medira2")},
                                           EditionCase{"LowerCaseMedira", 1, "medira", twoLines("1", "medira")},
                                           EditionCase{"GuiType3", 3, "Prestiva", twoLines("3", "Prestiva")}),
                         [](const ::testing::TestParamInfo<EditionCase>& info) { return info.param.name; });

TEST_F(ServiceDataTextsTest, EmptySettingsGiveEmptyValuesAndTheTwoLineForm)
{
    // With no settings at all, every value is empty and the edition falls back to the two-line
    // form with an empty GUI type.
    bench.clearSettings();
    EXPECT_TRUE(deviceData().endsWith("qLum Revision:                      \r\n"
                                      "qLum Serial:                        \r\n"
                                      "qLum GuiType:                       \r\n"
                                      "qLum DeviceType:                    \r\n"
                                      "qLum initial commissioning:         \r\n"));
}

TEST_F(ServiceDataTextsTest, WorkDataWithoutOvens)
{
    // Stick exports return EDR_NoStick unless a stick is plugged in.
    ASSERT_TRUE(bench.platformRoot.platform().plugStick());
    ASSERT_EQ(bench.controller->exportWorkingData(0), DataExportController::EDR_Success);
    // Written under the stick's mount point, with all four slots not connected.
    EXPECT_EQ(bench.read(QStringLiteral("/media/sda1/WorkData.txt")),
              "Oven 0:    Not connected\r\n\r\nOven 1:    Not connected\r\n\r\n"
              "Oven 2:    Not connected\r\n\r\nOven 3:    Not connected\r\n\r\n");
}

// Each export asks the oven for its record once; the hours are whole hours.
TEST_F(ServiceDataTextsTest, WorkDataAsksTheOvenAndWritesWholeHours)
{
    FakeOvenBoard board;
    ASSERT_TRUE(connect(board, knownRecord(0)));
    ASSERT_TRUE(bench.platformRoot.platform().plugStick());
    // Counts the frames with code 5 that the board received before the export, so the check below
    // counts only the new one.
    const std::size_t before = board.framesWithCode(5).size();
    ASSERT_EQ(bench.controller->exportWorkingData(2), DataExportController::EDR_Success);
    // The request is awaited before the text is read; 615 minutes show as 10 whole hours.
    ASSERT_TRUE(board.waitForFrames(5, before + 1, testsupport::hangBoundMs()));
    EXPECT_EQ(bench.read(QStringLiteral("/media/sda1/WorkData.txt")),
              "Oven 0:\r\n"
              "Operating Hours:      10\r\n"
              "Burning Hours:        5\r\n"
              "Muffel Burning Hours: 2\r\n"
              "Number of Programs:   42\r\n"
              "\r\n"
              "Oven 1:    Not connected\r\n\r\nOven 2:    Not connected\r\n\r\nOven 3:    Not connected\r\n\r\n");
    // Exactly one new request per export; its bytes are compared as a whole.
    const std::vector<OZR_BRX2::ByteVector> requests = board.framesWithCode(5);
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back(), (OZR_BRX2::ByteVector{0x05, 0x0F, 0x00, 0x04}));
}

TEST_F(ServiceDataTextsTest, UserInfoHasFifteenUtf8Lines)
{
    // The false flag gives "No" on the last line.
    ASSERT_TRUE(bench.controller->exportUserInfo(
        QStringLiteral("Grüße GmbH"), QStringLiteral("Hauptstraße"), QStringLiteral("12a"), QStringLiteral("80331"),
        QStringLiteral("München"), QStringLiteral("Deutschland"), QStringLiteral("Jörg"), QStringLiteral("+49 89 1"),
        QStringLiteral("j@example.org"), QStringLiteral("+49 89 2"), false, QString()));
    // Street and house number share one line with a space between them; two blank lines follow the
    // empty additional info, making 15 lines in all, and the whole text is compared as UTF-8.
    const QByteArray expected = QStringLiteral("Company:  Grüße GmbH\r\n"
                                               "Street:  Hauptstraße 12a\r\n"
                                               "Postal Code:  80331\r\n"
                                               "City:  München\r\n"
                                               "Country:  Deutschland\r\n"
                                               "\r\n"
                                               "Contact Person:  Jörg\r\n"
                                               "Phone:  +49 89 1\r\n"
                                               "Email:  j@example.org\r\n"
                                               "Fax:  +49 89 2\r\n"
                                               "\r\n"
                                               "Additonal info:  \r\n"
                                               "\r\n"
                                               "\r\n"
                                               "Receive OZRI offers and news: No\r\n")
                                    .toUtf8();
    EXPECT_EQ(bench.read(QStringLiteral("/tmp/UserInfo.txt")), expected);
}

// /tmp is open to every process: a FIFO, a link or a second name of another
// file at the name is replaced by the new text, never written through.
TEST_F(ServiceDataTextsTest, UserInfoIsANewFileWhateverStoodAtItsName)
{
    DataExportController* controller = bench.controller.get();
    // The helper gets the text's path, a folder outside the text and the export as an action to
    // run.
    preparedtemporary::expectSafeWrites(
        bench.path(QStringLiteral("/tmp/UserInfo.txt")), bench.path(QStringLiteral("/data/outside")), [controller] {
            return controller->exportUserInfo(QStringLiteral("Company"), QString(), QString(), QString(), QString(),
                                              QString(), QString(), QString(), QString(), QString(), true, QString());
        });
}

struct FullMediumCase
{
    const char* name;
    const char* file;
    // Returns true when the text was written successfully.
    std::function<bool(DataExportController&)> write;
};

// On a full medium (no byte, or 64 bytes, may be written) each text fails
// and leaves no file behind. The limit holds for a whole process, so each
// write runs in a child.
TEST_F(ServiceDataTextsTest, TextsThatDoNotFitFailAndLeaveNoFile)
{
    ASSERT_TRUE(bench.platformRoot.platform().plugStick());
    const FullMediumCase cases[] = {
        {"DeviceData.txt", "/media/sda1/DeviceData.txt",
         [](DataExportController& c) { return c.exportDeviceData(0) == DataExportController::EDR_Success; }},
        {"WorkData.txt", "/media/sda1/WorkData.txt",
         [](DataExportController& c) { return c.exportWorkingData(0) == DataExportController::EDR_Success; }},
        {"UserInfo.txt", "/tmp/UserInfo.txt",
         [](DataExportController& c) {
             return c.exportUserInfo(QStringLiteral("Company"), QString(), QString(), QString(), QString(), QString(),
                                     QString(), QString(), QString(), QString(), true, QString());
         }},
    };
    DataExportController* controller = bench.controller.get();
    for (const FullMediumCase& c : cases) {
        // A limit of 0 lets no byte be written, and 64 lets a partial write through before it
        // fails.
        for (const rlim_t limit : {rlim_t(0), rlim_t(64)}) {
            SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(limit));
            const platform::ProcessResult child = testsupport::ChildProcess::run(
                [&] {
                    // Exit code 2 marks a limit that could not be set and 1 marks a write that
                    // succeeded; only 0 passes.
                    if (!limitFileSize(limit))
                        return 2;
                    return c.write(*controller) ? 1 : 0;
                },
                testsupport::hangBoundMs());
            EXPECT_EQ(child.exitCode, 0) << child.errors.toStdString();
            // Checked in the test process after the child ends: no file, not even a partial one,
            // may stay at the name.
            EXPECT_FALSE(QFileInfo::exists(bench.path(QLatin1String(c.file))));
        }
    }
}

TEST_F(ServiceDataTextsTest, StickExportsNeedTheStickAndAWritableTarget)
{
    // Without a stick both exports fail before touching the medium, and no mount folder is
    // created.
    EXPECT_EQ(bench.controller->exportDeviceData(0), DataExportController::EDR_NoStick);
    EXPECT_EQ(bench.controller->exportWorkingData(0), DataExportController::EDR_NoStick);
    EXPECT_FALSE(QFile::exists(bench.path(QStringLiteral("/media/sda1"))));

    ASSERT_TRUE(bench.platformRoot.platform().plugStick());
    // A directory at the file's name means the file cannot be written.
    ASSERT_TRUE(QDir().mkpath(bench.path(QStringLiteral("/media/sda1/DeviceData.txt"))));
    ASSERT_TRUE(QDir().mkpath(bench.path(QStringLiteral("/media/sda1/WorkData.txt"))));
    // That gives EDR_FileError, a different result from a missing stick.
    EXPECT_EQ(bench.controller->exportDeviceData(0), DataExportController::EDR_FileError);
    EXPECT_EQ(bench.controller->exportWorkingData(0), DataExportController::EDR_FileError);
    ASSERT_TRUE(QDir().mkpath(bench.path(QStringLiteral("/tmp/UserInfo.txt"))));
    // exportUserInfo reports the same kind of failure only as false.
    EXPECT_FALSE(bench.controller->exportUserInfo(QString(), QString(), QString(), QString(), QString(), QString(),
                                                  QString(), QString(), QString(), QString(), true, QString()));
}

TEST_F(ServiceDataTextsTest, StickExportOverwritesAnEarlierFile)
{
    ASSERT_TRUE(bench.platformRoot.platform().plugStick());
    // 5000 bytes of 'x', far longer than the new text.
    ASSERT_TRUE(bench.write(QStringLiteral("/media/sda1/DeviceData.txt"), QByteArray(5000, 'x')));
    ASSERT_EQ(bench.controller->exportDeviceData(1), DataExportController::EDR_Success);
    EXPECT_TRUE(bench.read(QStringLiteral("/media/sda1/DeviceData.txt")).startsWith(notConnected(0)));
    // No 'x' left means the old file was cut or replaced, not only written over from its start.
    EXPECT_FALSE(bench.read(QStringLiteral("/media/sda1/DeviceData.txt")).contains('x'));
}

} // namespace
