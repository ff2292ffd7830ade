/*
 * Starts the whole oven board on the sintering scenario with the shipped sintering factory file
 * and control-unit file, connects to it through its protocol, and waits for the ready state. Once
 * ready, the status frame must carry no error and the system-information reply must report oven
 * type 5. The console must also name the control-unit file that was loaded and contain no mismatch
 * message.
 */
#include "core_comp/CoreApplication.h"
#include "core_comp/CoreProtocol.h"
#include "core_comp/OvenBoardAssembly.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/board/SimOvenBoard.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using boardtest::SimOvenBoard;
using OZR_BRX2::ByteVector;

namespace {

// Time allowed for the board to reach the ready state, in milliseconds.
const int kStartUpWaitMs = 60000;
// Where the oven type stands in the reply to the system-information request.
const std::size_t kOvenTypeOffset = 4 + 128;

QByteArray shippedFile(const char* path)
{
    // Reads a file shipped with the board data, or returns empty if it cannot be opened.
    QFile file(QStringLiteral(KILN_OVENBOARD_DATA "/") + QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The whole board on the sintering scenario with its shipped files; the
// board is process-wide, so this binary holds this one test.
TEST(SinteringBoardTest, TheSinteringFurnaceStartsIntoReadyWithoutAVacuumModule)
{
    SimOvenBoard::Options options;
    options.scenario = "sintering";
    options.prepareFiles = [](testsupport::TempDir& dir) {
        // The sintering factory file is written to the place where the board reads its factory
        // configuration.
        ASSERT_TRUE(dir.write("system/factory.xml", shippedFile("system/factory.sintering.xml")));
        ASSERT_TRUE(dir.write("etc/cu.plorinax.xml", shippedFile("etc/cu.plorinax.xml")));
    };
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    SimOvenBoard rig(options);
    ASSERT_TRUE(rig.start()) << rig.error();
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.waitForState(OZR_BRX2::ST_READY, kStartUpWaitMs));
    const ByteVector status = rig.lastStatus();
    ASSERT_EQ(status.size(), SimOvenBoard::mcuStatusFrameSize);
    EXPECT_EQ(status.at(SimOvenBoard::mcuErrorOffset), 0);
    const ByteVector sysinfo = rig.exchange(SimOvenBoard::request(OZR_BRX2::D_COMU_CMD_GET_SYSINFO));
    ASSERT_EQ(sysinfo.size(), 357u);
    EXPECT_EQ(sysinfo.at(kOvenTypeOffset), 5);
    const QByteArray text = out.text();
    EXPECT_TRUE(text.contains("etc/cu.plorinax.xml")) << text.right(4000).constData();
    EXPECT_FALSE(text.contains("mismatch"));
}
