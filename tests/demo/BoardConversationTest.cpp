/*
 * Tests BoardConversation over a real BoardLink with a ScriptedBoard connected to it, where each
 * request makes the board send back a scripted list of frames. request returns the reply and
 * queues the status pushes that arrived before it for nextStatus. command also demands a done
 * result. Every failed wait throws a runtime_error naming what was awaited and why: a time-out,
 * the overall deadline, a closed connection or a broken stream.
 */
#include "demo/BoardConversation.h"

#include "core_comp/CoreFrame.h"
#include "core_comp/CoreStates.h"
#include "tests/demo/ScriptedBoard.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using demotest::ScriptedBoard;
using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreFrame;
using paneldemo::BoardConversation;
using paneldemo::BoardLink;

namespace {

// kShort is given for both shorter waits of the conversation; kLong is the deadline for accepting
// the board and the default overall deadline.
const std::chrono::milliseconds kShort(300);
const std::chrono::seconds kLong(10);

// The stand-in's link with a scripted board connected to it.
class BoardConversationTest : public ::testing::Test
{
protected:
    // The conversation is reset before the link is replaced, because it was built on a reference
    // to the old link. Each call gives a fresh connection and script.
    void connect(ScriptedBoard::Script script, std::chrono::milliseconds overall = kLong)
    {
        mConversation.reset();
        mBoard.reset();
        mLink = std::make_unique<BoardLink>(0);
        mBoard = std::make_unique<ScriptedBoard>(std::move(script));
        ASSERT_TRUE(mBoard->connectTo(mLink->port()));
        ASSERT_TRUE(mLink->acceptBoard(BoardLink::Clock::now() + kLong));
        mConversation = std::make_unique<BoardConversation>(
            *mLink, BoardConversation::Limits{BoardLink::Clock::now() + overall, kShort, kShort});
    }

    // The text of the failure the call throws; empty when it does not.
    template <typename Call> static std::string failureOf(Call call)
    {
        // Only std::runtime_error is turned into text; any other exception still fails the test.
        try {
            call();
        } catch (const std::runtime_error& failure) {
            return failure.what();
        }
        return std::string();
    }

    std::unique_ptr<BoardLink> mLink;
    std::unique_ptr<ScriptedBoard> mBoard;
    std::unique_ptr<BoardConversation> mConversation;
};

// Two pushes, READY then RUN, ahead of the reply, to show they are kept rather than dropped while
// the reply is awaited.
std::vector<ByteVector> pushesThen(const ByteVector& reply)
{
    return {ScriptedBoard::statusPush(OZR_BRX2::ST_READY), ScriptedBoard::statusPush(OZR_BRX2::ST_RUN), reply};
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

// Pushes that arrive before the reply are kept, in order, for nextStatus.
TEST_F(BoardConversationTest, RequestGivesTheReplyAndKeepsThePushes)
{
    const ByteVector reply = CoreFrame::standardReply(OZR_BRX2::D_COMU_CMD_SET_TIME, 0);
    connect([&](const ByteVector&) { return pushesThen(reply); });
    EXPECT_EQ(mConversation->request(CoreFrame::withWord(OZR_BRX2::D_COMU_CMD_SET_TIME, 1), "the clock"), reply);
    EXPECT_EQ(mConversation->nextStatus("a push").coreState, OZR_BRX2::ST_READY);
    EXPECT_EQ(mConversation->nextStatus("a push").coreState, OZR_BRX2::ST_RUN);
    // The board saw exactly one request, the frame that was sent.
    ASSERT_EQ(mBoard->requests().size(), 1u);
    EXPECT_EQ(mBoard->requests()[0], CoreFrame::withWord(OZR_BRX2::D_COMU_CMD_SET_TIME, 1));
}

TEST_F(BoardConversationTest, CommandFailsUnlessTheBoardAnswersDone)
{
    const ByteVector start = CoreFrame::plain(OZR_BRX2::D_COMU_CMD_START_PROGRAM);
    // A reply with result 0 is the only success. An echo of the request, a non-zero result and a
    // 6-byte frame each give their own failure.
    const struct
    {
        const char* name;
        ByteVector answer;
        const char* failure;
    } cases[] = {
        {"done", CoreFrame::standardReply(OZR_BRX2::D_COMU_CMD_START_PROGRAM, 0), ""},
        {"echoed", start, "did not take the start in its present state"},
        {"refused", CoreFrame::standardReply(OZR_BRX2::D_COMU_CMD_START_PROGRAM, 132),
         "refused the start with result 132"},
        {"too long", {6, 0xFF, 0x00, 0x06, 0x00, 0x00}, "is 6 bytes long"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        connect([&](const ByteVector&) { return pushesThen(testCase.answer); });
        const std::string failure = failureOf([&] { mConversation->command(start, "the start"); });
        // An empty expected failure means the command must not throw.
        if (*testCase.failure == 0)
            EXPECT_EQ(failure, "");
        else
            EXPECT_TRUE(contains(failure, testCase.failure)) << failure;
    }
}

// The reply wait counts from the request, pushes or not.
TEST_F(BoardConversationTest, MissingReplyTimesOut)
{
    // The board only pushes a status and never replies, so the reply wait runs out even though
    // data keeps arriving.
    connect([](const ByteVector&) { return std::vector<ByteVector>{ScriptedBoard::statusPush(OZR_BRX2::ST_RUN)}; });
    const std::string failure = failureOf([&] { mConversation->request(CoreFrame::plain(6), "the start"); });
    EXPECT_TRUE(contains(failure, "timed out waiting for the reply to the start: no reply within")) << failure;
}

TEST_F(BoardConversationTest, SilentBoardTimesOut)
{
    connect([](const ByteVector&) { return std::vector<ByteVector>{}; });
    const std::string failure = failureOf([&] { mConversation->nextStatus("the end"); });
    EXPECT_TRUE(contains(failure, "timed out waiting for the end: no status push for")) << failure;
}

TEST_F(BoardConversationTest, OverallDeadlineEndsEveryWait)
{
    // An overall deadline of 100 ms, below kShort, ends the wait before the push wait can.
    connect([](const ByteVector&) { return std::vector<ByteVector>{}; }, std::chrono::milliseconds(100));
    const std::string failure = failureOf([&] { mConversation->nextStatus("the end"); });
    EXPECT_TRUE(contains(failure, "the time-out of the whole run has passed")) << failure;
}

TEST_F(BoardConversationTest, ClosedConnectionAndBrokenStreamAreFailures)
{
    connect([](const ByteVector&) { return std::vector<ByteVector>{}; });
    mBoard->close();
    EXPECT_TRUE(contains(failureOf([&] { mConversation->nextStatus("the end"); }), "closed the connection"));

    connect([](const ByteVector&) { return std::vector<ByteVector>{}; });
    // These bytes do not form a valid frame, so the stream cannot be read further.
    mBoard->send({4, 0xFF, 0x00, 0x02});
    EXPECT_TRUE(contains(failureOf([&] { mConversation->nextStatus("the end"); }), "stream is broken"));
}
