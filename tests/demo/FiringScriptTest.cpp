/*
 * Drives FiringScript through a whole demo firing against a ScriptedBoard. The board looks up its
 * answers in a map by the command code in request byte 0, and answers file reads from the request
 * itself. The first test checks the order of commands the board receives and the last line of the
 * script's output, written to a temporary file. The second swaps the answer to one command and
 * expects the script to end with a runtime_error of the given text.
 */
#include "demo/FiringScript.h"

#include "core_comp/CoreFrame.h"
#include "core_comp/CoreFrameBuilder.h"
#include "core_comp/CoreStates.h"
#include "core_comp/TransferChecksum.h"
#include "tests/demo/ScriptedBoard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <stdexcept>

using namespace OZR_BRX2;
using demotest::ScriptedBoard;
using paneldemo::BoardLink;
using paneldemo::DemoProgram;
using paneldemo::FiringScript;

namespace {

const std::string kFileName = "processdata_20261213_010000_1";
const std::string kFile = "processdata_version=3\nblock;burn_progress\nprg_seconds;temperature\n1;25\n2;26\n";

// A system-information reply: kSysInfoRecordSize zero bytes, then one more zero byte.
ByteVector sysInfoReply()
{
    return CoreFrameBuilder(D_COMU_CMD_GET_SYSINFO, kDirectionReply)
        .bytes(ByteVector(kSysInfoRecordSize, 0))
        .u8(0)
        .frame();
}

// A status push in the given state and phase, with its start-temperature-reached flag and last
// error set.
ByteVector pushWith(std::uint8_t state, std::uint16_t phase, std::uint8_t reached, std::uint8_t error = 0)
{
    CoreStatusRecord status = ScriptedBoard::statusOf(state, phase);
    status.startTemperatureReached = reached;
    status.lastError = error;
    return ScriptedBoard::statusPush(status);
}

// Answers a file read by echoing the chunk number from request byte 4 and the transfer id. Chunk 1
// carries the whole file and its checksum; any other chunk is empty with checksum 0.
ByteVector chunkReply(const ByteVector& request)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(kFile.data());
    return CoreFrameBuilder(D_COMU_CMD_FILE_READ, kDirectionReply)
        .u8(0)
        .u16(request[4])
        .u32(*CoreFrame::u32(request, FileReadRequest::kTransferId))
        .u32(request[4] == 1 ? transferChecksum(data, kFile.size()) : 0)
        .bytes(data, request[4] == 1 ? kFile.size() : 0)
        .frame();
}

// A board that runs a firing of two phases: the answers to each command,
// with the pushes that follow them. The start is followed by a READY push
// that was on its way before it; the board asks for the wait time once and
// shows the question on two pushes.
std::map<std::uint8_t, std::vector<ByteVector>> firingAnswers()
{
    // A listing reply: after the leading zero byte come "." and the process-data file name, each
    // ended by a zero byte.
    CoreFrameBuilder listing(D_COMU_CMD_LIST_DIR, kDirectionReply);
    listing.u8(0).bytes(".", 1).u8(0).bytes(kFileName.data(), kFileName.size()).u8(0);
    // The start's reply is followed by a READY push, then RUN pushes whose reached flag goes from
    // 0 to 1. The wait-time answer begins with a RUN push and ends with phase 1, COOLING and
    // READY.
    return {
        {D_COMU_CMD_GET_SYSINFO, {sysInfoReply()}},
        {D_COMU_CMD_SET_TIME,
         {ScriptedBoard::statusPush(ST_LIFT_RR), CoreFrame::standardReply(D_COMU_CMD_SET_TIME, 0),
          ScriptedBoard::statusPush(ST_READY)}},
        {D_COMU_CMD_INIT_BURN, {CoreFrame::standardReply(D_COMU_CMD_INIT_BURN, 0)}},
        {D_COMU_CMD_START_PROGRAM,
         {CoreFrame::standardReply(D_COMU_CMD_START_PROGRAM, 0), ScriptedBoard::statusPush(ST_READY),
          pushWith(ST_RUN, 0, 0), pushWith(ST_RUN, 0, 1)}},
        {D_COMU_CMD_SET_WAIT_TIME,
         {pushWith(ST_RUN, 0, 1), CoreFrame::standardReply(D_COMU_CMD_SET_WAIT_TIME, 0), pushWith(ST_RUN, 1, 0),
          ScriptedBoard::statusPush(ST_COOLING), ScriptedBoard::statusPush(ST_READY)}},
        {D_COMU_CMD_LIST_DIR, {listing.frame()}},
        {D_COMU_CMD_FILE_OPEN, {CoreFrameBuilder(D_COMU_CMD_FILE_OPEN, kDirectionReply).u8(0).u32(0100644).frame()}},
        {D_COMU_CMD_FILE_CLOSE, {CoreFrame::standardReply(D_COMU_CMD_FILE_CLOSE, 0)}},
    };
}

class FiringScriptTest : public ::testing::Test
{
protected:
    // Output goes to an anonymous temporary file, which the destructor closes.
    FiringScriptTest()
        : mAnswers(firingAnswers())
        , mOut(std::tmpfile())
    {}
    ~FiringScriptTest() override { std::fclose(mOut); }

    // Runs the script against the board; the failure's text, empty when it
    // ran to its end.
    std::string runFiring()
    {
        BoardLink link(0);
        // File reads are answered per request, and every other code is looked up with operator[].
        // A code missing from the map therefore gets an empty list, and the board sends nothing
        // back.
        ScriptedBoard board([this](const ByteVector& request) {
            return request[0] == D_COMU_CMD_FILE_READ ? std::vector<ByteVector>{chunkReply(request)}
                                                      : mAnswers[request[0]];
        });
        EXPECT_TRUE(board.connectTo(link.port()));
        FiringScript::Settings settings;
        settings.program = DemoProgram::SHORT;
        settings.timeout = std::chrono::seconds(20);
        std::string failure;
        try {
            FiringScript(link, settings, mOut).run();
        } catch (const std::runtime_error& error) {
            failure = error.what();
        }
        // Codes are appended and never cleared, so mCodes collects the requests of every run of
        // the fixture.
        for (const ByteVector& request : board.requests())
            mCodes.push_back(request[0]);
        return failure;
    }

    std::string output() const
    {
        // Rewinds so that reading starts at the beginning, whatever position the script's writes
        // left.
        std::rewind(mOut);
        std::string text;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, mOut))
            text += buffer;
        return text;
    }

    std::map<std::uint8_t, std::vector<ByteVector>> mAnswers;
    std::vector<std::uint8_t> mCodes;
    std::FILE* mOut;
};

} // namespace

// Greeting, clock, download, start, one answer to the wait-time question,
// the end at READY after the run (not at the READY push that overtook the
// start), then listing and reading the process-data file.
TEST_F(FiringScriptTest, RunsTheFiringAndReadsTheProcessData)
{
    EXPECT_EQ(runFiring(), "");
    EXPECT_EQ(mCodes,
              (std::vector<std::uint8_t>{D_COMU_CMD_GET_SYSINFO, D_COMU_CMD_SET_TIME, D_COMU_CMD_INIT_BURN,
                                         D_COMU_CMD_START_PROGRAM, D_COMU_CMD_SET_WAIT_TIME, D_COMU_CMD_LIST_DIR,
                                         D_COMU_CMD_FILE_OPEN, D_COMU_CMD_FILE_READ, D_COMU_CMD_FILE_CLOSE}));
    const std::string text = output();
    EXPECT_NE(text.find("Oven type 0"), std::string::npos) << text;
    EXPECT_NE(text.find("#1 HEATING"), std::string::npos) << text;
    // rfind starts before the final newline, so the substring is the whole last line. It reports
    // the file's two data rows and its size in bytes.
    EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), "Process-data file " + kFileName + ": 2 rows (" +
                                                                      std::to_string(kFile.size()) +
                                                                      " bytes, checksums checked)\n");
}

// Each case starts from a fresh map and replaces the answer to one command, so the firing fails
// there with the expected message.
TEST_F(FiringScriptTest, FailuresOfTheBoardEndTheFiring)
{
    const struct
    {
        const char* name;
        std::uint8_t code;
        std::vector<ByteVector> answer;
        const char* failure;
    } cases[] = {
        {"error during the run",
         D_COMU_CMD_START_PROGRAM,
         {CoreFrame::standardReply(D_COMU_CMD_START_PROGRAM, 0), pushWith(ST_RUN, 0, 0), pushWith(ST_ERROR, 0, 0, 133)},
         "the board reports ERROR with last error 133"},
        {"download refused",
         D_COMU_CMD_INIT_BURN,
         {CoreFrame::standardReply(D_COMU_CMD_INIT_BURN, 132)},
         "the board refused the program download (command 7) with result 132"},
        {"short system information",
         D_COMU_CMD_GET_SYSINFO,
         {CoreFrame::standardReply(D_COMU_CMD_GET_SYSINFO, 0)},
         "the system information is 5 bytes long, not 357"},
        {"no process-data file",
         D_COMU_CMD_LIST_DIR,
         {CoreFrameBuilder(D_COMU_CMD_LIST_DIR, kDirectionReply).u8(0).frame()},
         "the board lists no process-data file in /ovendata/processdata"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        mAnswers = firingAnswers();
        mAnswers[testCase.code] = testCase.answer;
        EXPECT_EQ(runFiring(), testCase.failure);
    }
}
