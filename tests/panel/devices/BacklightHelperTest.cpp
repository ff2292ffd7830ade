/*
 * Tests the brightness writer against a temporary root set with SystemPaths::setRoot, so its sysfs
 * file lies inside the test folder. SetUp sets the root before each test and TearDown clears it,
 * so no test writes to the real path. The tests cover the level written for each brightness, a
 * missing backlight file, and a write that fails.
 */
#include "panel/devices/BacklightHelper.h"

#include "platform/SystemPaths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>

#include <csignal>
#include <sys/resource.h>

namespace {

const char* const kBacklightFile = "sys/class/backlight/backlight/brightness";
const char* const kOpenWarning = "BacklightHelper::setBrightness() could not open file for writing brightness";
const char* const kWriteWarning = "BacklightHelper::setBrightness() could not write file for setting brightness";

class BacklightHelperTest : public ::testing::Test
{
protected:
    // The root has to be in place before setBrightness runs, since it builds its path from this
    // root.
    void SetUp() override { platform::SystemPaths::setRoot(m_root.path()); }
    void TearDown() override { platform::SystemPaths::setRoot(QString()); }

    testsupport::TempDir m_root;
};

TEST_F(BacklightHelperTest, WritesTheLevelOfTheBrightness)
{
    struct Case
    {
        int brightness;
        const char* written;
    };
    // Each step of 25 in brightness raises the level by one, starting at 3 for 0: 24 still gives 3
    // and 49 gives 4. Values past the ends are expected to carry on the same way, so 125 gives 8
    // and -25 gives 2.
    const Case cases[] = {{0, "3\n"},  {24, "3\n"},  {25, "4\n"},  {49, "4\n"}, {50, "5\n"},
                          {75, "6\n"}, {99, "6\n"}, {100, "7\n"}, {125, "8\n"}, {-25, "2\n"}};
    // The file starts as "100\n", and each case reads back only its own line, so every call must
    // replace the content rather than append to it.
    ASSERT_TRUE(m_root.write(kBacklightFile, "100\n"));
    testsupport::QtMessageCapture capture;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.brightness);
        BacklightHelper::setBrightness(test.brightness);
        EXPECT_EQ(m_root.read(kBacklightFile), QByteArray(test.written));
    }
    EXPECT_TRUE(capture.messages().isEmpty()) << capture.messages().join('\n').toStdString();
}

TEST_F(BacklightHelperTest, MissingBacklightIsReportedAndNothingIsWritten)
{
    testsupport::QtMessageCapture capture;
    BacklightHelper::setBrightness(50);
    EXPECT_EQ(capture.messages(), QStringList{kOpenWarning});
    // No sys folder afterwards shows that setBrightness makes no folders on its way.
    EXPECT_FALSE(QDir(m_root.filePath("sys")).exists());
}

// The write fails as a refused level would: the file may not grow.
TEST_F(BacklightHelperTest, FailedWriteIsReported)
{
    ASSERT_TRUE(m_root.write(kBacklightFile, QByteArray()));
    // Runs in a child process so that the file-size limit and the ignored signal do not reach the
    // test process.
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [] {
            // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing
            // the child.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit noGrowth{0, 0};
            // Exit code 2 means the limit could not be set, which keeps it apart from 1, the wrong
            // warnings.
            if (setrlimit(RLIMIT_FSIZE, &noGrowth) != 0)
                return 2;
            testsupport::QtMessageCapture capture;
            BacklightHelper::setBrightness(50);
            return capture.messages() == QStringList{kWriteWarning} ? 0 : 1;
        },
        testsupport::hangBoundMs());
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    // The file is still empty, so the failed write left no partial level behind.
    EXPECT_EQ(m_root.read(kBacklightFile), QByteArray());
}

} // namespace
