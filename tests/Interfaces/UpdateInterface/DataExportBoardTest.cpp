// DeviceData.txt with a real ovenboard-sim connected to the facade: the
// identity that the sim's configuration files give reaches the text.

#include "Interfaces/UpdateInterface/DataExportController.h"

#include "tests/Interfaces/UpdateInterface/ExportBench.h"
#include "tests/panel/PanelSimBench.h"

#include <gtest/gtest.h>

namespace {

// Starts one simulated board with its name and serial set, then checks that DeviceData.txt shows
// board 0 with them and its type, and board 1 as not connected.
TEST(DataExportBoardTest, DeviceDataCarriesTheSimsIdentity)
{
    PanelSimBench panel;
    testsupport::BoardSim::Setup setup = PanelSimBench::setupAt(0);
    setup.name = "Kiln North";
    setup.serialNumber = "KX-2512-0042";
    // The start must succeed before the export, since the written identity comes from the running
    // sim; on failure the console tails tell why.
    ASSERT_TRUE(panel.startReady({setup}, false, PanelSimBench::mciWaitMs)) << panel.consoleTails();

    ExportBench bench;
    ASSERT_TRUE(bench.platformRoot.isLaidOut());
    const QString path = bench.path(QStringLiteral("/tmp/DeviceData.txt"));
    ASSERT_EQ(bench.controller->writeDeviceData(path), DataExportController::EDR_Success);
    const QByteArray text = bench.read(QStringLiteral("/tmp/DeviceData.txt"));
    // Each label is padded to a fixed column, so the expected text includes the exact spaces and
    // the CRLF line ends around each line.
    EXPECT_TRUE(text.startsWith("Oven 0 Revision:                    ")) << text.data();
    EXPECT_TRUE(text.contains("\r\nOven 0 Name:                        Kiln North\r\n")) << text.data();
    EXPECT_TRUE(text.contains("\r\nOven 0 Serial:                      KX-2512-0042\r\n")) << text.data();
    EXPECT_TRUE(text.contains("\r\nOven 0 Type:                        BRENVEX 300 AP\r\n")) << text.data();
    EXPECT_TRUE(text.contains("\r\n\r\nOven 1                              Not connected\r\n")) << text.data();
}

} // namespace
