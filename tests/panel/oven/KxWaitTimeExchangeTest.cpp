// The wait-time exchange of a firing with the interface box: the single and
// double burn states in the first second of their pre-drying and heating
// phases, with the repetition on every tenth call, and the press burn
// state's one exchange on entry.

#include "panel/DebugHelper.h"
#include "panel/oven/KxBurnPressOvenState.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "tests/panel/oven/OvenStateFactory.h"
#include "tests/panel/oven/QStringPrinter.h"
#include "tests/panel/oven/StateBoxBench.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using paneltest::StateBoxBench;
using Kind = testsupport::FakeIfBox::Kind;
using Reply = testsupport::FakeIfBox::Reply;

constexpr int mciOven = 0;
constexpr int mciRun = 4;

// One running step: the phase, the seconds elapsed in it and the
// start-temperature flag.
struct Call
{
    int phase;
    int elapsed;
    int startTemp;
};

// count calls in the first second of the phases 0 to 6, one after another,
// with the start temperature reached.
std::vector<Call> firstSeconds(int count)
{
    std::vector<Call> calls;
    for (int index = 0; index < count; ++index)
        calls.push_back(Call{index % 7, 0, 1});
    return calls;
}

std::vector<Call> operator+(std::vector<Call> first, const std::vector<Call>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

struct WaitCase
{
    const char* name;
    Reply defaultReply;
    std::vector<Reply> script;
    std::vector<Call> calls;
    // One mark per call: 'C' a curve frame and the wait time of the answer
    // to the oven, 'F' a curve frame alone, '.' nothing.
    const char* marks;
    int answer;
};

const Reply mcsAnswer45{Kind::Acknowledge, "45"};
const Reply mcsNack{Kind::Nack, ""};

class KxWaitTimeExchangeTest : public testing::TestWithParam<std::tuple<const char*, WaitCase>>
{
};

TEST_P(KxWaitTimeExchangeTest, ExchangesInTheFirstSecondOfAPhaseAndRepeatsOnTheTenthCall)
{
    const char* className = std::get<0>(GetParam());
    const WaitCase& c = std::get<1>(GetParam());
    ASSERT_EQ(std::string(c.marks).size(), c.calls.size());
    StateBoxBench bench;
    ASSERT_TRUE(bench.start());
    bench.box.box.setDefaultReply(c.defaultReply);
    for (const Reply& reply : c.script)
        bench.box.box.script(reply);
    bench.ovens.mainState[mciOven] = mciRun;
    std::unique_ptr<KxAbstractOvenState> state(
        paneltest::OvenStateFactory::create(className, KxOvenStatemachine::getInstance(mciOven)));

    const QString waitTime = QStringLiteral("setProgWaitTime %1 %2").arg(mciOven).arg(c.answer);
    for (std::size_t index = 0; index < c.calls.size(); ++index) {
        SCOPED_TRACE("call " + std::to_string(index + 1));
        const Call& call = c.calls[index];
        bench.ovens.phaseNumber[mciOven] = call.phase;
        bench.ovens.elapsedSectionTime[mciOven] = call.elapsed;
        bench.ovens.startTempReached[mciOven] = call.startTemp;
        state->poll();
        QStringList expected;
        if (c.marks[index] != '.')
            expected.append(QStringLiteral("box 01"));
        if (c.marks[index] == 'C')
            expected.append(waitTime);
        EXPECT_EQ(bench.take(), expected);
    }
    EXPECT_EQ(state->nextState(), state.get());
}

const WaitCase mcsWaitCases[] = {
    {"AnswerRepeatsOnEveryTenthCall", mcsAnswer45, {}, firstSeconds(21), "C.........C.........C", 45},
    {"AnswerZeroOnlyOnce", {Kind::Acknowledge, "0"}, {}, firstSeconds(21), "C....................", 0},
    // The flag 0 ends the exchange; the next call with the flag set makes
    // a first exchange again.
    {"StartTemperatureFlagZeroResets",
     {Kind::Acknowledge, "0"},
     {},
     firstSeconds(2) + std::vector<Call>{{2, 0, 0}} + firstSeconds(2),
     "C..C.",
     0},
    {"StartTemperatureFlagZeroRestartsTheCount",
     mcsAnswer45,
     {},
     firstSeconds(5) + std::vector<Call>{{1, 0, 0}} + firstSeconds(11),
     "C.....C.........C",
     45},
    {"OnlyTheFirstSecondOfPhasesZeroToSix",
     mcsAnswer45,
     {},
     std::vector<Call>{{7, 0, 1}, {13, 0, 1}, {-1, 0, 1}, {2, 1, 1}, {5, 30, 1}, {6, 0, 1}},
     ".....C",
     45},
    // A first exchange that is not acknowledged is tried on the next call.
    {"UnacknowledgedFirstExchangeTriedAgain", mcsAnswer45, {mcsNack}, firstSeconds(3), "FC.", 45},
    // A repetition that is not acknowledged ends the repetition until the
    // flag has been 0.
    {"UnacknowledgedRepetitionEndsIt",
     mcsAnswer45,
     {mcsAnswer45, mcsNack},
     firstSeconds(30) + std::vector<Call>{{3, 0, 0}} + firstSeconds(1),
     "C.........F..................."
     ".C",
     45},
};

INSTANTIATE_TEST_SUITE_P(Calls, KxWaitTimeExchangeTest,
                         testing::Combine(testing::Values("KxBurnOvenState", "KxBurnDualOvenState"),
                                          testing::ValuesIn(mcsWaitCases)),
                         [](const testing::TestParamInfo<KxWaitTimeExchangeTest::ParamType>& info) {
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

TEST(KxWaitTimeExchangeLineTest, SingleStateWritesItsPhaseLinesWhileDebugging)
{
    paneltest::FakeOvenStateSource source;
    source.mainState[mciOven] = mciRun;
    DebugHelper::instance()->setDebuggingActivated(true);
    const QString predrying = QStringLiteral("KxBurnOvenState processing event: Predrying");
    const QString predryingSend = QStringLiteral("Predrying send vacRequest ");
    const QString heatingSend = QStringLiteral("Heating send vacRequest ");
    const struct
    {
        const char* className;
        Call call;
        QStringList lines;
    } cases[] = {
        {"KxBurnOvenState", {0, 0, 0}, {predrying, predryingSend}},
        {"KxBurnOvenState", {3, 12, 1}, {predrying}},
        {"KxBurnOvenState", {4, 0, 0}, {heatingSend}},
        {"KxBurnOvenState", {6, 1, 1}, {}},
        {"KxBurnOvenState", {7, 0, 1}, {}},
        {"KxBurnDualOvenState", {0, 0, 0}, {}},
        {"KxBurnDualOvenState", {4, 0, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " phase " + std::to_string(c.call.phase));
        std::unique_ptr<KxAbstractOvenState> state(
            paneltest::OvenStateFactory::create(c.className, KxOvenStatemachine::getInstance(mciOven)));
        source.phaseNumber[mciOven] = c.call.phase;
        source.elapsedSectionTime[mciOven] = c.call.elapsed;
        source.startTempReached[mciOven] = c.call.startTemp;
        testsupport::QtMessageCapture messages;
        state->poll();
        EXPECT_EQ(messages.messages(), c.lines);
    }

    // Without the debug flag nothing is written.
    DebugHelper::instance()->setDebuggingActivated(false);
    std::unique_ptr<KxAbstractOvenState> state(
        paneltest::OvenStateFactory::create("KxBurnOvenState", KxOvenStatemachine::getInstance(mciOven)));
    source.phaseNumber[mciOven] = 0;
    source.elapsedSectionTime[mciOven] = 0;
    source.startTempReached[mciOven] = 0;
    testsupport::QtMessageCapture messages;
    state->poll();
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST(KxBurnPressOvenStateWaitTimeTest, ExchangesOnceOnEntry)
{
    const QString mcsConnected = QStringLiteral("emitConnectedOvenChaged");
    const struct
    {
        const char* name;
        bool started;
        Reply reply;
        QStringList entry;
    } cases[] = {
        {"answered", true, mcsAnswer45, {mcsConnected, "box 01", "setProgWaitTime 0 45"}},
        {"answered 0", true, {Kind::Acknowledge, "0"}, {mcsConnected, "box 01", "setProgWaitTime 0 0"}},
        {"refused", true, mcsNack, {mcsConnected, "box 01"}},
        {"no box", false, mcsAnswer45, {mcsConnected}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StateBoxBench bench;
        ASSERT_TRUE(!c.started || bench.start());
        bench.box.box.setDefaultReply(c.reply);
        bench.ovens.mainState[mciOven] = mciRun;
        // Whatever the start-temperature flag says.
        bench.ovens.startTempReached[mciOven] = 0;

        KxBurnPressOvenState state(KxOvenStatemachine::getInstance(mciOven));
        state.enter();
        EXPECT_EQ(bench.take(), c.entry);

        // No repetition in the press phases.
        bench.ovens.startTempReached[mciOven] = 1;
        for (int phase = 0; phase < 12; ++phase) {
            bench.ovens.phaseNumber[mciOven] = phase % 5;
            state.poll();
        }
        EXPECT_EQ(bench.take(), QStringList());
    }
}

} // namespace
