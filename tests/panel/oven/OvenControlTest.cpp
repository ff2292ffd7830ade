// The oven list for QML over the real facade and link, with fake oven
// boards on loopback and a real QML engine.
#include "panel/oven/OvenControl.h"

#include "panel/CoreComManager.h"
#include "panel/KxUpdater.h"
#include "panel/oven/Oven.h"
#include "platform/SystemPaths.h"
#include "tests/panel/LinkBench.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

using OZR_BRX2::CoreStatusRecord;
using testsupport::FakeOvenBoard;

namespace {

const int kWaitMs = testsupport::hangBoundMs();

class OvenControlTest : public ::testing::Test
{
protected:
    // The look for the interface box stays in the temporary folder.
    void SetUp() override
    {
        platform::SystemPaths::setRoot(root.path());
        ASSERT_TRUE(KxUpdater::createInstance(CoreLinkConfig{"0"}, LinkBench::shrunkTiming()));
        control = std::make_unique<OvenControl>(&engine);
    }

    void TearDown() override
    {
        control.reset();
        KxUpdater::destroyInstance();
        platform::SystemPaths::setRoot(QString());
    }

    // Connects a board with the position and waits until its slot holds it.
    bool connect(FakeOvenBoard& board, int position)
    {
        board.setConfig(FakeOvenBoard::makeConfig("oven " + std::to_string(position), 1, position));
        if (!board.connect(CoreComManager::instance().boundPort()))
            return false;
        return LinkBench::waitUntil([&] { return KxUpdater::instance()->isOvenConnected(position); }, kWaitMs);
    }

    static std::vector<int> numbersOf(const QList<Oven*>& ovens)
    {
        std::vector<int> numbers;
        for (Oven* oven : ovens)
            numbers.push_back(oven->getOvenNumber());
        return numbers;
    }

    testsupport::TempDir root;
    QQmlEngine engine;
    std::unique_ptr<OvenControl> control;
};

} // namespace

TEST_F(OvenControlTest, RegistersItselfAsTheOvenInterface)
{
    EXPECT_EQ(engine.rootContext()->contextProperty("ovenInterface").value<QObject*>(), control.get());
    EXPECT_TRUE(control->getOvenList().isEmpty());
    EXPECT_TRUE(control->restoreProgram(2).isEmpty());
}

// Ovens in slots 0 and 2 give two objects with those numbers; the empty
// slots are logged; a rebuild with an unchanged count keeps the objects.
TEST_F(OvenControlTest, ListsTheConnectedOvensInSlotOrder)
{
    FakeOvenBoard first("127.0.0.2");
    FakeOvenBoard second("127.0.0.3");
    ASSERT_TRUE(connect(first, 2));
    ASSERT_TRUE(connect(second, 0));
    testsupport::QtMessageCapture messages;
    int announced = 0;
    QObject::connect(control.get(), &OvenControl::ovenListChanged, [&] { ++announced; });

    control->updateOvenList();
    const QList<Oven*> ovens = control->getOvenList();
    EXPECT_EQ(numbersOf(ovens), (std::vector<int>{0, 2}));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(messages.count("Core with Number"), 2);
    EXPECT_TRUE(messages.contains("1  is NULL!"));
    EXPECT_TRUE(messages.contains("3  is NULL!"));

    control->updateOvenList();
    EXPECT_EQ(control->getOvenList(), ovens);
    EXPECT_EQ(announced, 1);
}

// QML sees the list and the oven's values through the list property.
TEST_F(OvenControlTest, QmlSeesTheOvenComeAndGo)
{
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\n"
                      "import OvenEnums 1.0\n"
                      "QtObject {\n"
                      "    property int count: ovenInterface.installedOvenList.length\n"
                      "    property bool ready: count > 0\n"
                      "        && ovenInterface.installedOvenList[0].ovenMainState === OvenEnums.MS_READY\n"
                      "    property int temperature: count > 0 ? ovenInterface.installedOvenList[0].ovenCurrentRealTemp : -1\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> view(component.create());
    ASSERT_TRUE(view) << component.errorString().toStdString();
    EXPECT_EQ(view->property("count").toInt(), 0);

    auto board = std::make_unique<FakeOvenBoard>("127.0.0.2");
    CoreStatusRecord status{};
    status.coreState = 0; // READY
    status.muffleTemperature = 8513;
    board->setStatus(status);
    ASSERT_TRUE(connect(*board, 1));
    ASSERT_TRUE(board->pushStatus());
    ASSERT_TRUE(LinkBench::waitUntil([&] { return KxUpdater::instance()->getOvenCurrentRealTemp(1) == 851; }, kWaitMs));
    control->updateOvenList();
    EXPECT_EQ(view->property("count").toInt(), 1);
    EXPECT_TRUE(view->property("ready").toBool());
    EXPECT_EQ(view->property("temperature").toInt(), 851);

    board.reset();
    ASSERT_TRUE(LinkBench::waitUntil([&] { return !KxUpdater::instance()->isOvenConnected(1); }, kWaitMs));
    control->updateOvenList();
    EXPECT_EQ(view->property("count").toInt(), 0);
}

// An oven that arrives while another leaves keeps the count, so the list
// keeps its objects and the gone oven's object spends its connection watch.
// When the newcomer leaves too, no listed object watches it: the poll still
// brings the list down to the ovens that are connected.
TEST_F(OvenControlTest, PollRebuildsTheListWhenAnOvenLeavesUnannounced)
{
    auto first = std::make_unique<FakeOvenBoard>("127.0.0.2");
    ASSERT_TRUE(connect(*first, 0));
    control->updateOvenList();
    ASSERT_EQ(numbersOf(control->getOvenList()), std::vector<int>{0});
    const QPointer<Oven> kept = control->getOvenList().front();
    int announced = 0;
    QObject::connect(control.get(), &OvenControl::ovenListChanged, [&] { ++announced; });

    first.reset();
    ASSERT_TRUE(LinkBench::waitUntil([&] { return !KxUpdater::instance()->isOvenConnected(0); }, kWaitMs));
    auto second = std::make_unique<FakeOvenBoard>("127.0.0.3");
    ASSERT_TRUE(connect(*second, 1));
    KxUpdater::instance()->emitStatusHasToBeCollected();
    EXPECT_EQ(control->getOvenList(), QList<Oven*>{kept.data()});
    EXPECT_EQ(announced, 0);

    second.reset();
    ASSERT_TRUE(LinkBench::waitUntil([&] { return !KxUpdater::instance()->isOvenConnected(1); }, kWaitMs));
    KxUpdater::instance()->emitStatusHasToBeCollected();
    EXPECT_TRUE(control->getOvenList().isEmpty());
    EXPECT_EQ(announced, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kept.isNull());
}
