// A reconnect storm under the oven list for QML: while hundreds of fake
// boards connect, greet and drop, the GUI thread runs the facade's poll as
// the program does, which drives the oven machines, the Oven objects'
// connection watch and the list's rebuilds, and sends commands to the
// ovens and drops some of them. Afterwards the list, the Oven
// objects still alive and the link agree on the connected ovens.
#include "panel/oven/OvenControl.h"

#include "panel/CBrx2Core.h"
#include "panel/CoreComManager.h"
#include "panel/KxUpdater.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "panel/oven/Oven.h"
#include "platform/SystemPaths.h"
#include "tests/panel/LinkBench.h"
#include "tests/panel/ReconnectStorm.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlEngine>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using testsupport::FakeOvenBoard;

namespace {

constexpr int kCycles = 500;
constexpr int kLanes = 3;
constexpr unsigned kSteadySlot = 3;
constexpr int kReconnectEvery = 25;
// A bound that only guards against a hang.
const int kSettleMs = testsupport::hangBoundMs();

// Counts the Oven objects the list hands out until they are destroyed.
class OvenCensus : public QObject
{
public:
    explicit OvenCensus(OvenControl& control)
        : mControl(control)
    {
        connect(&control, &OvenControl::ovenListChanged, this, &OvenCensus::take);
    }

    std::size_t alive() const { return mAlive.size(); }
    int created() const { return miCreated; }

private:
    void take()
    {
        for (Oven* oven : mControl.getOvenList()) {
            if (mAlive.insert(oven).second) {
                ++miCreated;
                connect(oven, &QObject::destroyed, this, [this](QObject* gone) { mAlive.erase(gone); });
            }
        }
    }

    OvenControl& mControl;
    std::set<QObject*> mAlive;
    int miCreated = 0;
};

class OvenControlStormTest : public ::testing::Test
{
protected:
    // The machines' file operations stay in the temporary folder.
    void SetUp() override
    {
        baseThreads = LinkBench::threadCount();
        platform::SystemPaths::setRoot(root.path());
        ASSERT_TRUE(KxUpdater::createInstance(CoreLinkConfig{"0"}, ReconnectStorm::timing()));
        KxOvenStatemachine::initAll();
        control = std::make_unique<OvenControl>(&engine);
        census = std::make_unique<OvenCensus>(*control);
    }

    void TearDown() override
    {
        census.reset();
        control.reset();
        KxOvenStatemachine::resetAll();
        KxUpdater::destroyInstance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::SystemPaths::setRoot(QString());
    }

    // One turn of the GUI thread: the facade's poll, as its timer runs it,
    // then the release of the Oven objects that left the list.
    static void pump()
    {
        QMetaObject::invokeMethod(KxUpdater::instance(), "update", Qt::DirectConnection);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // What the GUI thread asks of the ovens meanwhile: a configuration
    // reload and the clock of every oven on each turn (both locked requests),
    // and now and then a reconnect of one of the storm's slots.
    static void command(int turn)
    {
        KxUpdater* const facade = KxUpdater::instance();
        for (int oven = 0; oven < 4; ++oven)
            facade->loadActualConfig(oven);
        facade->setDateTimeOfAllOvens();
        if (turn % kReconnectEvery == 0)
            facade->reconnectOven(turn / kReconnectEvery % kLanes);
    }

    static bool pumpUntil(const std::function<bool()>& condition, int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            pump();
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // What the link and the list hold, in the order of the expectation.
    std::vector<int> holdings() const
    {
        return {static_cast<int>(CoreComManager::instance().countOvens()),
                static_cast<int>(OZR_BRX2::CBrx2Core::existingCount()),
                LinkBench::threadCount() - baseThreads - 1,
                control->getOvenList().size(),
                static_cast<int>(census->alive()),
                control->findChildren<Oven*>(QString(), Qt::FindDirectChildrenOnly).size()};
    }

    // Slots, connection objects, threads (beside the listener: a receive
    // thread per oven and the board's own), listed and living Oven objects
    // and the list's children all come to these ovens.
    bool settlesAt(int ovens)
    {
        const std::vector<int> expected{ovens, ovens, 2 * ovens, ovens, ovens, ovens};
        const bool settled = pumpUntil([&] { return holdings() == expected; }, kSettleMs);
        EXPECT_EQ(holdings(), expected);
        return settled;
    }

    int baseThreads = 0;
    testsupport::TempDir root;
    QQmlEngine engine;
    std::unique_ptr<OvenControl> control;
    std::unique_ptr<OvenCensus> census;
};

} // namespace

TEST_F(OvenControlStormTest, OvenObjectsFollowTheConnectedOvensThroughAStorm)
{
    // The rebuilds log every empty slot; those lines stay out of the output.
    testsupport::QtMessageCapture messages;
    auto steady = ReconnectStorm::steadyBoard("127.0.0.9", "Steady", kSteadySlot);
    ASSERT_TRUE(steady->connect(CoreComManager::instance().boundPort()));
    ASSERT_TRUE(settlesAt(1));
    Oven* const steadyOven = control->getOvenList().front();
    EXPECT_EQ(steadyOven->getOvenNumber(), static_cast<int>(kSteadySlot));

    testsupport::StdStreamCapture console(1);
    ReconnectStorm storm(CoreComManager::instance().boundPort(), kLanes, static_cast<int>(kSteadySlot));
    std::atomic<bool> stormOver(false);
    std::thread stormThread([&] {
        storm.run(kCycles);
        stormOver = true;
    });
    for (int turn = 1; !stormOver; ++turn) {
        command(turn);
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stormThread.join();
    const std::string lines = console.text().toStdString();
    // The capture also took the messages of failed checks.
    if (HasFailure())
        std::fputs(lines.c_str(), stdout);

    // The list was rebuilt again and again; the old objects are gone.
    EXPECT_GE(census->created(), 50);
    ASSERT_TRUE(settlesAt(1));
    EXPECT_EQ(control->getOvenList().front()->getOvenNumber(), static_cast<int>(kSteadySlot));
    EXPECT_FALSE(steady->closedByPanel());

    std::vector<std::unique_ptr<FakeOvenBoard>> boards;
    for (int lane = 0; lane < kLanes; ++lane) {
        boards.push_back(ReconnectStorm::steadyBoard(ReconnectStorm::laneAddress(lane), "Listed", lane));
        ASSERT_TRUE(boards.back()->connect(CoreComManager::instance().boundPort()));
        // One connection at a time waits for its accept (backlog 0).
        ASSERT_TRUE(LinkBench::waitUntil(
            [&] { return CoreComManager::instance().getCore(static_cast<unsigned>(lane)) != nullptr; }, kSettleMs));
    }
    ASSERT_TRUE(settlesAt(4));
    std::vector<int> numbers;
    for (Oven* oven : control->getOvenList())
        numbers.push_back(oven->getOvenNumber());
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 3}));

    steady.reset();
    boards.clear();
    EXPECT_TRUE(settlesAt(0));
}
