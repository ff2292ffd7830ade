/*
 * Checks the reading side of the panel's oven connection against a fake board on loopback. Covered
 * are the greeting, which asks for the configuration record and then sends the clock, how the byte
 * stream is cut into frames, short and long records, echoed and unanswered requests, and the
 * silence counter that closes a stalled link. Most tests build a LinkBench, let a FakeOvenBoard
 * connect or send raw bytes, and poll getters with waitUntil until the reader thread has taken the
 * data in. Log lines are caught on standard output or standard error and searched for.
 */
#include "panel/CBrx2Core.h"

#include "core_comp/CoreFrame.h"
#include "core_comp/CoreFrameBuilder.h"
#include "core_comp/CoreProtocol.h"
#include "tests/panel/LinkBench.h"
#include "tests/panel/WakeLag.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreStatusRecord;
using OZR_BRX2::SysConfigRecord;
using testsupport::FakeOvenBoard;
using testsupport::StdStreamCapture;

namespace {

using Policy = FakeOvenBoard::ReplyPolicy;

// A status record with only the core state and muffle temperature set and every other field zero.
CoreStatusRecord statusInState(std::uint8_t coreState, std::int32_t tenths)
{
    CoreStatusRecord status{};
    status.coreState = coreState;
    status.muffleTemperature = tenths;
    return status;
}

// Reads the 32-bit word at the offset. It gives 0 when the frame is too short to hold it.
std::uint32_t wordAt(const ByteVector& frame, std::size_t offset)
{
    return OZR_BRX2::CoreFrame::u32(frame, offset).value_or(0);
}

// A configuration reply whose length field says length; the bytes behind
// the header are the record's.
ByteVector configFrameOfLength(const SysConfigRecord& config, std::size_t length)
{
    // Records longer than the frame are cut, and shorter ones are padded with 0x5A bytes.
    ByteVector frame = FakeOvenBoard::configFrame(config);
    frame.resize(length, 0x5A);
    // Rewrites the length field high byte first, e.g. 400 becomes 0x01, 0x90.
    frame[2] = static_cast<std::uint8_t>(length >> 8);
    frame[3] = static_cast<std::uint8_t>(length);
    return frame;
}

} // namespace

// Checks the order and content of the greeting: the record request goes first, the clock follows,
// and the record's values reach the getters.
TEST(CBrx2CoreLink, GreetingAsksForTheRecordAndTheClockFollows)
{
    LinkBench bench;
    FakeOvenBoard board("127.0.0.2");
    board.setConfig(FakeOvenBoard::makeConfig("Alpha", 3, 0));
    auto core = bench.connect(board, 0);
    ASSERT_TRUE(core);
    ASSERT_TRUE(board.waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 1, testsupport::hangBoundMs()));

    const auto frames = board.received();
    // The first frame the board sees is the bare configuration request, code 5 with length 4.
    EXPECT_EQ(frames.front().bytes, (ByteVector{0x05, 0x0F, 0x00, 0x04}));
    const ByteVector clock = board.framesWithCode(OZR_BRX2::D_COMU_CMD_SET_TIME).front();
    ASSERT_EQ(clock.size(), 8u);
    EXPECT_EQ(ByteVector(clock.begin(), clock.begin() + 4), (ByteVector{0x0A, 0x0F, 0x00, 0x08}));
    // The clock word must be within two seconds of the test machine's current time.
    EXPECT_NEAR(static_cast<double>(wordAt(clock, 4)), static_cast<double>(std::time(nullptr)), 2.0);
    // The greeting sends no position command.
    EXPECT_TRUE(board.framesWithCode(OZR_BRX2::D_COMU_CMD_SET_POSITION).empty());

    EXPECT_EQ(core->GetName(), "Alpha");
    EXPECT_EQ(core->GetSerialNumber(), "SN-Alpha");
    EXPECT_EQ(core->GetOvenType(), 3);
    // The connection reports the address the fake board connected from.
    EXPECT_EQ(core->peerAddress(), "127.0.0.2");
    EXPECT_EQ(bench.manager().countOvens(), 1u);
}

TEST(CBrx2CoreLink, CoreStateIsNoStateUntilTheFirstPush)
{
    LinkBench bench;
    FakeOvenBoard board;
    board.setStatus(statusInState(0, 8513));
    // A push during the greeting is dropped unread.
    board.setReply(OZR_BRX2::D_COMU_CMD_GET_SYSINFO, Policy::Delayed, 0, 100);
    ASSERT_TRUE(board.connect(bench.port()));
    ASSERT_TRUE(board.waitForFrames(OZR_BRX2::D_COMU_CMD_GET_SYSINFO, 1, testsupport::hangBoundMs()));
    // This push reaches the panel while the greeting is still waiting for its record.
    ASSERT_TRUE(board.pushStatus());
    ASSERT_TRUE(
        LinkBench::waitUntil([&] { return bench.manager().getCore(0) != nullptr; }, testsupport::hangBoundMs()));
    auto core = bench.manager().getCore(0);
    // Before any push is read, the state reads 219 and the temperature 0.
    EXPECT_EQ(core->GetCoreState(), 219);
    EXPECT_EQ(core->GetTemperature(), 0);

    // Only a push after the greeting updates the status values.
    ASSERT_TRUE(board.pushStatus());
    ASSERT_TRUE(LinkBench::waitUntil([&] { return core->GetCoreState() == 0; }, testsupport::hangBoundMs()));
    EXPECT_EQ(core->GetTemperature(), 8513);
}

TEST(CBrx2CoreLink, FramesSplitAndJoinedAreCutByTheirLength)
{
    LinkBench bench;
    FakeOvenBoard board;
    auto core = bench.connect(board, 0);
    ASSERT_TRUE(core);
    // Three status frames with distinct states and temperatures, so each frame's arrival shows in
    // the getters.
    const ByteVector first = FakeOvenBoard::statusFrame(statusInState(0, 100));
    const ByteVector second = FakeOvenBoard::statusFrame(statusInState(1, 200));
    const ByteVector third = FakeOvenBoard::statusFrame(statusInState(8, 300));
    // Two whole frames and the first 20 bytes of the third go out in one write.
    ByteVector bytes = FakeOvenBoard::joined({first, second});
    bytes.insert(bytes.end(), third.begin(), third.begin() + 20);

    // No reply of the board may come between the two pieces of the third
    // frame (a repeated greeting's answer would).
    std::unique_lock<std::mutex> hold = board.holdWrites();
    // The board's writes stay locked in the test's hand, so only this test's bytes reach the
    // socket until the lock is released.
    ASSERT_TRUE(board.sendRawHeld(bytes, hold));
    // Both whole frames are read, and the partial third must not change anything yet.
    ASSERT_TRUE(LinkBench::waitUntil([&] { return core->GetTemperature() == 200; }, testsupport::hangBoundMs()));
    EXPECT_EQ(core->GetCoreState(), 1);
    // The rest of the third frame completes it. The reader must join it with the 20 bytes it kept
    // and then stay connected.
    ASSERT_TRUE(board.sendRawHeld(ByteVector(third.begin() + 20, third.end()), hold));
    hold.unlock();
    ASSERT_TRUE(LinkBench::waitUntil([&] { return core->GetTemperature() == 300; }, testsupport::hangBoundMs()));
    EXPECT_EQ(core->GetCoreState(), 8);
    EXPECT_TRUE(core->isConnected());
}

// One greeting reply case. stream is 1 for standard output or 2 for standard error. line is
// searched in that stream, and an empty line matches any text.
struct GreetingCase
{
    const char* name;
    ByteVector bytes;
    bool closes;
    int stream;
    std::string line;
};

TEST(CBrx2CoreLink, GreetingAnswersAndTheirLines)
{
    const SysConfigRecord config = FakeOvenBoard::makeConfig("Beta", 2, 0);
    // A frame that announces length 0, followed by one more byte.
    ByteVector lengthZero{0x05, 0xFF, 0x00, 0x00, 0x00};
    // It announces 2000 bytes but delivers 1100. Only the closed connection is checked, since the
    // expected line is empty.
    ByteVector tooLong{0x04, 0xFF, 0x07, 0xD0};
    tooLong.resize(1100, 0);
    const std::vector<GreetingCase> cases = {
        {"first frame 7", OZR_BRX2::CoreFrame::standardReply(7, 0), true, 2,
         "virtual void OZR_BRX2::CBrx2Core::run(): unexpected 0x07\n"},
        {"length 0", lengthZero, true, 2,
         "virtual void OZR_BRX2::CBrx2Core::run(): critical packet error psize=0 iBufPos=5\n"},
        {"length 2000 fills the buffer", tooLong, true, 2, ""},
        {"5-byte record", configFrameOfLength(config, 5), false, 1,
         "virtual void OZR_BRX2::CBrx2Core::run(): ??? (Ooops D_COMU_CMD_GET_SYSINFO) remote=0\n"},
        {"400-byte record", configFrameOfLength(config, 400), false, 1,
         "virtual void OZR_BRX2::CBrx2Core::run(): (verify) uStructSize=395 sizeof(m_sysConfig)=352\n"},
    };
    for (const GreetingCase& test : cases) {
        SCOPED_TRACE(test.name);
        LinkBench bench;
        FakeOvenBoard board;
        // With no automatic reply, the raw bytes below are the only answer to the greeting's
        // request.
        board.setReply(OZR_BRX2::D_COMU_CMD_GET_SYSINFO, Policy::None);
        StdStreamCapture capture(test.stream);
        ASSERT_TRUE(board.connect(bench.port()));
        ASSERT_TRUE(board.waitForFrames(OZR_BRX2::D_COMU_CMD_GET_SYSINFO, 1, testsupport::hangBoundMs()));
        ASSERT_TRUE(board.sendRaw(test.bytes));
        // Some replies must close the link and leave no oven registered. The others must still
        // register the oven.
        if (test.closes) {
            EXPECT_TRUE(board.waitForClose(testsupport::hangBoundMs()));
            EXPECT_EQ(bench.manager().countOvens(), 0u);
        } else {
            ASSERT_TRUE(LinkBench::waitUntil([&] { return bench.manager().getCore(0) != nullptr; },
                                             testsupport::hangBoundMs()));
        }
        const std::string text = capture.text().toStdString();
        EXPECT_NE(text.find(test.line), std::string::npos) << text;
    }
}

TEST(CBrx2CoreLink, ShortRecordStaysZeroAndLongRecordIsCut)
{
    const SysConfigRecord config = FakeOvenBoard::makeConfig("Gamma", 5, 0);
    // A 5-byte frame leaves the record zero. A 400-byte frame still fills the record from its
    // first bytes.
    for (std::size_t length : {std::size_t{5}, std::size_t{400}}) {
        LinkBench bench;
        FakeOvenBoard board;
        board.setReply(OZR_BRX2::D_COMU_CMD_GET_SYSINFO, Policy::None);
        ASSERT_TRUE(board.connect(bench.port()));
        ASSERT_TRUE(board.waitForFrames(OZR_BRX2::D_COMU_CMD_GET_SYSINFO, 1, testsupport::hangBoundMs()));
        ASSERT_TRUE(board.sendRaw(configFrameOfLength(config, length)));
        ASSERT_TRUE(
            LinkBench::waitUntil([&] { return bench.manager().getCore(0) != nullptr; }, testsupport::hangBoundMs()));
        auto core = bench.manager().getCore(0);
        EXPECT_EQ(core->GetName(), length == 5 ? "" : "Gamma");
        EXPECT_EQ(core->GetOvenType(), length == 5 ? 0 : 5);
        EXPECT_EQ(core->GetSerialNumber(), length == 5 ? "" : "SN-Gamma");
    }
}

// A board that echoes command 5 (shut down) gives no record; one that does
// not answer it (vacuum calibration) is asked again at the greeting's pace.
TEST(CBrx2CoreLink, EchoedAndUnansweredGreetingIsRepeatedUntilARecordComes)
{
    // Shrunk timing with a 100 ms repeat, so four requests come quickly.
    CoreLinkTiming timing = LinkBench::shrunkTiming();
    timing.greetingRepeatMs = 100;
    LinkBench bench(timing);
    for (Policy policy : {Policy::Echo, Policy::None}) {
        FakeOvenBoard board;
        // Status pushes every 30 ms must not count as a record or stop the repeats.
        board.setPushInterval(30);
        board.setReply(OZR_BRX2::D_COMU_CMD_GET_SYSINFO, policy);
        const FakeOvenBoard::TimePoint beforeConnect = std::chrono::steady_clock::now();
        ASSERT_TRUE(board.connect(bench.port()));
        // Four requests with no oven registered and no close from the panel show the greeting
        // keeps asking.
        ASSERT_TRUE(board.waitForFrames(OZR_BRX2::D_COMU_CMD_GET_SYSINFO, 4, testsupport::hangBoundMs()));
        EXPECT_EQ(bench.manager().countOvens(), 0u);
        EXPECT_FALSE(board.closedByPanel());
        const auto frames = board.received();
        std::vector<FakeOvenBoard::TimePoint> times;
        for (const auto& frame : frames) {
            EXPECT_EQ(frame.bytes, (ByteVector{0x05, 0x0F, 0x00, 0x04}));
            times.push_back(frame.at);
        }
        // The pace over the whole run, from the moment before the connection
        // on: the board stamps a frame when its reader takes it, which a busy
        // machine delays for one frame and not for the next, but never
        // stamps one before it was sent.
        ASSERT_GE(times.size(), 4u);
        // The last request must be at least 100 ms per gap after the connect, e.g. four frames
        // give at least 300 ms.
        EXPECT_GE(times.back() - beforeConnect,
                  std::chrono::milliseconds(timing.greetingRepeatMs) * int(times.size() - 1));

        // Once a record arrives, the oven registers and no further requests follow during the next
        // 300 ms.
        board.setReply(OZR_BRX2::D_COMU_CMD_GET_SYSINFO, Policy::Standard);
        ASSERT_TRUE(
            LinkBench::waitUntil([&] { return bench.manager().getCore(0) != nullptr; }, testsupport::hangBoundMs()));
        const std::size_t asked = board.framesWithCode(OZR_BRX2::D_COMU_CMD_GET_SYSINFO).size();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(board.framesWithCode(OZR_BRX2::D_COMU_CMD_GET_SYSINFO).size(), asked);
        // Closing from the board side must unregister the oven again.
        board.close();
        ASSERT_TRUE(
            LinkBench::waitUntil([&] { return bench.manager().countOvens() == 0; }, testsupport::hangBoundMs()));
    }
}

// An echoed request leaves the record from the greeting in place and must still release the lock.
TEST(CBrx2CoreLink, EchoedConfigurationRequestKeepsTheRecordAndReleasesTheLock)
{
    LinkBench bench;
    FakeOvenBoard board;
    board.setConfig(FakeOvenBoard::makeConfig("Delta", 4, 0));
    auto core = bench.connect(board, 0);
    ASSERT_TRUE(core);
    board.setReply(OZR_BRX2::D_COMU_CMD_GET_SYSINFO, Policy::Echo);
    ASSERT_TRUE(core->ReadSysConfig());
    // Two requests: one from the greeting and one from this read.
    ASSERT_TRUE(board.waitForFrames(OZR_BRX2::D_COMU_CMD_GET_SYSINFO, 2, testsupport::hangBoundMs()));
    ASSERT_TRUE(LinkBench::waitUntil([&] { return core->lockedCode() == -1; }, testsupport::hangBoundMs()));
    EXPECT_EQ(core->GetName(), "Delta");
    EXPECT_EQ(core->GetOvenType(), 4);

    // A later standard reply is taken in again, which shows the echo left the connection usable.
    board.setConfig(FakeOvenBoard::makeConfig("Epsilon", 1, 0));
    board.setReply(OZR_BRX2::D_COMU_CMD_GET_SYSINFO, Policy::Standard);
    ASSERT_TRUE(core->ReadSysConfig());
    ASSERT_TRUE(LinkBench::waitUntil([&] { return core->GetName() == "Epsilon"; }, testsupport::hangBoundMs()));
}

// One silence case: how often the board pushes status, and whether the link must end.
struct StallCase
{
    // The board's push interval in tenths of the receive wait; 0: none.
    int pushTenths;
    // True when the panel must close the connection.
    bool ends;
};

// Silences are counted over the connection's whole life: data in between
// does not reset the count. The receive wait grows with this machine's
// measured wake-up lag, and the pushes' pace and the time a connection that
// stays is watched with it; one that ends is waited for up to a hang bound.
TEST(CBrx2CoreLink, ThirdSilenceEndsTheConnection)
{
    // 0 means no pushes. 16 means a push every 1.6 receive waits, so each gap holds a silence. 3
    // means a push every 0.3 waits, which never lets a wait pass empty.
    for (const StallCase& test : {StallCase{0, true}, StallCase{16, true}, StallCase{3, false}}) {
        SCOPED_TRACE(test.pushTenths);
        CoreLinkTiming timing = LinkBench::shrunkTiming();
        // With a wake-up lag of 2, for example, the receive wait is 100 + 50 * 2 = 200 ms.
        timing.receiveWaitMs = 100 + 50 * wakeLagMs();
        LinkBench bench(timing);
        FakeOvenBoard board;
        // For the 16-tenths case and a 200 ms wait, this gives 16 * 200 / 10 = 320 ms between
        // pushes.
        board.setPushInterval(test.pushTenths * timing.receiveWaitMs / 10);
        StdStreamCapture capture(1);
        ASSERT_TRUE(bench.connect(board, 0));
        // A link that stays is watched for twelve receive waits, and one that ends is given up to
        // the hang bound.
        EXPECT_EQ(board.waitForClose(test.ends ? testsupport::hangBoundMs() : 12 * timing.receiveWaitMs), test.ends);
        const std::string text = capture.text().toStdString();
        // The closing line names the third silence. The earlier silences' line must appear as
        // well.
        const bool stalled =
            text.find("select timed out, connection stalled?! --> stallcounter = 3 disconnect oven\n") !=
            std::string::npos;
        EXPECT_EQ(stalled, test.ends) << text;
        if (test.ends) {
            EXPECT_NE(text.find("virtual void OZR_BRX2::CBrx2Core::run(): select timed out, connection stalled?!\n"),
                      std::string::npos);
        }
        EXPECT_EQ(bench.manager().countOvens(), test.ends ? 0u : 1u);
    }
}

TEST(CBrx2CoreLink, GettersReadTheRecords)
{
    LinkBench bench;
    FakeOvenBoard board;
    SysConfigRecord config = FakeOvenBoard::makeConfig("Zeta", 2, 0);
    // Only the low byte of the lift speed is read, so 0x1234 gives 0x34.
    config.lift_speed = 0x1234;
    // In 0x2D the low three bits give group 5, 0x08 is set for start, 0x10 is clear for stop, and
    // 0x20 is set for error.
    config.sound = 0x2D;
    // Minutes become whole hours by dividing down: 119 gives 1, 120 gives 2, and 179 gives 2.
    config.operating_minutes = 119;
    config.burning_minutes_device = 120;
    config.burning_minutes_muffel = 179;
    config.bsp_revision = 0x0103000010ull;
    // Any nonzero value reads as cleaning enabled.
    config.cleaning_enabled = 7;
    // All 32 bytes are filled with no terminating zero, and the getter must still return exactly
    // those 32 characters.
    std::memcpy(config.missing_module, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 32);
    board.setConfig(config);
    CoreStatusRecord status = statusInState(4, -25);
    status.phaseNumber = 513;
    status.compressionValue = 13000;
    status.heaterTemperature = 20000;
    status.leakageTestValue = 9;
    board.setStatus(status);
    auto core = bench.connect(board, 0);
    ASSERT_TRUE(core);
    ASSERT_TRUE(board.pushStatus());
    ASSERT_TRUE(LinkBench::waitUntil([&] { return core->GetCoreState() == 4; }, testsupport::hangBoundMs()));

    EXPECT_EQ(core->GetTemperature(), -25);
    EXPECT_EQ(core->GetPhaseNumber(), 513);
    EXPECT_EQ(core->GetCompression(), 13000u);
    EXPECT_EQ(core->GetHeaterTemperature(), 20000);
    EXPECT_EQ(core->GetLeastLeakageTest(), 9);
    EXPECT_EQ(core->GetLiftSpeed(), 0x34u);
    EXPECT_EQ(core->GetSoundGroup(), 5);
    EXPECT_TRUE(core->IsStartSoundEnabled());
    EXPECT_FALSE(core->IsStopSoundEnabled());
    EXPECT_TRUE(core->IsErrorSoundEnabled());
    EXPECT_EQ(core->GetOperatingHours(), 1);
    EXPECT_EQ(core->GetBurningHours(), 2);
    EXPECT_EQ(core->GetBurningHoursMuffle(), 2);
    EXPECT_EQ(core->GetSoftwareVersion(), 0x0103000010ull);
    EXPECT_TRUE(core->IsCleaningEnabled());
    EXPECT_EQ(core->GetMissingModule(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
}

struct CleaningCase
{
    int ovenType;
    int cleanMinutes;
    int hoursLeft;
};

TEST(CBrx2CoreLink, CleaningHoursLeft)
{
    // Types 5 and 2 allow 300 hours and types 1 and 0 allow 100, with minutes rounded down to
    // hours. 299 * 60 leaves 1, 59 minutes leave 100, and 61 leave 99. Use beyond the limit gives
    // 0, not a negative value.
    const std::vector<CleaningCase> cases = {
        {5, 300 * 60, 0}, {5, 400 * 60, 0}, {5, 299 * 60, 1}, {2, 0, 300}, {1, 50 * 60, 50}, {1, 59, 100}, {0, 61, 99},
    };
    for (const CleaningCase& test : cases) {
        SCOPED_TRACE(test.ovenType);
        LinkBench bench;
        FakeOvenBoard board;
        SysConfigRecord config = FakeOvenBoard::makeConfig("Eta", test.ovenType, 0);
        config.burning_minutes_clean = test.cleanMinutes;
        board.setConfig(config);
        auto core = bench.connect(board, 0);
        ASSERT_TRUE(core);
        EXPECT_EQ(core->GetCleaningHoursLeft(), test.hoursLeft);
    }
}

// Builds a core on one end of a local socket pair without any board, to check the nine phases of
// the built-in program.
TEST(CBrx2CoreLink, DummyProgramHasItsNinePhases)
{
    CoreComManager manager;
    int sockets[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    auto core = std::make_shared<OZR_BRX2::CBrx2Core>(sockets[0], "local", manager);
    StdStreamCapture capture(1);
    {
        // The dummy program is created while the core's record lock is held for the guard's scope.
        LinkMutex::Guard guard(core->recordLock());
        core->CreateDummyProgram();
    }
    // Creating the program logs its phase count on standard output.
    EXPECT_NE(capture.text().toStdString().find("Dummy program created with 9 phases\n"), std::string::npos);
    const auto phases = core->phases();
    ASSERT_EQ(phases.size(), 9u);
    EXPECT_EQ(phases[4].getStartTemperature(), 200);
    EXPECT_EQ(phases[4].getStopTemperature(), 250);
    EXPECT_EQ(phases[4].getStopCondition(), 2);
    EXPECT_EQ(phases[4].getStartCondition(), 0);
    EXPECT_EQ(phases[4].getDuration(), 30);
    EXPECT_EQ(phases[4].getVacuum(), 50);
    EXPECT_EQ(phases[4].getLiftPosition(), 100);
    EXPECT_EQ(phases[4].getPhaseType(), 4);
    EXPECT_EQ(phases[8].getLiftPosition(), 50);
    EXPECT_EQ(phases[8].getPhaseType(), 9);
    ::close(sockets[1]);
}

// Configuration replies that arrive after the greeting go through packet processing and log their
// own lines.
TEST(CBrx2CoreLink, ConfigurationRepliesAfterTheGreetingAndTheirLines)
{
    LinkBench bench;
    FakeOvenBoard board;
    const SysConfigRecord config = FakeOvenBoard::makeConfig("Theta", 1, 0);
    board.setConfig(config);
    auto core = bench.connect(board, 0);
    ASSERT_TRUE(core);
    ASSERT_TRUE(board.waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 1, testsupport::hangBoundMs()));
    StdStreamCapture capture(1);
    // A long reply, then a 5-byte one. The empty name shows the short reply was processed and left
    // the copy zero.
    ASSERT_TRUE(board.sendRaw(configFrameOfLength(config, 400)));
    ASSERT_TRUE(board.sendRaw(configFrameOfLength(config, 5)));
    ASSERT_TRUE(LinkBench::waitUntil([&] { return core->GetName().empty(); }, testsupport::hangBoundMs()));
    const std::string text = capture.text().toStdString();
    EXPECT_NE(text.find("bool OZR_BRX2::CBrx2Core::processPacket(unsigned char*, int): (verify processPacket) "
                        "uStructSize=395 sizeof(m_sysConfig)=352\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("bool OZR_BRX2::CBrx2Core::processPacket(unsigned char*, int): ??? (Ooops processPacket A) "
                        "remote=0\n"),
              std::string::npos);
    // The oven type is zero as well after the 5-byte reply.
    EXPECT_EQ(core->GetOvenType(), 0);
}

// A status frame shorter than the record updates only the fields its bytes cover.
TEST(CBrx2CoreLink, ShortStatusFillsOnlyTheBytesItCarries)
{
    LinkBench bench;
    FakeOvenBoard board;
    CoreStatusRecord status = statusInState(0, 1000);
    status.heaterTemperature = 1234;
    board.setStatus(status);
    auto core = bench.connect(board, 0);
    ASSERT_TRUE(core);
    ASSERT_TRUE(board.pushStatus());
    ASSERT_TRUE(LinkBench::waitUntil([&] { return core->GetHeaterTemperature() == 1234; }, testsupport::hangBoundMs()));

    ByteVector shortStatus = FakeOvenBoard::statusFrame(statusInState(1, 2000));
    // The frame is cut to the header plus 22 bytes, and the low length byte is set to match.
    shortStatus.resize(OZR_BRX2::kFrameHeaderSize + 22);
    shortStatus[3] = static_cast<std::uint8_t>(shortStatus.size());
    ASSERT_TRUE(board.sendRaw(shortStatus));
    // State and temperature sit within the 22 bytes and change. The heater temperature keeps its
    // earlier 1234.
    ASSERT_TRUE(LinkBench::waitUntil([&] { return core->GetTemperature() == 2000; }, testsupport::hangBoundMs()));
    EXPECT_EQ(core->GetCoreState(), 1);
    EXPECT_EQ(core->GetHeaterTemperature(), 1234);
}
