/*
 * Drives the board's download and set-time handlers with whole request frames, then checks the
 * replies and what the application keeps. A download frame carries two flag bytes, a
 * length-prefixed block of NUL-terminated key and value strings, and a counted list of phase
 * records. Helpers build these frames, cut them short and list the kept phase types. Each fixture
 * test starts the board in ST_READY. The checks cover the limits, phase renumbering, refused and
 * truncated frames, and how a running program is restarted while its end report is deferred past
 * the change in progress.
 */
#include "core_comp/CoreDownloadFrame.h"
#include "core_comp/CoreFrame.h"
#include "core_comp/CoreFrameBuilder.h"
#include "tests/support/HangBound.h"
#include "tests/support/board/HandlerBoard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include <string>
#include <thread>
#include <vector>

namespace {

using coretest::HandlerBoard;
using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreFrame;
using OZR_BRX2::CProgramPhase;

// Reply frame: code 7, 0xFF in the direction byte, a two-byte length of 5 covering the whole
// frame, then the result byte.
const std::vector<ByteVector> kAccepted = {{7, 0xFF, 0x00, 0x05, 0}};
const std::vector<ByteVector> kRefused = {{7, 0xFF, 0x00, 0x05, 132}};

struct PhaseSpec
{
    std::uint32_t start;
    std::uint32_t stop;
    std::uint8_t type;
    std::uint8_t vacuum = 0;
    std::uint8_t lift = 100;
};

// Fixes duration, conditions, execute and joint so that only the spec's fields vary; the same
// phase serves both to encode a request and as the expected kept value.
CProgramPhase phaseOf(const PhaseSpec& spec)
{
    CProgramPhase phase;
    phase.setStartTemperature(static_cast<std::int32_t>(spec.start), CProgramPhase::CONDITION_NONE);
    phase.setStopTemperature(static_cast<std::int32_t>(spec.stop), CProgramPhase::CONDITION_AT_END);
    phase.setDuration(90);
    phase.setVacuum(spec.vacuum, CProgramPhase::CONDITION_NONE);
    phase.setLiftPosition(spec.lift, CProgramPhase::CONDITION_NONE);
    phase.setPhaseType(spec.type);
    phase.setExecute(1);
    phase.setJoint(2);
    return phase;
}

// After the header: fast cool-down flag, night-burn flag, task-data length in one byte (so at most
// 255), the task data, the phase count in one byte, then each phase's download record.
ByteVector download(const std::vector<PhaseSpec>& phases, const std::string& taskData = std::string(),
                    std::uint8_t fastCoolDown = 0, std::uint8_t nightBurn = 0)
{
    OZR_BRX2::CoreFrameBuilder builder(7);
    builder.u8(fastCoolDown).u8(nightBurn).u8(static_cast<std::uint8_t>(taskData.size()));
    builder.bytes(taskData.data(), taskData.size());
    builder.u8(static_cast<std::uint8_t>(phases.size()));
    for (const PhaseSpec& spec : phases)
        phaseOf(spec).appendDownloadRecord(builder);
    return builder.frame();
}

// The frame cut to its first bytes, its length field telling the new size.
ByteVector truncated(ByteVector frame, std::size_t size)
{
    frame.resize(size);
    // Bytes 2 and 3 hold the frame length big-endian, header included; for example, a 300-byte cut
    // writes 0x01 and 0x2C.
    frame[2] = static_cast<std::uint8_t>(size >> 8);
    frame[3] = static_cast<std::uint8_t>(size & 0xFF);
    return frame;
}

std::vector<std::int32_t> typesOf(const std::vector<CProgramPhase>& phases)
{
    std::vector<std::int32_t> types;
    for (const CProgramPhase& phase : phases)
        types.push_back(phase.getPhaseType());
    return types;
}

class CoreDownloadHandlersTest : public ::testing::Test
{
protected:
    void SetUp() override { handlers.enter(OZR_BRX2::ST_READY); }

    OZR_BRX2::CoreProgramDownload& kept() { return handlers.board->app->programDownload(); }

    HandlerBoard handlers;
};

TEST_F(CoreDownloadHandlersTest, DownloadIsKeptWithFlagsTaskDataAndPhases)
{
    // Three NUL-terminated pairs: a=b, a=c, user=Ann. The kept map holds a=c, so a repeated key
    // keeps its later value. The size is given explicitly because the literal contains NULs.
    const std::string task("a\0b\0a\0c\0user\0Ann\0", 18);
    const ByteVector request = download({{300, 900, 6}, {900, 900, 7}}, task, 1, 1);

    EXPECT_EQ(handlers.exchange(request), kAccepted);

    EXPECT_TRUE(kept().fastCoolDown);
    EXPECT_TRUE(kept().nightBurn);
    EXPECT_EQ(kept().taskData, (std::map<std::string, std::string>{{"a", "c"}, {"user", "Ann"}}));
    ASSERT_EQ(kept().phases.size(), 2u);
    EXPECT_EQ(kept().phases[0], phaseOf({300, 900, 6}));
    EXPECT_EQ(kept().phases[1], phaseOf({900, 900, 7}));
    // Keeping a download does not start the runner.
    EXPECT_EQ(handlers.board->fakes.log.count("programRunner.start"), 0u);
}

// The panel's encoder and the board's reader agree on the whole frame.
TEST_F(CoreDownloadHandlersTest, FrameOfTheSharedEncoderIsReadBackWhole)
{
    const std::vector<CProgramPhase> phases{phaseOf({300, 900, 6}), phaseOf({900, 900, 7, 80, 0})};
    // build gives an empty optional when a count field would overflow; the next test shows the
    // bounds.
    const auto request = OZR_BRX2::CoreDownloadFrame::build(phases, {{"user", "Ann"}, {"job", "7"}}, false, true);
    ASSERT_TRUE(request.has_value());

    EXPECT_EQ(handlers.exchange(*request), kAccepted);

    EXPECT_FALSE(kept().fastCoolDown);
    EXPECT_TRUE(kept().nightBurn);
    EXPECT_EQ(kept().taskData, (std::map<std::string, std::string>{{"job", "7"}, {"user", "Ann"}}));
    EXPECT_EQ(kept().phases, phases);
}

TEST(CoreDownloadFrameTest, TaskDataOrPhasesBeyondTheirCountFieldsGiveNoFrame)
{
    const std::vector<CProgramPhase> phase(1);
    // A 200-byte key and a 54-byte value, plus their two NULs, make 256 bytes, one more than the
    // one-byte length holds. With 53 the total is exactly 255 and a frame is built. 256 phases
    // likewise exceed the one-byte phase count.
    EXPECT_FALSE(OZR_BRX2::CoreDownloadFrame::build(phase, {{std::string(200, 'k'), std::string(54, 'v')}}, false,
                                                    false)
                     .has_value());
    EXPECT_TRUE(OZR_BRX2::CoreDownloadFrame::build(phase, {{std::string(200, 'k'), std::string(53, 'v')}}, false,
                                                   false)
                    .has_value());
    EXPECT_FALSE(OZR_BRX2::CoreDownloadFrame::build(std::vector<CProgramPhase>(256), {}, false, false).has_value());
}

TEST_F(CoreDownloadHandlersTest, EmptyDownloadEmptiesThePhaseList)
{
    handlers.exchange(download({{300, 900, 6}}));

    EXPECT_EQ(handlers.exchange(download({})), kAccepted);

    EXPECT_TRUE(kept().phases.empty());
}

TEST_F(CoreDownloadHandlersTest, FlagOfTwoIsRefusedAndChangesNothing)
{
    handlers.exchange(download({{300, 900, 6}}));

    // Only 0 and 1 pass as flag values, and the refusal leaves the earlier single phase in place.
    EXPECT_EQ(handlers.exchange(download({}, std::string(), 2, 0)), kRefused);
    EXPECT_EQ(handlers.exchange(download({}, std::string(), 0, 2)), kRefused);

    EXPECT_EQ(kept().phases.size(), 1u);
}

TEST_F(CoreDownloadHandlersTest, PhaseValuesAreCheckedAgainstTheOvenLimits)
{
    // reply binds to kAccepted or kRefused, which outlive the table.
    const struct
    {
        const char* name;
        PhaseSpec phase;
        const std::vector<ByteVector>& reply;
    } cases[] = {
        {"stop 1200", {300, 1200, 6}, kAccepted},
        {"stop 1201", {300, 1201, 6}, kRefused},
        {"start 1201", {1201, 900, 6}, kRefused},
        {"negative start", {0xFFFFFFF6u, 900, 6}, kRefused},
        {"negative stop", {300, 0x80000000u, 6}, kRefused},
        {"lift 101", {300, 900, 6, 0, 101}, kRefused},
        {"type 13", {300, 900, 13}, kAccepted},
        {"type 14", {300, 900, 14}, kRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(handlers.exchange(download({c.phase})), c.reply);
    }
}

TEST_F(CoreDownloadHandlersTest, PhasesBeforeAnInvalidOneStay)
{
    // The middle phase stops at 1300, above the 1200 limit. The first phase is already kept when
    // the refusal comes, and the third is not kept.
    EXPECT_EQ(handlers.exchange(download({{300, 900, 6}, {300, 1300, 6}, {300, 900, 7}})), kRefused);

    EXPECT_EQ(typesOf(kept().phases), std::vector<std::int32_t>{6});
}

TEST_F(CoreDownloadHandlersTest, OvenPhasesAreRenumbered)
{
    // Input types 11, 11, 10, 10, with vacuum only on the first, come back as 12, 11, 10, 13, so
    // equal input types can be kept as different types.
    EXPECT_EQ(handlers.exchange(download({{300, 900, 11, 50}, {300, 900, 11, 0}, {900, 900, 10}, {900, 900, 10}})),
              kAccepted);

    EXPECT_EQ(typesOf(kept().phases), (std::vector<std::int32_t>{12, 11, 10, 13}));
}

TEST(CoreDownloadHandlersSintering, PhasesAreRenumberedAndCheckedAgainstTheFurnaceLimits)
{
    coretest::CoreBoard::Options options;
    // Ident type 2 gives the board the limits and numbering checked below, where stops up to 1600
    // pass.
    options.configure = [](OvenConfiguration& store) { store.mFactory.mIdentType.value = 2; };
    HandlerBoard handlers(options);
    handlers.enter(OZR_BRX2::ST_READY);

    EXPECT_EQ(handlers.exchange(download({{300, 1600, 100},
                                          {1600, 1600, 100},
                                          {300, 900, 101},
                                          {900, 900, 102},
                                          {900, 900, 102},
                                          {900, 800, 109},
                                          {800, 800, 110},
                                          {800, 700, 109},
                                          {700, 700, 110}})),
              kAccepted);
    // The first 102 stays 102 but the second becomes 105, and the later 109 and 110 become 111 and
    // 112, so the kept type depends on the phases before it.
    EXPECT_EQ(typesOf(handlers.board->app->programDownload().phases),
              (std::vector<std::int32_t>{100, 103, 107, 102, 105, 109, 110, 111, 112}));

    EXPECT_EQ(handlers.exchange(download({{300, 1601, 100}})), kRefused);
    EXPECT_EQ(handlers.exchange(download({{300, 900, 14}})), kRefused);
}

TEST_F(CoreDownloadHandlersTest, TruncatedDownloadsAreRefusedSafely)
{
    const ByteVector full = download({{300, 900, 6}, {300, 900, 7}});
    // Cutting 5 bytes leaves the second phase record incomplete while the first is whole, so only
    // type 6 is kept.
    const ByteVector lacksPhase = truncated(full, full.size() - 5);
    // Header 4 plus flags and length 3 is 7 bytes, so a 10-byte cut leaves only 3 of the 10
    // task-data bytes.
    const ByteVector lacksTaskData = truncated(download({}, std::string("key\0value\0", 10)), 10);

    EXPECT_EQ(handlers.exchange(lacksPhase), kRefused);
    EXPECT_EQ(typesOf(kept().phases), std::vector<std::int32_t>{6});
    EXPECT_EQ(handlers.exchange(lacksTaskData), kRefused);
    // A frame cut inside its task data is refused and still leaves the kept phase list empty.
    EXPECT_TRUE(kept().phases.empty());
}

TEST_F(CoreDownloadHandlersTest, RunningProgramIsRestartedWithTheNewPhases)
{
    // A running program sends the download down the restart path.
    handlers.board->fakes.programRunner.running = true;

    EXPECT_EQ(handlers.exchange(download({{300, 900, 6}})), kAccepted);

    // No stop request: the program files and the vacuum stay.
    const auto& log = handlers.board->fakes.log;
    EXPECT_FALSE(log.contains("programRunner.stop"));
    const std::vector<std::string> order = {"programRunner.setProgramReplaced", "programRunner.interruptProgram",
                                            "programRunner.waitForProgramEnd", "programRunner.reconfigureProgram",
                                            "programRunner.start"};
    // Each step must be logged before the next: marked replaced, interrupted, awaited,
    // reconfigured, then started.
    for (std::size_t step = 1; step < order.size(); ++step)
        EXPECT_LT(log.indexOf(order[step - 1]), log.indexOf(order[step])) << order[step];
    // The fake runner's mutex guards the download copy it was handed.
    std::lock_guard<std::mutex> guard(handlers.board->fakes.programRunner.mutex);
    EXPECT_EQ(handlers.board->fakes.programRunner.download.phases.size(), 1u);
}

// A restarted program reports its end through the core's internal path:
// the report does not splice into a panel frame that is half received.
TEST_F(CoreDownloadHandlersTest, RestartedProgramEndKeepsAHalfReceivedFrameWhole)
{
    // In ST_RUN the program end report moves the core to ST_COOLING.
    handlers.enter(OZR_BRX2::ST_RUN);
    auto& runner = handlers.board->fakes.programRunner;
    runner.running = true;
    ASSERT_EQ(handlers.exchange(download({{300, 900, 6}})), kAccepted);

    const ByteVector setTime = CoreFrame::withWord(10, 1700000000);
    // The first 5 bytes of the set-time frame are only buffered, so no reply comes yet.
    EXPECT_TRUE(handlers.exchange(ByteVector(setTime.begin(), setTime.begin() + 5)).empty());
    // The end report arrives from another thread while the frame is half received, and it takes
    // effect at once.
    std::thread reporter([&] { runner.finish(); });
    reporter.join();
    EXPECT_EQ(handlers.board->app->getCoreState(), OZR_BRX2::ST_COOLING);

    // The remaining bytes complete the frame, which is answered and carried out as one set-time
    // request.
    EXPECT_EQ(handlers.exchange(ByteVector(setTime.begin() + 5, setTime.end())),
              (std::vector<ByteVector>{{10, 0xFF, 0, 5, 0}}));
    EXPECT_EQ(handlers.board->clockRequests(), std::vector<long>{1700000000});
}

// The runner's thread reports the end while a new download restarts the
// program, which stops the runner inside the change: the report returns at
// once and is carried out after the change.
TEST_F(CoreDownloadHandlersTest, RestartedProgramEndNeverWaitsForTheChangeInProgress)
{
    handlers.enter(OZR_BRX2::ST_RUN);
    auto& runner = handlers.board->fakes.programRunner;
    runner.running = true;
    ASSERT_EQ(handlers.exchange(download({{300, 900, 6}})), kAccepted);

    std::thread reporter;
    std::atomic<bool> stopped{false};
    std::atomic<bool> reported{false};
    bool reportedInTime = false;
    // Called when the runner is stopped inside the download's change. The exchange lets the body
    // run only once, so a second stop does not start a second reporter.
    runner.onStop = [&] {
        if (stopped.exchange(true))
            return;
        // The report comes from another thread, as the runner's own thread would send it, and must
        // return while this callback, and so the change, is still running.
        reporter = std::thread([&] {
            runner.finish();
            reported = true;
        });
        // Waits only up to the hang bound, so a report blocked on the change shows up as a failure
        // instead of a deadlock.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::hangBoundMs());
        while (!reported && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        reportedInTime = reported;
        // Inside the change the report has returned but has not yet been carried out.
        EXPECT_EQ(handlers.board->app->getCoreState(), OZR_BRX2::ST_RUN);
    };

    EXPECT_EQ(handlers.exchange(download({{300, 900, 6}, {900, 900, 7}})), kAccepted);
    reporter.join();

    EXPECT_TRUE(reportedInTime);
    // Once the change is over, the deferred report has moved the core to cooling.
    EXPECT_EQ(handlers.board->app->getCoreState(), OZR_BRX2::ST_COOLING);
}

TEST_F(CoreDownloadHandlersTest, SetTimeGoesToTheClockSetter)
{
    EXPECT_EQ(handlers.exchange(CoreFrame::withWord(10, 1700000000)), (std::vector<ByteVector>{{10, 0xFF, 0, 5, 0}}));
    // A time of 0 is answered with result 0 yet never reaches the clock setter, as the single
    // request checked below shows.
    EXPECT_EQ(handlers.exchange(CoreFrame::withWord(10, 0)), (std::vector<ByteVector>{{10, 0xFF, 0, 5, 0}}));

    EXPECT_EQ(handlers.board->clockRequests(), std::vector<long>{1700000000});
}

// The panel sends seconds since 1970 UTC; a board in another time zone sets
// exactly those seconds.
TEST_F(CoreDownloadHandlersTest, SetTimeIgnoresTheBoardsTimeZone)
{
    const std::string previous = std::getenv("TZ") ? std::getenv("TZ") : "";
    // A zone east of UTC with summer time, so any local-time conversion would shift the seconds.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    const std::uint32_t may2021 = 1621000000; // 2021-05-14 13:46:40 UTC

    const auto replies = handlers.exchange(CoreFrame::withWord(10, may2021));

    // TZ is set back right after the exchange, so only the handler call sees the changed zone.
    setenv("TZ", previous.c_str(), 1);
    tzset();
    EXPECT_EQ(replies, (std::vector<ByteVector>{{10, 0xFF, 0, 5, 0}}));
    EXPECT_EQ(handlers.board->clockRequests(), std::vector<long>{1621000000});
}

} // namespace
