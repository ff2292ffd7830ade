#include "sim/SimSystemClock.h"

#include "platform/SystemTime.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

using sim::SimSystemClock;

namespace {

const time_t kFirstTime = 1700000000;
const time_t kSecondTime = 1700000060;
const time_t kLaterTime = 1800000000;

} // namespace

// The host's clock is never set here: a recording setter stands around the
// simulated clock and must be back once the simulated clock is gone.
TEST(SimSystemClockTest, AppendsEverySetTimeAndRestoresTheSetterBefore)
{
    std::vector<time_t> outerCalls;
    SystemTime::setClockSetter([&outerCalls](const timeval& time, const struct timezone*) {
        outerCalls.push_back(time.tv_sec);
        return 0;
    });
    testsupport::TempDir dir;
    {
        const SimSystemClock clock(dir.path());
        EXPECT_TRUE(SystemTime::SetSeconds(kFirstTime));
        EXPECT_TRUE(SystemTime::SetSeconds(kSecondTime));
    }
    EXPECT_TRUE(outerCalls.empty());
    EXPECT_EQ(dir.read(QString::fromLatin1(SimSystemClock::mcszRelativePath)), "1700000000\n1700000060\n");
    EXPECT_TRUE(SystemTime::SetSeconds(kLaterTime));
    EXPECT_EQ(outerCalls, std::vector<time_t>{kLaterTime});
    EXPECT_EQ(dir.read(QString::fromLatin1(SimSystemClock::mcszRelativePath)), "1700000000\n1700000060\n");
    SystemTime::setClockSetter(nullptr);
}

// A file that cannot be written makes the set fail instead of reporting
// success.
TEST(SimSystemClockTest, AFileThatCannotBeWrittenFailsTheSet)
{
    std::vector<time_t> outerCalls;
    SystemTime::setClockSetter([&outerCalls](const timeval& time, const struct timezone*) {
        outerCalls.push_back(time.tv_sec);
        return 0;
    });
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.write(QStringLiteral("simulation"), "a file where the folder should be"));
    {
        const SimSystemClock clock(dir.path());
        EXPECT_FALSE(SystemTime::SetSeconds(kFirstTime));
    }
    EXPECT_TRUE(outerCalls.empty());
    SystemTime::setClockSetter(nullptr);
}
