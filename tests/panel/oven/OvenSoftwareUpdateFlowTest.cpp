// The software update of a QML oven object end to end on the panel: the
// update manager's file search, the real facade and link, a fake oven
// board on loopback that takes the file, and the oven's state machine.
#include "panel/oven/Oven.h"

#include "core_comp/CoreProtocol.h"
#include "panel/CoreComManager.h"
#include "panel/KxUpdater.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "panel/oven/KxReadyOvenState.h"
#include "panel/oven/KxShutdownOvenState.h"
#include "panel/oven/KxUpdateOvenState.h"
#include "platform/SystemPaths.h"
#include "tests/panel/LinkBench.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using OZR_BRX2::CoreStatusRecord;
using testsupport::FakeOvenBoard;
using testsupport::TempDir;

namespace {

using Report = std::pair<int, Oven::OvenUpdateStates>;

const int kWaitMs = testsupport::hangBoundMs();
const std::uint8_t kOpen = OZR_BRX2::D_COMU_CMD_FILE_OPEN;
const std::uint8_t kWrite = OZR_BRX2::D_COMU_CMD_FILE_WRITE;

CoreLinkTiming updateTiming()
{
    CoreLinkTiming timing = LinkBench::shrunkTiming();
    timing.sendWaitStepMs = 10;
    timing.transferPauseMs = 250;
    timing.updateStartPauseMs = 50;
    timing.updateExecutePauseMs = 100;
    return timing;
}

QByteArray image()
{
    QByteArray bytes(100000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 31 + i / 251) & 0xFF);
    return bytes;
}

struct FlowCase
{
    const char* what;
    int typeCode;
    bool local;
    QString name;
    const char* boardFolder;
    std::string command;
};

void PrintTo(const FlowCase& c, std::ostream* out)
{
    *out << c.what;
}

class OvenSoftwareUpdateFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SystemPaths::setRoot(mPanelRoot.path());
        ASSERT_TRUE(KxUpdater::createInstance(CoreLinkConfig{"0"}, updateTiming()));
        KxOvenStatemachine::initAll();
        mBoard.setFileRoot(mBoardRoot.path());
    }

    void TearDown() override
    {
        mOven.reset();
        KxOvenStatemachine::resetAll();
        KxUpdater::destroyInstance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::SystemPaths::setRoot(QString());
    }

    // Connects the board as a ready oven of that type code, brings its
    // machine into the ready state and makes the oven object.
    void connectReadyOven(int typeCode)
    {
        mBoard.setConfig(FakeOvenBoard::makeConfig("kiln", typeCode, 0));
        ASSERT_TRUE(mBoard.connect(CoreComManager::instance().boundPort()));
        KxUpdater* facade = KxUpdater::instance();
        ASSERT_TRUE(LinkBench::waitUntil([&] { return facade->getOvenType(0) == typeCode + 1; }, kWaitMs));
        CoreStatusRecord status{};
        status.coreState = Oven::MS_READY;
        status.phaseNumber = 7;
        mBoard.setStatus(status);
        ASSERT_TRUE(mBoard.pushStatus());
        ASSERT_TRUE(LinkBench::waitUntil([&] { return facade->getOvenCurrentPhaseNumber(0) == 7; }, kWaitMs));
        KxOvenStatemachine::pollAll();
        ASSERT_TRUE(inState<KxReadyOvenState>());
        mOven = std::make_unique<Oven>(nullptr);
        mOven->setOvenNumber(0);
        QObject::connect(mOven.get(), &Oven::qmlOvenProgressChanged, mOven.get(),
                         [this](int percent, Oven::OvenUpdateStates state) { mReports.emplace_back(percent, state); });
    }

    void put(const QString& relative)
    {
        ASSERT_TRUE(mPanelRoot.write(relative, image()));
        ASSERT_TRUE(QFile::setPermissions(mPanelRoot.filePath(relative),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    template <class State> bool inState() const
    {
        return dynamic_cast<State*>(KxOvenStatemachine::getInstance(0)->currentState()) != nullptr;
    }

    // One second's refresh signal of the facade, as its timer sends it.
    void tick()
    {
        KxUpdater::instance()->emitStatusHasToBeCollected();
        QCoreApplication::processEvents();
    }

    // Ticks until the oven object reports an end of the update.
    bool tickUntilEnded()
    {
        return LinkBench::waitUntil(
            [&] {
                tick();
                return !mReports.empty() && mReports.back().second != Oven::OUS_TransferRunning;
            },
            kWaitMs);
    }

    TempDir mPanelRoot;
    TempDir mBoardRoot;
    FakeOvenBoard mBoard{"127.0.0.2"};
    std::unique_ptr<Oven> mOven;
    std::vector<Report> mReports;
};

class OvenSoftwareUpdateFlowCaseTest : public OvenSoftwareUpdateFlowTest, public ::testing::WithParamInterface<FlowCase>
{
};

} // namespace

// Without an update file the machine stays where it is, nothing reaches
// the oven and no progress is reported.
TEST_F(OvenSoftwareUpdateFlowTest, WithoutAFileNothingStarts)
{
    connectReadyOven(0);
    put(QStringLiteral("media/sda1/update-mainboard-v1.2.3.bin"));
    EXPECT_EQ(mOven->startOvenUpdate(), Oven::OUS_NoUpFile);
    EXPECT_EQ(mOven->startOvenUpdateLocal(), Oven::OUS_NoUpFile);
    tick();
    tick();
    EXPECT_TRUE(inState<KxReadyOvenState>());
    EXPECT_TRUE(mReports.empty());
    EXPECT_TRUE(mBoard.framesWithCode(kOpen).empty());
}

// The transfer starts, the machine enters the update state, the running
// progress is reported until one success; the oven is told to update by
// the command its type and file call for, its connection is dropped a
// second later and the machine reads it as shut down.
TEST_P(OvenSoftwareUpdateFlowCaseTest, AStartedUpdateEndsWithTheConnectionDropped)
{
    const FlowCase& c = GetParam();
    connectReadyOven(c.typeCode);
    put((c.local ? QStringLiteral("data/downloads/zip/") : QStringLiteral("media/sda1/")) + c.name);

    EXPECT_EQ(c.local ? mOven->startOvenUpdateLocal() : mOven->startOvenUpdate(), Oven::OUS_TransferStarted);
    EXPECT_TRUE(inState<KxUpdateOvenState>());
    ASSERT_TRUE(tickUntilEnded());
    QElapsedTimer sinceSuccess;
    sinceSuccess.start();
    ASSERT_GE(mReports.size(), 2u);
    EXPECT_EQ(mReports.front(), Report(0, Oven::OUS_TransferRunning));
    for (std::size_t i = 0; i + 1 < mReports.size(); ++i)
        EXPECT_EQ(mReports[i].second, Oven::OUS_TransferRunning);
    EXPECT_EQ(mReports.back(), Report(100, Oven::OUS_Success));
    ASSERT_TRUE(mBoard.waitForFrames(OZR_BRX2::D_COMU_CMD_EXECUTE, 1, kWaitMs));
    EXPECT_EQ(mBoard.executeTexts(), std::vector<std::string>{c.command});
    EXPECT_EQ(mBoardRoot.read(QString::fromLatin1(c.boardFolder) + "/" + c.name), image());

    const std::size_t reports = mReports.size();
    EXPECT_TRUE(LinkBench::waitUntil(
        [&] {
            tick();
            return mBoard.closedByPanel();
        },
        kWaitMs));
    EXPECT_GE(sinceSuccess.elapsed(), 900);
    EXPECT_EQ(mReports.size(), reports);
    EXPECT_EQ(mBoard.executeTexts().size(), 1u);
    ASSERT_TRUE(LinkBench::waitUntil([] { return !KxUpdater::instance()->isOvenConnected(0); }, kWaitMs));
    KxOvenStatemachine::pollAll();
    EXPECT_TRUE(inState<KxShutdownOvenState>());
}

INSTANTIATE_TEST_SUITE_P(TypesAndFolders, OvenSoftwareUpdateFlowCaseTest,
                         ::testing::Values(FlowCase{"vacuum-oven file from the stick, type 1", 0, false,
                                                    QStringLiteral("update-123456.vac"), "tmp",
                                                    "/tmp/update-123456.vac"},
                                           FlowCase{"factory image from the downloads, type 5", 4, true,
                                                    QStringLiteral("update-mainboard-v1.2.3-factory-brenvex.bin"),
                                                    "data", "start-mainboard-update.sh"}));

// A write the oven refuses ends the update with one failure report; the
// oven is neither told to update nor dropped.
TEST_F(OvenSoftwareUpdateFlowTest, ARefusedWriteEndsWithTransferFailed)
{
    connectReadyOven(0);
    put(QStringLiteral("media/sda1/update-123456.vac"));
    mBoard.setReply(kWrite, FakeOvenBoard::ReplyPolicy::Standard, 140);
    ASSERT_EQ(mOven->startOvenUpdate(), Oven::OUS_TransferStarted);
    ASSERT_TRUE(tickUntilEnded());
    EXPECT_EQ(mReports.back(), Report(0, Oven::OUS_TransferFailed));
    const std::size_t reports = mReports.size();
    tick();
    tick();
    EXPECT_EQ(mReports.size(), reports);
    EXPECT_TRUE(mBoard.executeTexts().empty());
    EXPECT_TRUE(KxUpdater::instance()->isOvenConnected(0));
    EXPECT_FALSE(mBoard.closedByPanel());
}
