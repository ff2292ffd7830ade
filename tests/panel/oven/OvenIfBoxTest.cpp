// The interface box's start when an oven object gets its number: the oven
// values come from a fake source, the box is a fake on a pseudo-terminal
// behind the real driver.
#include "panel/oven/Oven.h"

#include "panel/DebugHelper.h"
#include "tests/panel/oven/FakeOvenValueSource.h"
#include "tests/panel/oven/IfBoxBench.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using testsupport::FakeIfBox;

namespace {

// Frames of type 10 with the evacuation time 45 for the oven numbers 0 and
// 2 (the frame names the number + 1).
const std::string kEvacuationTime0 = "GO;0E;10;1,0045;360A";
const std::string kEvacuationTime2 = "GO;0E;10;3,0045;56E9";

// The type-10 frames the box received.
std::vector<std::string> evacuationFrames(const FakeIfBox& box)
{
    std::vector<std::string> frames;
    for (const FakeIfBox::Frame& frame : box.frames())
        if (frame.text.compare(5, 4, ";10;") == 0)
            frames.push_back(frame.text);
    return frames;
}

// A fake box with the evacuation time for every oven, detected unless told
// otherwise.
std::unique_ptr<IfBoxBench> makeBench(int evacuationTime, bool detected)
{
    auto bench = std::make_unique<IfBoxBench>();
    FakeIfBoxOvens::Values values;
    values.evacTime = evacuationTime;
    for (int oven = 0; oven < IfBoxCom::mciOvenCount; ++oven)
        bench->ovens.set(oven, values);
    if (detected) {
        EXPECT_EQ(bench->driver().Detect(), 0);
    }
    return bench;
}

struct NumberingCase
{
    const char* name;
    int type;
    int evacuationTime;
    bool detected;
    FakeIfBox::Kind reply;
    QStringList sent;
    std::vector<std::string> frames;
    bool started;
};

} // namespace

// Oven number 2 of each case is given to a fresh object over a fresh box.
TEST(OvenIfBoxTest, NumberingAnOvenStartsTheBoxAndSetsItsMode)
{
    const FakeIfBox::Kind ack = FakeIfBox::Kind::Acknowledge;
    const FakeIfBox::Kind nack = FakeIfBox::Kind::Nack;
    const std::vector<NumberingCase> cases = {
        {"first try taken", 1, 45, true, ack, {"setIfBoxInitialized 1", "setIfBoxMode 2 1"}, {kEvacuationTime2}, true},
        {"three tries refused",
         4,
         45,
         true,
         nack,
         {"setIfBoxInitialized 1", "setIfBoxMode 2 1", "setIfBoxMode 2 0"},
         {kEvacuationTime2, kEvacuationTime2, kEvacuationTime2},
         true},
        {"three tries unanswered",
         2,
         45,
         true,
         FakeIfBox::Kind::Silence,
         {"setIfBoxInitialized 1", "setIfBoxMode 2 1", "setIfBoxMode 2 0"},
         {kEvacuationTime2, kEvacuationTime2, kEvacuationTime2},
         true},
        {"no evacuation time keeps the mode", 1, 0, true, ack, {"setIfBoxInitialized 1"}, {}, true},
        {"negative evacuation time keeps the mode", 5, -1, true, ack, {"setIfBoxInitialized 1"}, {}, true},
        {"no box", 1, 45, false, ack, {"setIfBoxInitialized 0", "setIfBoxMode 2 0"}, {}, false},
        {"sintering oven alone", 3, 45, true, ack, {"setIfBoxMode 2 0"}, {}, false},
        {"quadrell sintering oven alone", 6, 45, true, ack, {"setIfBoxMode 2 0"}, {}, false},
    };
    for (const NumberingCase& test : cases) {
        SCOPED_TRACE(test.name);
        std::unique_ptr<IfBoxBench> bench = makeBench(test.evacuationTime, test.detected);
        bench->box.setDefaultReply({test.reply, std::string()});
        FakeOvenValueSource source;
        source.set("getOvenType", test.type);
        source.set("getOvenEvacTimes", test.evacuationTime);
        Oven oven(nullptr);

        oven.setOvenNumber(2);
        EXPECT_EQ(source.sent(), test.sent);
        EXPECT_EQ(evacuationFrames(bench->box), test.frames);
        EXPECT_EQ(bench->driver().IsPortOpen(), test.started);
        EXPECT_EQ(bench->markerExists(), test.started);
    }
}

// The first oven that is no sintering oven starts the box; later ovens
// find it started, and a sintering oven before it switches its mode off.
TEST(OvenIfBoxTest, TheBoxIsStartedOnceByTheFirstOvenThatIsNoSinteringOven)
{
    std::unique_ptr<IfBoxBench> bench = makeBench(45, true);
    FakeOvenValueSource source;
    source.set("getOvenEvacTimes", 45);
    Oven sintering(nullptr);
    Oven first(nullptr);
    Oven second(nullptr);

    source.set("getOvenType", 3);
    sintering.setOvenNumber(1);
    EXPECT_EQ(source.sent(), QStringList{"setIfBoxMode 1 0"});
    EXPECT_FALSE(bench->driver().IsPortOpen());

    source.clear();
    source.set("getOvenType", 1);
    first.setOvenNumber(0);
    second.setOvenNumber(2);
    EXPECT_EQ(source.sent(), (QStringList{"setIfBoxInitialized 1", "setIfBoxMode 0 1", "setIfBoxMode 2 1"}));
    EXPECT_EQ(evacuationFrames(bench->box), (std::vector<std::string>{kEvacuationTime0, kEvacuationTime2}));

    // The same number again starts nothing.
    source.clear();
    second.setOvenNumber(2);
    EXPECT_TRUE(source.sent().isEmpty());
    EXPECT_EQ(evacuationFrames(bench->box).size(), 2U);
}

// With the debug flag the start and every refused try are logged.
TEST(OvenIfBoxTest, DebugLinesFollowTheTries)
{
    std::unique_ptr<IfBoxBench> bench = makeBench(45, true);
    bench->box.setDefaultReply({FakeIfBox::Kind::Nack, std::string()});
    FakeOvenValueSource source;
    source.set("getOvenType", 1);
    source.set("getOvenEvacTimes", 45);
    Oven oven(nullptr);
    DebugHelper::instance()->setDebuggingActivated(true);
    testsupport::QtMessageCapture messages;

    oven.setOvenNumber(2);
    DebugHelper::instance()->setDebuggingActivated(false);
    EXPECT_TRUE(messages.contains("initIfBox for ovennumber:  2"));
    EXPECT_TRUE(messages.contains(" pExec->Start in checkIfBox is:   true"));
    EXPECT_TRUE(messages.contains("CheckIfBox is true with time:  45"));
    EXPECT_TRUE(messages.contains("pExec != NULL"));
    for (int tries = 1; tries <= 3; ++tries)
        EXPECT_TRUE(messages.contains(QString("RunCommand(N_COMMAND_EVACTIME_SET, oven) is not true:  %1").arg(tries)));
    EXPECT_FALSE(messages.contains("CheckIfBox is false"));
}

// Without a started box the mode is switched off, before the new number is
// announced, and that is logged.
TEST(OvenIfBoxTest, ModeIsSwitchedOffBeforeTheNumberIsAnnounced)
{
    std::unique_ptr<IfBoxBench> bench = makeBench(45, false);
    FakeOvenValueSource source;
    source.set("getOvenType", 1);
    Oven oven(nullptr);
    QStringList sentWhenAnnounced;
    QObject::connect(&oven, &Oven::ovenNumberIsChanged, [&] { sentWhenAnnounced = source.sent(); });
    DebugHelper::instance()->setDebuggingActivated(true);
    testsupport::QtMessageCapture messages;

    oven.setOvenNumber(1);
    DebugHelper::instance()->setDebuggingActivated(false);
    EXPECT_EQ(sentWhenAnnounced, (QStringList{"setIfBoxInitialized 0", "setIfBoxMode 1 0"}));
    EXPECT_EQ(source.sent(), sentWhenAnnounced);
    EXPECT_TRUE(messages.contains(" pExec->Start in checkIfBox is:   false"));
    EXPECT_TRUE(messages.contains("CheckIfBox is false"));
}
