// The program download of one connection against a fake oven board: the
// bytes of command 7 as the board reads them, the console trace, the task
// data, and the record of the board's reply.

#include "panel/CBrx2Core.h"

#include "core_comp/CoreFrame.h"
#include "core_comp/CoreProtocol.h"
#include "panel/oven/OvenBrandAdditionalInfos.h"
#include "tests/panel/LinkBench.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using OZR_BRX2::BurnTaskData;
using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreStatusRecord;
using OZR_BRX2::DownloadReply;
using testsupport::FakeOvenBoard;
using testsupport::StdStreamCapture;

namespace {

using Policy = FakeOvenBoard::ReplyPolicy;

const std::uint8_t kDownload = OZR_BRX2::D_COMU_CMD_INIT_BURN;
const int kOrdinaryOven = 1;
const int kSinteringFurnace = 5;
const std::size_t kTaskLengthOffset = 6;
const std::size_t kRecordSize = 15;

const std::string kHeatVacSection =
    "{execute=1,start_temp=500,stop_temp=900,time=360,lift=100,vacuum=90,section=0,phase=heat_vac}";

// The task-data block of the download: every key and value with its zero
// byte.
std::size_t taskLength(const ByteVector& frame)
{
    return frame.at(kTaskLengthOffset);
}

std::string taskBlock(const ByteVector& frame)
{
    return std::string(frame.begin() + 7, frame.begin() + 7 + static_cast<long>(taskLength(frame)));
}

std::size_t phaseCount(const ByteVector& frame)
{
    return frame.at(7 + taskLength(frame));
}

ByteVector phaseRecord(const ByteVector& frame, std::size_t index)
{
    const std::size_t begin = 8 + taskLength(frame) + index * kRecordSize;
    return ByteVector(frame.begin() + static_cast<long>(begin), frame.begin() + static_cast<long>(begin + kRecordSize));
}

std::uint16_t lengthField(const ByteVector& frame)
{
    return OZR_BRX2::CoreFrame::lengthField(frame).value_or(0);
}

// The block of six keys with empty values, in key order.
std::string emptyTaskBlock()
{
    return std::string("job_comment\0\0job_name\0\0job_number\0\0material_name\0\0program_name\0\0user_name\0\0", 75);
}

} // namespace

class CBrx2CoreDownload : public ::testing::Test
{
protected:
    explicit CBrx2CoreDownload(const CoreLinkTiming& timing = LinkBench::shrunkTiming())
        : mBench(timing)
    {}

    void connect(int ovenType)
    {
        mBoard.setConfig(FakeOvenBoard::makeConfig("Kiln", ovenType, 0));
        mCore = mBench.connect(mBoard, 0);
        ASSERT_TRUE(mCore);
        ASSERT_TRUE(mBoard.waitForFrames(OZR_BRX2::D_COMU_CMD_SET_TIME, 1, testsupport::hangBoundMs()));
        // The clock command's reply has come: a download goes out at once.
        ASSERT_TRUE(LinkBench::waitUntil([&] { return mCore->lockedCode() == -1; }, testsupport::hangBoundMs()));
    }

    // Sends a download and returns it as the board received it.
    ByteVector download(const std::string& sections, const BurnTaskData::Map& taskData = BurnTaskData::Map(),
                        std::uint8_t fastCoolDown = 0, std::uint8_t nightFiring = 0)
    {
        const std::size_t before = mBoard.framesWithCode(kDownload).size();
        mCore->InitBurn(sections, taskData, fastCoolDown, nightFiring);
        if (!mBoard.waitForFrames(kDownload, before + 1, testsupport::hangBoundMs()))
            return ByteVector();
        return mBoard.framesWithCode(kDownload).back();
    }

    ByteVector quietDownload(const std::string& sections, const BurnTaskData::Map& taskData = BurnTaskData::Map())
    {
        StdStreamCapture out(STDOUT_FILENO);
        StdStreamCapture err(STDERR_FILENO);
        return download(sections, taskData);
    }

    LinkBench mBench;
    FakeOvenBoard mBoard;
    CoreComManager::Connection mCore;
};

// An ordinary oven, no job data, both flags 0: the 98-byte frame, and the
// console trace of the download.
TEST_F(CBrx2CoreDownload, OneHeatVacSectionWithoutJobDataGivesThe98ByteFrame)
{
    connect(kOrdinaryOven);
    StdStreamCapture out(STDOUT_FILENO);
    const ByteVector frame = download(kHeatVacSection, BurnTaskData::fromJobData(nullptr));
    const std::string trace = out.text().toStdString();

    ByteVector expected{0x07, 0x0F, 0x00, 0x62, 0x00, 0x00, 0x4B};
    const std::string block = emptyTaskBlock();
    expected.insert(expected.end(), block.begin(), block.end());
    expected.push_back(0x01);
    const ByteVector record{0x00, 0x00, 0x01, 0xF4, 0x00, 0x00, 0x03, 0x84, 0x01, 0x68, 0x5A, 0x64, 0x05, 0x01, 0x00};
    expected.insert(expected.end(), record.begin(), record.end());
    EXPECT_EQ(frame.size(), 98u);
    EXPECT_EQ(frame, expected);

    EXPECT_EQ(trace, "\nInitBurn: '" + kHeatVacSection + "'\n\n" + "CBrx2Core::InitBurn(\"" + kHeatVacSection +
                         "\")\n" +
                         "New phase found:\n"
                         "   start temp.   = 500 \xC2\xB0"
                         "C\n"
                         "   stop temp.    = 900 \xC2\xB0"
                         "C\n"
                         "   duration      = 360 seconds\n"
                         "   vacuum        = 90 %\n"
                         "   lift position = 100 %\n"
                         "   phase type    = 5\n"
                         "   Execute flag    = 1\n"
                         "   Joint         = 0\n"
                         "Program initialized with 1 phases and following task informations:\n"
                         "   'job_comment' = ''\n"
                         "   'job_name' = ''\n"
                         "   'job_number' = ''\n"
                         "   'material_name' = ''\n"
                         "   'program_name' = ''\n"
                         "   'user_name' = ''\n"
                         "night is not activated !!!!!!!!!!!!!!!!!!!!!!!\n");
    ASSERT_EQ(mCore->phases().size(), 1u);
    EXPECT_EQ(mCore->phases().front().getStopCondition(), OZR_BRX2::CProgramPhase::CONDITION_AT_END);
}

// Oven types 2 and 5 are sintering furnaces: "heat_vac" has no code there,
// and turbo before "heat" selects the fast heating.
TEST_F(CBrx2CoreDownload, SinteringFurnaceTypesPhasesByItsOwnColumn)
{
    connect(kSinteringFurnace);
    StdStreamCapture out(STDOUT_FILENO);
    StdStreamCapture err(STDERR_FILENO);
    const ByteVector unknown = download(kHeatVacSection);
    EXPECT_EQ(err.text(), "Unknown phaseType of phase set\n");
    EXPECT_EQ(out.text().count("   Turbo         = 0\n"), 1);
    EXPECT_EQ(phaseRecord(unknown, 0).at(12), 14);

    const ByteVector turbo =
        quietDownload("{time=60,turbo=1,section=2,phase=heat}{time=60,phase=heat,turbo=1}{phase=brand}");
    ASSERT_EQ(phaseCount(turbo), 3u);
    EXPECT_EQ(phaseRecord(turbo, 0).at(12), 101);
    EXPECT_EQ(phaseRecord(turbo, 1).at(12), 100);
    EXPECT_EQ(phaseRecord(turbo, 2).at(12), 108);
}

TEST(CBrx2CoreDownloadOvenTypes, OvenTypesTwoAndFiveAreSinteringFurnaces)
{
    for (const int ovenType : {0, 1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(ovenType);
        LinkBench bench;
        FakeOvenBoard board;
        board.setConfig(FakeOvenBoard::makeConfig("Kiln", ovenType, 0));
        const auto core = bench.connect(board, 0);
        ASSERT_TRUE(core);
        StdStreamCapture out(STDOUT_FILENO);
        StdStreamCapture err(STDERR_FILENO);
        core->InitBurn("{phase=heat}", BurnTaskData::Map(), 0, 0);
        ASSERT_TRUE(board.waitForFrames(kDownload, 1, testsupport::hangBoundMs()));
        const ByteVector frame = board.framesWithCode(kDownload).front();
        EXPECT_EQ(phaseRecord(frame, 0).at(12), ovenType == 2 || ovenType == 5 ? 100 : 6);
    }
}

// Text after the last complete brace pair is ignored; no pair gives no
// record; an empty pair gives a record of defaults.
TEST_F(CBrx2CoreDownload, MalformedSectionTextsGiveTheRecordsOfTheirBracePairs)
{
    connect(kOrdinaryOven);
    struct Case
    {
        const char* text;
        std::size_t records;
    };
    for (const Case& entry :
         {Case{"{time=10,phase=heat}{time=20,phase=brand", 1}, Case{"time=10,phase=heat", 0}, Case{"{}", 1}}) {
        SCOPED_TRACE(entry.text);
        const ByteVector frame = quietDownload(entry.text, BurnTaskData::fromJobData(nullptr));
        EXPECT_EQ(phaseCount(frame), entry.records);
        EXPECT_EQ(lengthField(frame), 83 + 15 * entry.records);
        EXPECT_EQ(frame.size(), 83 + 15 * entry.records);
    }
    const ByteVector empty = quietDownload("{}");
    EXPECT_EQ(phaseRecord(empty, 0), (ByteVector{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 14, 0, 0}));
}

// Durations and the byte fields saturate: nothing wraps into a plausible
// value.
TEST_F(CBrx2CoreDownload, OutOfRangeValuesAreSentSaturated)
{
    connect(kOrdinaryOven);
    const ByteVector frame = quietDownload("{start_temp=-30,time=-30,lift=300,vacuum=-4,compression_joint=258,"
                                           "phase=heat}{time=70000,lift=-1}");
    EXPECT_EQ(phaseRecord(frame, 0),
              (ByteVector{0xFF, 0xFF, 0xFF, 0xE2, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0xFF, 0x06, 0x00, 0xFF}));
    EXPECT_EQ(phaseRecord(frame, 1), (ByteVector{0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x00, 0x0E, 0x00, 0x00}));
}

TEST_F(CBrx2CoreDownload, FlagsTravelBesideTheTaskData)
{
    connect(kOrdinaryOven);
    OvenBrandAdditionalInfos jobData(nullptr);
    jobData.setNightBrand(true);
    jobData.setFastCooldown(true);
    StdStreamCapture out(STDOUT_FILENO);
    const ByteVector frame = download("{phase=heat}", BurnTaskData::fromJobData(&jobData),
                                      BurnTaskData::fastCoolDown(&jobData), BurnTaskData::nightFiring(&jobData));
    EXPECT_NE(out.text().toStdString().find("nigth is activated !!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n"), std::string::npos);
    EXPECT_EQ(frame.at(4), 1);
    EXPECT_EQ(frame.at(5), 1);
    const ByteVector any = quietDownload("{phase=heat}");
    EXPECT_EQ(any.at(4), 0);
    EXPECT_EQ(any.at(5), 0);
}

// Six empty texts of a job data object make T = 75; a zero character inside
// a text is taken out; texts too long for the length byte are shortened,
// the comment first, with one warning.
TEST_F(CBrx2CoreDownload, TaskDataFromTheJobDataFitsItsLengthByte)
{
    connect(kOrdinaryOven);
    OvenBrandAdditionalInfos jobData(nullptr);
    const ByteVector empty = quietDownload("{phase=heat}{phase=brand}", BurnTaskData::fromJobData(&jobData));
    EXPECT_EQ(taskLength(empty), 75u);
    EXPECT_EQ(taskBlock(empty), emptyTaskBlock());
    EXPECT_EQ(lengthField(empty), 83 + 15 * 2);

    jobData.setJobName(QStringLiteral("Cr") + QChar(0) + QStringLiteral("own"));
    const ByteVector cleaned = quietDownload("{phase=heat}", BurnTaskData::fromJobData(&jobData));
    EXPECT_EQ(taskLength(cleaned), 80u);
    EXPECT_NE(taskBlock(cleaned).find(std::string("job_name\0Crown\0", 15)), std::string::npos);

    jobData.setJobComment(QString(300, QChar(0x00FC)));
    jobData.setUserName(QStringLiteral("Anna"));
    StdStreamCapture out(STDOUT_FILENO);
    StdStreamCapture err(STDERR_FILENO);
    const ByteVector shortened = download("{phase=heat}", BurnTaskData::fromJobData(&jobData));
    const std::string warnings = err.text().toStdString();
    EXPECT_EQ(warnings, "CBrx2Core::InitBurn: task data of 684 bytes shortened to 254 bytes\n");
    EXPECT_EQ(taskLength(shortened), 254u);
    EXPECT_EQ(lengthField(shortened), shortened.size());
    EXPECT_EQ(phaseCount(shortened), 1u);
    const std::string block = taskBlock(shortened);
    EXPECT_NE(block.find(std::string("job_name\0Crown\0", 15)), std::string::npos);
    EXPECT_NE(block.find(std::string("user_name\0Anna\0", 15)), std::string::npos);
    const std::string comment = block.substr(12, block.find('\0', 12) - 12);
    // 430 bytes too many: the cut falls inside a character and moves before it.
    EXPECT_EQ(comment.size(), 170u);
    EXPECT_EQ(QString::fromUtf8(comment.data(), static_cast<int>(comment.size())), QString(85, QChar(0x00FC)));
}

// An empty section text sends the connection's test program.
TEST_F(CBrx2CoreDownload, EmptySectionTextSendsTheTestProgram)
{
    connect(kOrdinaryOven);
    const ByteVector frame = quietDownload("");
    EXPECT_EQ(phaseCount(frame), 9u);
    EXPECT_EQ(mCore->phases().size(), 9u);
    EXPECT_EQ(taskLength(frame), 0u);
    EXPECT_EQ(phaseRecord(frame, 8), (ByteVector{0, 0, 1, 0x2C, 0, 0, 1, 0x2C, 0, 10, 0, 50, 9, 0, 0}));
}

// More phases than the count byte holds: nothing is sent, and nothing is
// awaited.
TEST_F(CBrx2CoreDownload, ADownloadBeyondItsCountFieldIsNotSent)
{
    connect(kOrdinaryOven);
    std::string sections;
    for (int i = 0; i < 256; ++i)
        sections += "{phase=heat}";
    StdStreamCapture out(STDOUT_FILENO);
    StdStreamCapture err(STDERR_FILENO);
    mCore->InitBurn(sections, BurnTaskData::Map(), 0, 0);
    const auto before = std::chrono::steady_clock::now();
    const DownloadReply reply = mCore->WaitForDownloadReply();
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_EQ(err.text(), "CBrx2Core::InitBurn: the download does not fit its frame, not sent\n");
    out.text();
    EXPECT_EQ(reply.kind, DownloadReply::Kind::None);
    EXPECT_LT(waited, std::chrono::milliseconds(50));
    EXPECT_EQ(mCore->lockedCode(), -1);
    EXPECT_EQ(mCore->phases().size(), 256u);
    EXPECT_FALSE(mBoard.waitForFrames(kDownload, 1, 200));
}

// The board's answer to command 7 is recorded: a standard reply with its
// result, an echo, or nothing (the wait then runs out and opens the lock).
TEST_F(CBrx2CoreDownload, TheReplyToTheDownloadIsRecorded)
{
    connect(kOrdinaryOven);
    EXPECT_EQ(mCore->WaitForDownloadReply().kind, DownloadReply::Kind::None);
    struct Case
    {
        const char* name;
        Policy policy;
        std::uint8_t result;
        DownloadReply::Kind kind;
        bool accepted;
    };
    const Case cases[] = {
        {"accepted", Policy::Standard, 0, DownloadReply::Kind::Standard, true},
        {"refused", Policy::Standard, 132, DownloadReply::Kind::Standard, false},
        {"late", Policy::Delayed, 0, DownloadReply::Kind::Standard, true},
        {"echoed", Policy::Echo, 0, DownloadReply::Kind::Echo, false},
        {"unanswered", Policy::None, 0, DownloadReply::Kind::None, false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        mBoard.setReply(kDownload, entry.policy, entry.result, 50);
        quietDownload(kHeatVacSection);
        StdStreamCapture out(STDOUT_FILENO);
        const DownloadReply reply = mCore->WaitForDownloadReply();
        const std::string printed = out.text().toStdString();
        EXPECT_EQ(reply.kind, entry.kind);
        EXPECT_EQ(reply.result, entry.result);
        EXPECT_EQ(reply.accepted(), entry.accepted);
        EXPECT_EQ(mCore->lockedCode(), -1);
        EXPECT_EQ(printed.find("no reply to the download") != std::string::npos, entry.policy == Policy::None);
        EXPECT_EQ(mCore->GetDownloadReply().kind, entry.kind);
    }
}

class CBrx2CoreDownloadWaiting : public CBrx2CoreDownload
{
protected:
    // The waiting send forces the lock open only after a hang bound, so
    // that only the reply can end its wait however slow the machine is.
    static CoreLinkTiming slowWait()
    {
        CoreLinkTiming timing = LinkBench::shrunkTiming();
        timing.sendWaitStepMs = 30;
        timing.sendWaitSteps = testsupport::hangBoundMs() / timing.sendWaitStepMs;
        return timing;
    }

    CBrx2CoreDownloadWaiting()
        : CBrx2CoreDownload(slowWait())
    {}
};

// While the download waits for the reply to an earlier locked request, the
// receive thread goes on storing the status pushes, and the reply that ends
// the wait lets the download go out at once.
TEST_F(CBrx2CoreDownloadWaiting, StatusCopyKeepsUpdatingWhileTheDownloadWaits)
{
    connect(kOrdinaryOven);
    mBoard.setReply(OZR_BRX2::D_COMU_CMD_GET_SYSINFO, Policy::None);
    ASSERT_TRUE(mCore->ReadSysConfig());
    ASSERT_EQ(mCore->lockedCode(), OZR_BRX2::D_COMU_CMD_GET_SYSINFO);

    StdStreamCapture out(STDOUT_FILENO);
    std::thread gui([&] { mCore->InitBurn(kHeatVacSection, BurnTaskData::Map(), 0, 0); });
    // The phase list is filled before the send begins to wait.
    const bool parsed = LinkBench::waitUntil([&] { return mCore->phases().size() == 1; }, testsupport::hangBoundMs());
    CoreStatusRecord status{};
    status.muffleTemperature = 8513;
    mBoard.setStatus(status);
    const auto pushedAt = std::chrono::steady_clock::now();
    const bool pushed = mBoard.pushStatus();
    const bool updated =
        LinkBench::waitUntil([&] { return mCore->GetTemperature() == 8513; }, testsupport::hangBoundMs());
    // The push's way to the status copy: how slow the link is just now.
    const auto pushWay = std::chrono::steady_clock::now() - pushedAt;
    const bool stillWaiting = mCore->lockedCode() == OZR_BRX2::D_COMU_CMD_GET_SYSINFO;
    const bool downloadHeld = mBoard.framesWithCode(kDownload).empty();

    const auto answered = std::chrono::steady_clock::now();
    const bool replied = mBoard.sendRaw(FakeOvenBoard::configFrame(mBoard.config()));
    const bool sent = mBoard.waitForFrames(kDownload, 1, testsupport::hangBoundMs());
    gui.join();
    out.text();

    EXPECT_TRUE(parsed);
    EXPECT_TRUE(pushed);
    EXPECT_TRUE(updated);
    EXPECT_TRUE(stillWaiting);
    EXPECT_TRUE(downloadHeld);
    EXPECT_TRUE(replied);
    ASSERT_TRUE(sent);
    // The reply let the download go at once: within a second and the time
    // of a few ways over the link as slow as the push's.
    for (const FakeOvenBoard::ReceivedFrame& frame : mBoard.received()) {
        if (frame.bytes.at(0) == kDownload) {
            EXPECT_LT(frame.at - answered, std::chrono::milliseconds(1000) + 20 * pushWay);
        }
    }
    EXPECT_TRUE(mCore->WaitForDownloadReply().accepted());
}
