// The oven states' exchanges with the interface box: the relay of the oven's
// requests, the messages on entering the error state and the message at the
// end of a calibration, on the box driver against a fake box.

#include "panel/oven/IfBoxCom.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "panel/oven/KxReadyOvenState.h"
#include "tests/panel/oven/OvenStateFactory.h"
#include "tests/panel/oven/QStringPrinter.h"
#include "tests/panel/oven/StateBoxBench.h"
#include "tests/support/HangBound.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using paneltest::StateBoxBench;
using Kind = testsupport::FakeIfBox::Kind;
using Reply = testsupport::FakeIfBox::Reply;
using Values = FakeIfBoxOvens::Values;

constexpr int mciOven = 2;
// Core main-state values written to bench.ovens.mainState before a poll; the states under test
// react to them.
constexpr int mciReady = 0;
constexpr int mciStandby = 1;
constexpr int mciError = 2;
constexpr int mciShutdown = 5;
constexpr int mciCalibrate = 6;
constexpr int mciCooling = 8;

// Empty payloads. The relay cases set these apart from an acknowledge that carries "30" or "0".
const Reply mcsAcknowledge{Kind::Acknowledge, ""};
const Reply mcsNack{Kind::Nack, ""};

// The oven's request flags: vacuum start, flooding start, fast cool-down
// start and stop.
struct Flags
{
    int vacuum;
    int flooding;
    int coolDownStart;
    int coolDownStop;
};

// Writes all four request flags of one oven, so each case starts from a known combination.
void setFlags(StateBoxBench& bench, int oven, const Flags& flags)
{
    bench.ovens.vacuumStart[oven] = flags.vacuum;
    bench.ovens.floodingStart[oven] = flags.flooding;
    bench.ovens.fastCoolDownStart[oven] = flags.coolDownStart;
    bench.ovens.fastCoolDownStop[oven] = flags.coolDownStop;
}

struct RelayCase
{
    const char* name;
    Flags flags;
    Reply defaultReply;
    // Scripted replies answer the first messages in order; after that the default reply applies.
    // In VacuumRefusedOnce the first poll gets the nack and the second gets "30".
    std::vector<Reply> script;
    // What reached the box and the oven in the first and in the second poll.
    QStringList firstPoll;
    QStringList secondPoll;
};

// Parameterised over RelayCase; the generator lambda names each instance after its case.
class KxAbstractOvenStateRelayTest : public testing::TestWithParam<RelayCase>
{
};

TEST_P(KxAbstractOvenStateRelayTest, RelaysOneRequestPerPoll)
{
    const RelayCase& c = GetParam();
    StateBoxBench bench;
    ASSERT_TRUE(bench.start());
    bench.box.box.setDefaultReply(c.defaultReply);
    for (const Reply& reply : c.script)
        bench.box.box.script(reply);
    // Set before the state is built and polled, so the oven counts as ready.
    bench.ovens.mainState[mciOven] = mciReady;
    setFlags(bench, mciOven, c.flags);

    // Built directly rather than through the state machine, so nextState() can be checked to stay
    // on this object.
    KxReadyOvenState state(KxOvenStatemachine::getInstance(mciOven));
    // take() returns what reached the box ("box ...") and the oven (commands), then empties the
    // record. Because of that the second poll is checked on its own.
    state.poll();
    EXPECT_EQ(bench.take(), c.firstPoll);
    // The flags are not cleared between polls. A request still set is relayed again, so most cases
    // expect the same list twice.
    state.poll();
    EXPECT_EQ(bench.take(), c.secondPoll);
    // Relaying a request never leaves the ready state.
    EXPECT_EQ(state.nextState(), &state);
}

// With the payload "30" the vacuum start reaches the oven. With "0" or no payload only the box
// message goes out.
const Reply mcsAnswer30{Kind::Acknowledge, "30"};
const QStringList mcsVacuumStarted{"box 02", "startVacuum 2"};
// Flooding sends a second box message after the oven command.
const QStringList mcsFlooded{"box 03", "startFlooding 2", "box 06"};

// One request per poll: vacuum wins over all the others, and the fast cool-down start wins over
// its stop.
INSTANTIATE_TEST_SUITE_P(
    Requests, KxAbstractOvenStateRelayTest,
    testing::Values(
        RelayCase{"VacuumAnswered30", {1, 0, 0, 0}, mcsAnswer30, {}, mcsVacuumStarted, mcsVacuumStarted},
        RelayCase{"VacuumAnswered0", {1, 0, 0, 0}, {Kind::Acknowledge, "0"}, {}, {"box 02"}, {"box 02"}},
        RelayCase{"VacuumWithoutAnswer", {1, 0, 0, 0}, mcsAcknowledge, {}, {"box 02"}, {"box 02"}},
        RelayCase{"VacuumBeforeFlooding", {1, 1, 1, 1}, mcsAnswer30, {}, mcsVacuumStarted, mcsVacuumStarted},
        RelayCase{"Flooding", {0, 1, 0, 0}, mcsAcknowledge, {}, mcsFlooded, mcsFlooded},
        // The second message's outcome is not looked at.
        RelayCase{
            "FloodingDoneRefused", {0, 1, 0, 0}, mcsAcknowledge, {mcsAcknowledge, mcsNack}, mcsFlooded, mcsFlooded},
        RelayCase{"FastCoolDownStartBeforeStop",
                  {0, 0, 1, 1},
                  mcsAcknowledge,
                  {},
                  {"box 08", "startFastCoolDown 2"},
                  {"box 08", "startFastCoolDown 2"}},
        RelayCase{"FastCoolDownStop",
                  {0, 0, 0, 1},
                  mcsAcknowledge,
                  {},
                  {"box 09", "stopFastCoolDown 2"},
                  {"box 09", "stopFastCoolDown 2"}},
        // A request that the box does not acknowledge is tried again on the
        // next poll, and the oven gets nothing meanwhile.
        RelayCase{"VacuumRefusedOnce", {1, 0, 0, 0}, mcsAnswer30, {mcsNack}, {"box 02"}, mcsVacuumStarted},
        RelayCase{"FloodingWithWrongChecksum",
                  {0, 1, 0, 0},
                  mcsAcknowledge,
                  {{Kind::WrongChecksum, ""}},
                  {"box 03"},
                  mcsFlooded},
        RelayCase{"FastCoolDownRefusedOnce",
                  {0, 0, 1, 0},
                  mcsAcknowledge,
                  {mcsNack},
                  {"box 08"},
                  {"box 08", "startFastCoolDown 2"}},
        // 255: the oven is not connected.
        RelayCase{"NoRequest", {0, 0, 0, 0}, mcsAnswer30, {}, {}, {}},
        RelayCase{"NotConnected", {255, 255, 255, 255}, mcsAnswer30, {}, {}, {}}),
    [](const testing::TestParamInfo<RelayCase>& info) { return std::string(info.param.name); });

// Polls each factory state class once, with a vacuum request pending, while the core reports
// SHUTDOWN.
TEST(KxAbstractOvenStateRelayTest, OnlyTheRelayingStatesHandTheRequestsOn)
{
    StateBoxBench bench;
    ASSERT_TRUE(bench.start());
    bench.box.box.setDefaultReply(mcsAnswer30);
    setFlags(bench, mciOven, {1, 0, 0, 0});
    // SHUTDOWN: no state sends anything else to the box in this poll.
    bench.ovens.mainState[mciOven] = mciShutdown;
    // These states relay nothing; every other class must pass the vacuum request on.
    const QStringList silent{"KxShutdownOvenState", "KxErrorOvenState", "KxBurnSinterOvenState", "KxStCoolingOvenState",
                             "KxUpdateOvenState"};
    for (const QString& name : paneltest::OvenStateFactory::classNames()) {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<KxAbstractOvenState> state(
            paneltest::OvenStateFactory::create(name, KxOvenStatemachine::getInstance(mciOven)));
        state->poll();
        EXPECT_EQ(bench.take(), silent.contains(name) ? QStringList() : mcsVacuumStarted);
        // A state that leaves during poll allocates its successor, which the test must delete.
        if (state->nextState() != state.get())
            delete state->nextState();
    }
}

// bench.start() is never called, so none of the four requests produces a box message or an oven
// command.
TEST(KxAbstractOvenStateRelayTest, NothingReachesTheOvenWithoutAStartedBox)
{
    StateBoxBench bench;
    bench.box.box.setDefaultReply(mcsAnswer30);
    bench.ovens.mainState[mciOven] = mciReady;
    KxReadyOvenState state(KxOvenStatemachine::getInstance(mciOven));
    for (const Flags& flags : {Flags{1, 0, 0, 0}, Flags{0, 1, 0, 0}, Flags{0, 0, 1, 0}, Flags{0, 0, 0, 1}}) {
        setFlags(bench, mciOven, flags);
        state.poll();
    }
    EXPECT_EQ(bench.take(), QStringList());
}

// True once a status frame from index `from` on starts with the prefix.
bool statusFrameStarts(StateBoxBench& bench, std::size_t from, const std::string& prefix)
{
    // Status frames arrive independently of the test's polls, so the scan repeats until the hang
    // bound runs out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::hangBoundMs());
    while (std::chrono::steady_clock::now() < deadline) {
        const auto frames = bench.box.box.frames();
        for (std::size_t index = from; index < frames.size(); ++index)
            if (frames[index].text.compare(0, prefix.size(), prefix) == 0)
                return true;
        // Waits for at least one more frame or 100 ms, then scans again from `from`.
        bench.box.box.waitForFrames(frames.size() + 1, 100);
    }
    return false;
}

TEST(KxAbstractOvenStateRelayTest, FastCoolDownShowsInTheStatusOfTheStandbyOven)
{
    StateBoxBench bench;
    bench.box.ovens.set(mciOven, Values{mciStandby, 1, 0, 0, 0, 0});
    ASSERT_TRUE(bench.start());
    // Oven number 3, standby (1) or fast cool-down (8).
    const std::string standby = "GO;18;11;3,1,";
    const std::string coolDown = "GO;18;11;3,8,";
    // The standby status must show before any request, so that the later check for it proves a
    // change back.
    ASSERT_TRUE(statusFrameStarts(bench, 0, standby));

    bench.ovens.mainState[mciOven] = mciStandby;
    std::unique_ptr<KxAbstractOvenState> state(
        paneltest::OvenStateFactory::create("KxStandbyOvenState", KxOvenStatemachine::getInstance(mciOven)));
    setFlags(bench, mciOven, {0, 0, 1, 0});
    state->poll();
    // Searches only frames that arrive after this point, so an earlier frame cannot satisfy the
    // check.
    EXPECT_TRUE(statusFrameStarts(bench, bench.box.box.frames().size(), coolDown));

    setFlags(bench, mciOven, {0, 0, 0, 1});
    state->poll();
    EXPECT_TRUE(statusFrameStarts(bench, bench.box.box.frames().size(), standby));
    // Both requests reached the oven, in the order they were polled.
    EXPECT_EQ(bench.ovens.commands, (QStringList{"startFastCoolDown 2", "stopFastCoolDown 2"}));
}

// The machines of the process, each in a fresh shutdown state.
class KxOvenStateBoxMessageTest : public testing::Test
{
protected:
    // The box is started before the machines are initialised; a failed start aborts the test.
    void SetUp() override
    {
        ASSERT_TRUE(m_bench.start());
        KxOvenStatemachine::initAll();
    }
    // Runs pending deferred deletions, so objects scheduled with deleteLater during the test are
    // freed before the next one.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void poll(int oven, int coreState)
    {
        m_bench.ovens.mainState[oven] = coreState;
        // pollAll polls every machine, not just the one for `oven`.
        KxOvenStatemachine::pollAll();
    }
    static QString current(int oven)
    {
        return QLatin1String(KxOvenStatemachine::getInstance(oven)->currentState()->metaObject()->className());
    }
    // The frames the box received from index `from` on.
    std::vector<std::string> framesFrom(std::size_t from) const
    {
        std::vector<std::string> texts;
        const auto frames = m_bench.box.box.frames();
        for (std::size_t index = from; index < frames.size(); ++index) {
            // Every frame must have a valid length and checksum, whatever its text.
            EXPECT_TRUE(frames[index].lengthValid && frames[index].checksumValid) << frames[index].text;
            texts.push_back(frames[index].text);
        }
        return texts;
    }

    StateBoxBench m_bench;
};

TEST_F(KxOvenStateBoxMessageTest, EnteringTheErrorStateAnnouncesAndEndsTheFlooding)
{
    const std::vector<std::string> messages{"GO;09;03;1;8AD5", "GO;09;06;1;3690"};
    // Whether the box acknowledges the first message does not matter.
    for (const Reply& first : {mcsAcknowledge, mcsNack, Reply{Kind::Silence, ""}}) {
        SCOPED_TRACE(testsupport::FakeIfBox::replyText(first, "03"));
        // Going back to ready first makes each iteration enter the error state afresh.
        poll(0, mciReady);
        // The frame count before the entry, so that only the entry's frames are compared.
        const std::size_t before = m_bench.box.box.frames().size();
        m_bench.box.box.script(first);
        poll(0, mciError);
        EXPECT_EQ(current(0), "KxErrorOvenState");
        EXPECT_EQ(framesFrom(before), messages);

        // Staying in error sends nothing more.
        poll(0, mciError);
        // The list is unchanged, so the second poll in error added no frames.
        EXPECT_EQ(framesFrom(before), messages);
    }
    // The error entry sends only box frames, never oven commands.
    EXPECT_TRUE(m_bench.ovens.commands.isEmpty());
}

TEST_F(KxOvenStateBoxMessageTest, CalibrationTellsTheBoxOnlyWhenTheOvenIsReadyAgain)
{
    const struct
    {
        int exitState;
        Reply reply;
        std::vector<std::string> frames;
        const char* next;
    } cases[] = {
        {mciReady, mcsAcknowledge, {"GO;09;05;2;F81F"}, "KxReadyOvenState"},
        // A box that does not answer does not keep the oven from ready.
        {mciReady, {Kind::Silence, ""}, {"GO;09;05;2;F81F"}, "KxReadyOvenState"},
        {mciError, mcsAcknowledge, {"GO;09;03;2;DF86", "GO;09;06;2;63C3"}, "KxErrorOvenState"},
        {mciShutdown, mcsAcknowledge, {}, "KxShutdownOvenState"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        poll(1, mciReady);
        poll(1, mciCalibrate);
        ASSERT_EQ(current(1), "KxCalibrateOvenState");
        const std::size_t before = m_bench.box.box.frames().size();
        // Four cooling polls keep the calibrate state and send nothing; the frames checked later
        // include this stretch.
        for (int count = 0; count < 4; ++count)
            poll(1, mciCooling);
        EXPECT_EQ(current(1), "KxCalibrateOvenState");

        m_bench.box.box.script(c.reply);
        // Leaving to ready sends one frame and leaving to error sends the two error frames.
        // Shutdown sends nothing.
        poll(1, c.exitState);
        EXPECT_EQ(current(1), c.next);
        EXPECT_EQ(framesFrom(before), c.frames);
    }
    EXPECT_TRUE(m_bench.ovens.commands.isEmpty());
}

} // namespace
