// The panel block of DeviceData.txt from the panel's sample settings, read
// by the data store inside the simulated platform's root.

#include "Interfaces/UpdateInterface/DataExportController.h"

#include "tests/Interfaces/UpdateInterface/ExportBench.h"
#include "tests/support/PanelPlatformStore.h"

#include <gtest/gtest.h>

namespace {

// Loads the panel's sample settings into a store inside the simulated platform's root and builds a
// controller on that store, so the panel block comes from those settings.
TEST(DataExportSampleStoreTest, PanelBlockComesFromTheSampleSettings)
{
    ExportBench bench;
    ASSERT_TRUE(bench.platformRoot.isLaidOut());
    testsupport::PanelPlatformStore store(bench.platformRoot, &bench.engine);
    ASSERT_TRUE(store.load());
    // The controller is built here rather than taken from the bench, so it reads the store loaded
    // above.
    DataExportController controller(&bench.engine, &store.store());
    ASSERT_TRUE(bench.platformRoot.platform().plugStick());
    ASSERT_EQ(controller.exportDeviceData(0), DataExportController::EDR_Success);
    // Only the tail is compared: the last oven line, the blank line and the panel lines, including
    // the empty commissioning value before the final CRLF.
    EXPECT_TRUE(bench.read(QStringLiteral("/media/sda1/DeviceData.txt"))
                    .endsWith("Oven 3                              Not connected\r\n\r\n"
                              "qLum Revision:                      yyyymmdd\r\n"
                              "qLum Serial:                        0\r\n"
                              "qLum DeviceType:                    TOPAZ.GLOW\r\n"
                              "qLum initial commissioning:         \r\n"))
        << bench.read(QStringLiteral("/media/sda1/DeviceData.txt")).data();
}

} // namespace
