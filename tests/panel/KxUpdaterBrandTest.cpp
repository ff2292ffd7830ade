// The facade's start and change of a firing program against fake oven
// boards: the start command follows the download only after the board's
// reply 0 and the start pause; a refused, echoed or unanswered download is
// never started; nothing is stored or sent without a ready connection, and
// a change is refused while the oven reports an error.

#include "panel/KxUpdater.h"

#include "core_comp/CoreProtocol.h"
#include "panel/CBrx2Core.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "tests/panel/LinkBench.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <unistd.h>

using OZR_BRX2::CoreStatusRecord;
using testsupport::FakeOvenBoard;
using testsupport::QtMessageCapture;
using testsupport::StdStreamCapture;

namespace {

using Policy = FakeOvenBoard::ReplyPolicy;
using std::chrono::milliseconds;

const std::uint8_t kDownload = OZR_BRX2::D_COMU_CMD_INIT_BURN;
const std::uint8_t kStart = OZR_BRX2::D_COMU_CMD_START_PROGRAM;
const int kShrunkPauseMs = 20;
const char* const kNotStarted = "did not accept the program";

// A short single firing: only its kind's "Process" map matters here.
QVariantMap singleProgram()
{
    const QVariantMap process{{QStringLiteral("Heat"), QVariantMap{{QStringLiteral("Temp"), 600}}}};
    return QVariantMap{{QStringLiteral("Single"), QVariantMap{{QStringLiteral("Process"), process}}}};
}

class KxUpdaterBrandTest : public ::testing::Test
{
protected:
    explicit KxUpdaterBrandTest(int startPauseMs = kShrunkPauseMs)
        : miStartPauseMs(startPauseMs)
    {}

    void SetUp() override
    {
        CoreLinkTiming timing = LinkBench::shrunkTiming();
        timing.startPauseMs = miStartPauseMs;
        // The download's reply is awaited for about a second.
        timing.sendWaitSteps = 500;
        ASSERT_TRUE(KxUpdater::createInstance(CoreLinkConfig{"0"}, timing));
        m_facade = KxUpdater::instance();
    }

    void TearDown() override
    {
        KxOvenStatemachine::resetAll();
        KxUpdater::destroyInstance();
    }

    // Connects the board in slot 0 with the status and waits until the
    // facade sees the status and no locked request is outstanding.
    bool connect(CoreStatusRecord status = CoreStatusRecord{})
    {
        mBoard.setConfig(FakeOvenBoard::makeConfig("Alpha", 1, 0));
        mBoard.setStatus(status);
        if (!mBoard.connect(CoreComManager::instance().boundPort()) ||
            !LinkBench::waitUntil([&] { return m_facade->isOvenConnected(0); }, testsupport::hangBoundMs()) ||
            !mBoard.pushStatus())
            return false;
        const CoreComManager::Connection core = CoreComManager::instance().getCore(0);
        return core && LinkBench::waitUntil(
                           [&] { return core->lockedCode() == -1 && core->GetLastError() == status.lastError; },
                           testsupport::hangBoundMs());
    }

    // Whether the board received a start command within the time: by
    // default a bound that only guards against a hang; a start that must not
    // come is looked for a short while, and one that comes later still
    // fails the checks after it.
    bool startArrives(int waitMs = testsupport::hangBoundMs()) const { return mBoard.waitForFrames(kStart, 1, waitMs); }

    const int miStartPauseMs;
    KxUpdater* m_facade = nullptr;
    FakeOvenBoard mBoard;
};

// The production pause of one second.
class KxUpdaterBrandPauseTest : public KxUpdaterBrandTest
{
protected:
    KxUpdaterBrandPauseTest()
        : KxUpdaterBrandTest(CoreLinkTiming().startPauseMs)
    {}
};

FakeOvenBoard::TimePoint arrivalOf(const FakeOvenBoard& board, std::uint8_t code)
{
    for (const auto& frame : board.received())
        if (frame.bytes.at(0) == code)
            return frame.at;
    return FakeOvenBoard::TimePoint::max();
}

// How long a start that must not come is looked for.
const int kNoStartMs = 500;

} // namespace

TEST_F(KxUpdaterBrandPauseTest, StartFollowsTheAcceptedDownloadAfterOneSecond)
{
    ASSERT_TRUE(connect());
    StdStreamCapture out(STDOUT_FILENO);
    // The board stamps a frame when its thread reads it, which a busy
    // machine delays: the download went out after this moment, and the start
    // a second after the download.
    const FakeOvenBoard::TimePoint beforeDownload = std::chrono::steady_clock::now();
    m_facade->startBrand(0, singleProgram(), QStringLiteral("Single"), nullptr);

    ASSERT_TRUE(startArrives());
    ASSERT_EQ(mBoard.framesWithCode(kDownload).size(), 1u);
    EXPECT_EQ(mBoard.framesWithCode(kStart).size(), 1u);
    EXPECT_GE(arrivalOf(mBoard, kStart) - beforeDownload, milliseconds(1000));
    EXPECT_EQ(m_facade->getRunningPrograms().at(0), singleProgram());
}

// A reply that comes later than the pause holds the start back until it
// has come.
TEST_F(KxUpdaterBrandTest, StartWaitsForTheReplyOfTheDownload)
{
    const int replyDelayMs = 400;
    ASSERT_TRUE(connect());
    mBoard.setReply(kDownload, Policy::Delayed, 0, replyDelayMs);
    StdStreamCapture out(STDOUT_FILENO);
    m_facade->startBrand(0, singleProgram(), QStringLiteral("Single"), nullptr);

    // The board schedules its reply from the moment it stamped the download,
    // and stamps the start only after the reply went out.
    ASSERT_TRUE(startArrives());
    EXPECT_GE(arrivalOf(mBoard, kStart) - arrivalOf(mBoard, kDownload), milliseconds(replyDelayMs));
}

struct RefusalCase
{
    const char* name;
    Policy policy;
    std::uint8_t result;
    const char* outcome;
};

class KxUpdaterBrandRefusalTest : public KxUpdaterBrandTest, public ::testing::WithParamInterface<RefusalCase>
{
};

// The program stays stored, as after a send that failed.
TEST_P(KxUpdaterBrandRefusalTest, DownloadNotAcceptedIsNeverStarted)
{
    ASSERT_TRUE(connect());
    mBoard.setReply(kDownload, GetParam().policy, GetParam().result);
    QtMessageCapture messages;
    StdStreamCapture out(STDOUT_FILENO);
    m_facade->startBrand(0, singleProgram(), QStringLiteral("Single"), nullptr);

    EXPECT_EQ(mBoard.framesWithCode(kDownload).size(), 1u);
    EXPECT_FALSE(startArrives(kNoStartMs));
    EXPECT_TRUE(messages.has(QStringLiteral("KxUpdater::startBrand: Core 0 %1 (%2), not started")
                                 .arg(QLatin1String(kNotStarted), QLatin1String(GetParam().outcome))))
        << messages.messages().join('\n').toStdString();
    EXPECT_EQ(m_facade->getRunningPrograms().at(0), singleProgram());
}

INSTANTIATE_TEST_SUITE_P(Replies, KxUpdaterBrandRefusalTest,
                         ::testing::Values(RefusalCase{"OutOfRange", Policy::Standard,
                                                       OZR_BRX2::CORE_REPLY_OUT_OF_RANGE, "result 132"},
                                           RefusalCase{"Echo", Policy::Echo, 0, "echoed"},
                                           RefusalCase{"Silence", Policy::None, 0, "no reply"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty slot next to a connected oven: nothing stored, nothing sent,
// one line.
TEST_F(KxUpdaterBrandTest, StartWithoutReadyConnectionSendsAndStoresNothing)
{
    ASSERT_TRUE(connect());
    QtMessageCapture messages;
    m_facade->startBrand(1, singleProgram(), QStringLiteral("Single"), nullptr);

    EXPECT_TRUE(messages.contains(QStringLiteral("Core 1 has no ready connection")))
        << messages.messages().join('\n').toStdString();
    EXPECT_TRUE(m_facade->getRunningPrograms().at(1).isEmpty());
    EXPECT_FALSE(mBoard.waitForFrames(kDownload, 1, 300));
}

TEST_F(KxUpdaterBrandTest, ChangeDownloadsWithoutStart)
{
    ASSERT_TRUE(connect());
    StdStreamCapture out(STDOUT_FILENO);
    m_facade->changeBrand(0, singleProgram(), QStringLiteral("Single"), nullptr);

    EXPECT_TRUE(mBoard.waitForFrames(kDownload, 1, testsupport::hangBoundMs()));
    EXPECT_FALSE(startArrives(kNoStartMs));
    EXPECT_EQ(m_facade->getRunningPrograms().at(0), singleProgram());
}

TEST_F(KxUpdaterBrandTest, ChangeOnAnOvenWithAnErrorIsRefused)
{
    CoreStatusRecord status;
    status.lastError = 17;
    ASSERT_TRUE(connect(status));
    m_facade->changeBrand(0, singleProgram(), QStringLiteral("Single"), nullptr);

    EXPECT_FALSE(mBoard.waitForFrames(kDownload, 1, 300));
    EXPECT_TRUE(m_facade->getRunningPrograms().at(0).isEmpty());
}
