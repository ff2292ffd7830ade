/*
 * Checks the standby marker a CStandbyMarker keeps in the folder given at construction. Writing
 * creates a file named standby that holds the single character 0, removing deletes it, and the
 * existence check tells which of the two holds. Each test builds a fresh temporary folder, so no
 * marker carries over between tests.
 */
#include "core_comp/CStandbyMarker.h"
#include "tests/SystemAccess/FSLib/PreparedTemporary.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

using OZR_BRX2::CStandbyMarker;

TEST(CStandbyMarkerTest, MarkerIsTheCharacterZeroUntilRemoved)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("burnprogram")));
    const CStandbyMarker marker(dir.localPath("burnprogram").toStdString());
    EXPECT_FALSE(marker.standbyActiveFileExists());

    marker.writeStandbyMarker();
    EXPECT_EQ(dir.read("burnprogram/standby"), QByteArray("0"));
    EXPECT_TRUE(marker.standbyActiveFileExists());

    // Writing over other content shows that the marker replaces the whole file instead of
    // appending to it or keeping it.
    ASSERT_TRUE(dir.write("burnprogram/standby", "stale content"));
    marker.writeStandbyMarker();
    EXPECT_EQ(dir.read("burnprogram/standby"), QByteArray("0"));

    marker.removeStandbyMarker();
    EXPECT_FALSE(marker.standbyActiveFileExists());
    // A second remove of an absent marker neither fails nor brings the file back.
    marker.removeStandbyMarker();
    EXPECT_FALSE(dir.exists("burnprogram/standby"));
}

TEST(CStandbyMarkerTest, MarkerThatCannotBeCreatedIsOnlyWarnedAbout)
{
    testsupport::TempDir dir;
    // The folder is never created, so the write cannot succeed; it must end in a warning on
    // stderr, not in an exception.
    const CStandbyMarker marker(dir.localPath("missing").toStdString());
    testsupport::StdStreamCapture err(2);
    marker.writeStandbyMarker();
    EXPECT_TRUE(err.text().contains("WARNING: Can't create standby marker"));
    EXPECT_FALSE(marker.standbyActiveFileExists());
}

// The marker is made anew whatever stands at its name: a link is not written
// through and a FIFO not waited on.
TEST(CStandbyMarkerTest, MarkerIsAFileOfItsOwn)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("burnprogram")));
    const CStandbyMarker marker(dir.localPath("burnprogram").toStdString());
    preparedtemporary::expectSafeWrites(dir.filePath("burnprogram/standby"), dir.filePath("outside"), [&] {
        marker.writeStandbyMarker();
        return dir.read("burnprogram/standby") == QByteArray("0");
    });
}
