// The facade's watch of the interface box: a fake box on a pseudo-terminal
// and fake oven boards on loopback that record the frames the panel sends.

#include "panel/KxUpdater.h"

#include "panel/KxDataModel.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "tests/panel/LinkBench.h"
#include "tests/panel/oven/IfBoxBench.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <QMetaMethod>

#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreStatusRecord;
using testsupport::FakeIfBox;
using testsupport::FakeOvenBoard;

namespace {

const int kWaitMs = testsupport::hangBoundMs();
const std::uint8_t kIfBoxModeCode = 37;
// Command 37 with the mode byte 0.
const ByteVector kModeOff{0x25, 0x0F, 0x00, 0x05, 0x00};

// Short waits, but a pause between status exchanges long enough for the
// watch to run while the failure count stands at a value.
CoreLinkTiming boxTiming()
{
    CoreLinkTiming timing = IfBoxBench::shortTiming();
    timing.ifBoxLoopPauseMs = 600;
    return timing;
}

struct OvenCase
{
    const char* name;
    int typeCode;
    std::uint8_t error;
    // Whether the watch switches the oven's box mode off.
    bool switchedOff;
};

class KxUpdaterIfBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(KxUpdater::createInstance(CoreLinkConfig{"0"}, LinkBench::shrunkTiming()));
        m_facade = KxUpdater::instance();
        KxDataModel::instance()->setPanelType(PanelType::Standard);
        // One oven the box is told about, so that the status is exchanged.
        FakeIfBoxOvens::Values ready;
        ready.state = 0;
        bench.ovens.set(0, ready);
    }

    void TearDown() override
    {
        KxOvenStatemachine::resetAll();
        KxUpdater::destroyInstance();
    }

    // Connects a board into the slot with the type code and error byte and
    // waits until the facade reads its status.
    bool connect(FakeOvenBoard& board, int slot, const OvenCase& oven)
    {
        board.setConfig(FakeOvenBoard::makeConfig(oven.name, oven.typeCode, slot));
        CoreStatusRecord status{};
        status.lastError = oven.error;
        status.phaseNumber = 7;
        board.setStatus(status);
        if (!board.connect(CoreComManager::instance().boundPort()) ||
            !LinkBench::waitUntil([&] { return m_facade->isOvenConnected(slot); }, kWaitMs) || !board.pushStatus())
            return false;
        return LinkBench::waitUntil([&] { return m_facade->getOvenCurrentPhaseNumber(slot) == 7; }, kWaitMs);
    }

    // The facade's one-second poll, as its timer runs it; the lines of
    // the watch it printed (the link prints its own notes among them).
    std::string poll()
    {
        testsupport::StdStreamCapture out(STDOUT_FILENO);
        QMetaObject::invokeMethod(m_facade, "update", Qt::DirectConnection);
        std::string watched;
        for (const QByteArray& line : out.text().split('\n'))
            if (line.startsWith("Error Count"))
                watched += line.toStdString() + "\n";
        return watched;
    }

    bool waitForErrorCount(int count)
    {
        return LinkBench::waitUntil([&] { return bench.driver().GetErrorCount() == count; }, kWaitMs);
    }

    IfBoxBench bench{boxTiming()};
    KxUpdater* m_facade = nullptr;
};

} // namespace

// The watch is a private slot that follows the poll in the meta-object.
TEST_F(KxUpdaterIfBoxTest, WatchFollowsThePollAmongThePrivateSlots)
{
    const QMetaObject* meta = m_facade->metaObject();
    const int poll = meta->indexOfSlot("update()");
    const int watch = meta->indexOfSlot("pollIfBoxStatus()");
    ASSERT_GE(poll, 0);
    EXPECT_EQ(watch, poll + 1);
    EXPECT_EQ(meta->method(watch).access(), QMetaMethod::Private);
}

// Three failed status exchanges in a row: every poll reports the count and
// switches the box mode off on each connected oven that takes it, until an
// exchange succeeds. Before the line is open the watch does nothing.
TEST_F(KxUpdaterIfBoxTest, ThreeFailedExchangesSwitchTheModeOffOnEveryPoll)
{
    const std::vector<OvenCase> ovens = {
        {"normal", 0, 0, true},
        {"sintering", 2, 0, false},
        {"in error", 0, 17, false},
        {"press", 1, 0, true},
    };
    std::vector<std::unique_ptr<FakeOvenBoard>> boards;
    for (std::size_t slot = 0; slot < ovens.size(); ++slot) {
        boards.push_back(std::make_unique<FakeOvenBoard>("127.0.0." + std::to_string(slot + 2)));
        ASSERT_TRUE(connect(*boards.back(), static_cast<int>(slot), ovens[slot])) << ovens[slot].name;
    }

    EXPECT_EQ(poll(), "");
    for (int failure = 0; failure < 3; ++failure)
        bench.box.script({FakeIfBox::Kind::Nack, std::string()});
    ASSERT_TRUE(bench.start());
    ASSERT_TRUE(waitForErrorCount(3));
    EXPECT_EQ(poll(), "Error Count !! 3\n");
    EXPECT_EQ(poll(), "Error Count !! 3\n");
    for (std::size_t slot = 0; slot < ovens.size(); ++slot) {
        SCOPED_TRACE(ovens[slot].name);
        const std::size_t expected = ovens[slot].switchedOff ? 2 : 0;
        boards[slot]->waitForFrames(kIfBoxModeCode, expected, kWaitMs);
        EXPECT_EQ(boards[slot]->framesWithCode(kIfBoxModeCode), std::vector<ByteVector>(expected, kModeOff));
    }

    ASSERT_TRUE(waitForErrorCount(0));
    EXPECT_EQ(poll(), "");
    for (std::size_t slot = 0; slot < ovens.size(); ++slot) {
        SCOPED_TRACE(ovens[slot].name);
        EXPECT_FALSE(boards[slot]->waitForFrames(kIfBoxModeCode, ovens[slot].switchedOff ? 3 : 1, 100));
    }
}

// Fewer than three failures are reported but leave the ovens' mode alone.
TEST_F(KxUpdaterIfBoxTest, FewerFailuresAreOnlyReported)
{
    FakeOvenBoard board("127.0.0.2");
    ASSERT_TRUE(connect(board, 0, {"normal", 0, 0, false}));
    bench.box.setDefaultReply({FakeIfBox::Kind::Nack, std::string()});
    ASSERT_TRUE(bench.start());
    ASSERT_TRUE(waitForErrorCount(2));
    EXPECT_EQ(poll(), "Error Count !! 2\n");
    EXPECT_FALSE(board.waitForFrames(kIfBoxModeCode, 1, 100));
}
