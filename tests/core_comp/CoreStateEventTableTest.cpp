// Every (state, command) cell of the event table, checked against a panel on
// loopback: which handler runs, the echo, the silence and the state that
// follows. The expected table is kept here as text, in the layout of the
// oven's documented event table, independent of the board's own matrix.

#include "core_comp/CoreApplication.h"
#include "tests/support/board/CoreBoard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

namespace {

using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreStates;

// Cells in state order READY, STANDBY, ERROR, RECOVER, RUN, SHUTDOWN,
// VAC_CALIBRATE, PREHEAT, COOLING, INIT, LIFT_RR, MOD_UPDATE, ESM:
// h handler, e echo, . listed without handler, - ignored; >X then state X.
struct ExpectedRow
{
    // Comma-separated codes or inclusive ranges, e.g. "27,28,32" or "17-22".
    const char* codes;
    // Whitespace-separated tokens, one per state in the order given above.
    const char* cells;
};

// Every code below kCoreCommandCount needs a row: a code without one keeps an empty vector, and
// .at(state) on it throws.
const ExpectedRow kExpectedTable[] = {
    {"0-3", "h h e e e e - h e e e e h>READY"},
    {"4", "h h h h h h - h h h h h h"},
    {"5", "h h h h h e - h h h h h h"},
    {"6", "h>RUN h>RUN e e>RUN h e e h>RUN h e e e h>RUN"},
    {"7", "h h e h h e - h h e e e h>READY"},
    {"8", "h e h h e e - h e e e e h>READY"},
    {"9", "h e e h>COOLING h>COOLING e - h h e e e h>READY"},
    {"10", "h h h h e h h h h h h h h>READY"},
    {"11", "h h h h h h h e h h h e h>READY"},
    {"12", "h>STANDBY e e e e e - h>STANDBY e e e e h>STANDBY"},
    {"13", "h h>COOLING e e e e - h e e e e h>READY"},
    {"14", "e>VAC_CALIBRATE e e e e e - e>VAC_CALIBRATE e e e e e>VAC_CALIBRATE"},
    {"15", "h>SHUTDOWN h>SHUTDOWN e e e e - h>SHUTDOWN h>SHUTDOWN e e e h>SHUTDOWN"},
    {"16", "h e e e e e - h e e e e h>READY"},
    {"17-22", "h h h e e e - h e e e e h>READY"},
    {"23", "h h - - - - - h - e e e h>READY"},
    {"24", "h>PREHEAT h>PREHEAT - - - - - h - e e e h>PREHEAT"},
    {"25", "- - - - - - - h>READY - - - - -"},
    {"26", "h h h h h h h h h h h h h>READY"},
    {"27,28,32", "h h h h h h h h h h h e h>READY"},
    {"29", "h h h h h h h h e h h e h>READY"},
    {"30,31,33,34,35", "h h h h h h h h h h h h h>READY"},
    {"36", "h h e>STANDBY e e e e e h e e e h>READY"},
    {"37", "h h h h h e h h h e e e h>READY"},
    {"38-42", "h h e h h e h h h e e e h>READY"},
    {"43,44", "h h h h h e e h h e e e h>READY"},
    {"45", "h h e e e e e e h e e e h>READY"},
    {"46", "h h - - - - - - - e e e h>READY"},
    {"47", "e e e e e e h e e e e e e>READY"},
    {"48", "h>LIFT_RR e e e e e e e e e e e h>LIFT_RR"},
    {"49", "e e e e e e e e e e e e h>READY"},
    {"50", "h>ESM h>ESM e e e e e e e e e e e"},
    {"51", "- - - - - - - - - - - - -"},
    {"52", ". . . .>COOLING .>COOLING . . . . . . . ."},
    {"53", "h h h e e e e e e e e e h>READY"},
    {"54", "h h h h h e h h h e e e e>READY"},
};

// Maps the name after '>' to a state; at() throws on a misspelt name, so a wrong table entry fails
// loudly.
const std::map<std::string, CoreStates> kStateNames = {
    {"READY", OZR_BRX2::ST_READY},
    {"STANDBY", OZR_BRX2::ST_STANDBY},
    {"ERROR", OZR_BRX2::ST_ERROR},
    {"RECOVER", OZR_BRX2::ST_RECOVER},
    {"RUN", OZR_BRX2::ST_RUN},
    {"SHUTDOWN", OZR_BRX2::ST_SHUTDOWN},
    {"VAC_CALIBRATE", OZR_BRX2::ST_VAC_CALIBRATE},
    {"PREHEAT", OZR_BRX2::ST_PREHEAT},
    {"COOLING", OZR_BRX2::ST_COOLING},
    {"INIT", OZR_BRX2::ST_INIT},
    {"LIFT_RR", OZR_BRX2::ST_LIFT_RR},
    {"MOD_UPDATE", OZR_BRX2::ST_MOD_UPDATE},
    {"ESM", OZR_BRX2::ST_ESM},
};

struct ExpectedCell
{
    // The defaults describe an ignored cell that keeps the state.
    char event = '-';
    bool changes = false;
    CoreStates next = OZR_BRX2::ST_READY;
};

// Splits at commas and expands each range, e.g. "38-42" gives 38, 39, 40, 41, 42 and "4" gives
// just 4.
std::vector<int> parseCodes(const std::string& text)
{
    std::vector<int> codes;
    std::stringstream parts(text);
    std::string part;
    while (std::getline(parts, part, ',')) {
        const std::size_t dash = part.find('-');
        const int first = std::stoi(part.substr(0, dash));
        const int last = dash == std::string::npos ? first : std::stoi(part.substr(dash + 1));
        for (int code = first; code <= last; ++code)
            codes.push_back(code);
    }
    return codes;
}

// The first character is the event and the text after '>' is the next state, e.g. "h>RUN" gives
// 'h', changes and ST_RUN.
ExpectedCell parseCell(const std::string& text)
{
    ExpectedCell cell;
    cell.event = text[0];
    const std::size_t arrow = text.find('>');
    if (arrow != std::string::npos) {
        cell.changes = true;
        cell.next = kStateNames.at(text.substr(arrow + 1));
    }
    return cell;
}

// expected[code][state]
std::vector<std::vector<ExpectedCell>> expectedTable()
{
    // The Nth token of a row is read as the cell for the state whose value is N, so the column
    // order must follow the numeric order of CoreStates.
    std::vector<std::vector<ExpectedCell>> table(OZR_BRX2::kCoreCommandCount);
    for (const ExpectedRow& row : kExpectedTable) {
        std::stringstream cells(row.cells);
        std::vector<ExpectedCell> parsed;
        std::string cell;
        while (cells >> cell)
            parsed.push_back(parseCell(cell));
        for (int code : parseCodes(row.codes))
            table.at(static_cast<std::size_t>(code)) = parsed;
    }
    return table;
}

// Where clearing an error leads, by the state before the current one.
CoreStates stateAfterClearing(CoreStates previous)
{
    // Used when clear-last-error runs without a '>' in its cell, e.g. previous RUN leads to
    // COOLING, and previous READY keeps READY through the default case.
    switch (previous) {
    case OZR_BRX2::ST_VAC_CALIBRATE:
    case OZR_BRX2::ST_LIFT_RR:
    case OZR_BRX2::ST_ESM:
        return OZR_BRX2::ST_READY;
    case OZR_BRX2::ST_STANDBY:
    case OZR_BRX2::ST_ERROR:
    case OZR_BRX2::ST_RECOVER:
    case OZR_BRX2::ST_RUN:
    case OZR_BRX2::ST_PREHEAT:
        return OZR_BRX2::ST_COOLING;
    case OZR_BRX2::ST_MOD_UPDATE:
        return OZR_BRX2::ST_INIT;
    default:
        return previous;
    }
}

// What the board's own handlers answer.
void expectOwnHandlerReply(std::uint8_t code, CoreStates state, const std::vector<ByteVector>& frames)
{
    // Exactly one frame, answered by the board itself.
    ASSERT_EQ(frames.size(), 1u);
    const ByteVector& reply = frames[0];
    switch (code) {
    case OZR_BRX2::D_COMU_CMD_GET_STATUS:
        // The 49-byte status reply; bytes 2 and 3 hold 0x0031 = 49, its size, and byte 21 holds
        // the current state.
        ASSERT_EQ(reply.size(), 49u);
        EXPECT_EQ(ByteVector(reply.begin(), reply.begin() + 4), (ByteVector{4, 0xFF, 0x00, 0x31}));
        EXPECT_EQ(reply[4 + 17], state);
        break;
    case OZR_BRX2::D_COMU_CMD_GET_SYSINFO:
        ASSERT_EQ(reply.size(), 357u);
        // The 357-byte system info reply; 0x0165 in bytes 2 and 3 is 357, and its last byte is 0.
        EXPECT_EQ(ByteVector(reply.begin(), reply.begin() + 4), (ByteVector{5, 0xFF, 0x01, 0x65}));
        EXPECT_EQ(reply.back(), 0);
        break;
    case OZR_BRX2::D_COMU_CMD_CLEAR_LAST_ERROR:
        // Five bytes ending in result 0; 0x0005 is again the frame size.
        EXPECT_EQ(reply, (ByteVector{8, 0xFF, 0x00, 0x05, 0}));
        break;
    default:
        ADD_FAILURE() << "no own handler for " << int(code);
    }
}

bool isOwnHandler(std::uint8_t code)
{
    // The three commands the board answers itself instead of passing them to the fake command
    // handlers.
    return code == OZR_BRX2::D_COMU_CMD_GET_STATUS || code == OZR_BRX2::D_COMU_CMD_GET_SYSINFO ||
           code == OZR_BRX2::D_COMU_CMD_CLEAR_LAST_ERROR;
}

class CoreStateEventTableTest : public ::testing::TestWithParam<int>
{
protected:
    // The test board connects a panel on loopback; without it no exchange can run.
    void SetUp() override { ASSERT_TRUE(board.connect()); }

    // The state s, entered from READY.
    void enter(CoreStates state)
    {
        // Entering through READY sets the previous state seen by the clearing rule; the fakes are
        // cleared so that only the exchange under test is recorded.
        board.app->changeState(OZR_BRX2::ST_READY);
        board.app->changeState(state);
        board.fakes.commandHandlers.clear();
        board.fakes.log.clear();
    }

    coretest::CoreBoard board;
};

// One state per test: every command in it.
TEST_P(CoreStateEventTableTest, EveryCommandOfTheState)
{
    const auto expected = expectedTable();
    const auto state = static_cast<CoreStates>(GetParam());
    // The state is re-entered for each code, since a command may have moved the board to another
    // state.
    for (std::uint8_t code = 0; code < OZR_BRX2::kCoreCommandCount; ++code) {
        SCOPED_TRACE("command " + std::to_string(code));
        const ExpectedCell cell = expected[code].at(state);
        enter(state);
        const CoreStates previous = board.app->getPreviousState();
        const ByteVector request = coretest::CoreBoard::request(code);

        const std::vector<ByteVector> frames = board.exchange(request);

        const auto handled = board.fakes.commandHandlers.frames();
        // The expected state is the current one unless the cell has a '>'.
        CoreStates next = cell.changes ? cell.next : state;
        switch (cell.event) {
        case 'h':
            if (isOwnHandler(code)) {
                EXPECT_TRUE(handled.empty());
                expectOwnHandlerReply(code, state, frames);
                // E.g. in ERROR entered from READY, clear-last-error has no '>' and
                // stateAfterClearing(READY) keeps READY.
                if (code == OZR_BRX2::D_COMU_CMD_CLEAR_LAST_ERROR && !cell.changes)
                    next = stateAfterClearing(previous);
            } else {
                // Any other handled command reaches the fake handlers unchanged, and the board
                // sends nothing back.
                EXPECT_EQ(handled, std::vector<ByteVector>{request});
                EXPECT_TRUE(frames.empty());
            }
            break;
        case 'e':
            // An echo returns the request as the only frame and calls no handler.
            EXPECT_TRUE(handled.empty());
            EXPECT_EQ(frames, std::vector<ByteVector>{request});
            break;
        // Both '-' and '.' mean no handler and no frame; a '.' cell such as code 52 can still
        // change the state.
        default:
            EXPECT_TRUE(handled.empty());
            EXPECT_TRUE(frames.empty());
            break;
        }
        // The state is checked for every cell, ignored commands included.
        EXPECT_EQ(board.app->getCoreState(), next);
    }
}

// The event list holds exactly the commands the table lists, each once.
TEST_P(CoreStateEventTableTest, EventListHoldsTheListedCommandsOnce)
{
    const auto expected = expectedTable();
    const auto state = static_cast<std::size_t>(GetParam());
    // The table is indexed by state, and each row must name the state it is stored under.
    const OZR_BRX2::CoreStateRow& row = OZR_BRX2::CoreApplication::s_StateEventTable[state];
    EXPECT_EQ(row.state, state);
    std::vector<int> listed;
    for (std::uint8_t code = 0; code < OZR_BRX2::kCoreCommandCount; ++code) {
        // Expected codes are all those whose cell is not '-', '.' included, in ascending order;
        // comparing ordered vectors also catches duplicates and a different order.
        if (expected[code].at(state).event != '-')
            listed.push_back(code);
    }
    std::vector<int> codes;
    for (const OZR_BRX2::CoreEventRow& event : row.events)
        codes.push_back(static_cast<int>(event.code));
    EXPECT_EQ(codes, listed);
}

std::string stateName(const ::testing::TestParamInfo<int>& info)
{
    std::string name = OZR_BRX2::CoreApplication::getStateName(info.param);
    // Brackets and underscores are removed from the state name so it can be used as the test name
    // suffix.
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '[' || c == ']' || c == '_'; }),
               name.end());
    return name;
}

// One instance per state value from 0 to kCoreStateCount - 1.
INSTANTIATE_TEST_SUITE_P(States, CoreStateEventTableTest, ::testing::Range(0, int(OZR_BRX2::kCoreStateCount)),
                         stateName);

} // namespace
