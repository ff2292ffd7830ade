// The oven list for QML against real ovenboard-sim programs: a headless QML
// engine with the oven list at "ovenInterface", the facade and the
// machines started as the program starts them, and a small view that
// refreshes the ovens on the list's once-a-second request as the main
// views do.
#include "panel/oven/OvenControl.h"

#include "panel/CoreComManager.h"
#include "panel/KxUpdater.h"
#include "panel/oven/Oven.h"
#include "tests/panel/PanelSimBench.h"
#include "tests/panel/oven/QStringPrinter.h"
#include "tests/support/FakeOvenBoard.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QVariant>

#include <memory>

using testsupport::BoardSim;
using testsupport::FakeOvenBoard;

namespace {

// The bench's wait bound, used by every processUntil below as the most it may wait before the
// condition counts as failed.
const int kWaitMs = PanelSimBench::mciWaitMs;
// The class name stateClassOf must report for a sim's machine to count as ready; it is compared as
// a string.
const char* const kReadyState = "KxReadyOvenState";

// The QML view. Its count, allReady and numbers bindings are evaluated again whenever
// installedOvenList changes. allReady is false on an empty list, because of the final length
// check. The Connections block calls ovenStatusUpdate on every listed oven each time ovenInterface
// emits updateStatusOfCurrentOven.
const char* const kView = R"(
import QtQuick 2.15
import OvenEnums 1.0

Item {
    readonly property int count: ovenInterface.installedOvenList.length
    readonly property bool allReady: {
        var list = ovenInterface.installedOvenList
        for (var i = 0; i < list.length; ++i)
            if (list[i].ovenMainState !== OvenEnums.MS_READY)
                return false
        return list.length > 0
    }
    readonly property string numbers: {
        var list = ovenInterface.installedOvenList
        var numbers = []
        for (var i = 0; i < list.length; ++i)
            numbers.push(list[i].ovenNumber)
        return numbers.join(",")
    }

    function types() {
        var list = ovenInterface.installedOvenList
        var types = []
        for (var i = 0; i < list.length; ++i)
            types.push(list[i].ovenType)
        return types.join(",")
    }
    function refresh(index) {
        return ovenInterface.installedOvenList[index].loadActualConfig()
    }
    function configOf(index) {
        var oven = ovenInterface.installedOvenList[index]
        return [oven.ovenNumber, oven.ovenName, oven.ovenSerialNumber, oven.ovenType, oven.ovenOpMinutes,
                oven.ovenBurningMinutes, oven.ovenBurningMinutesMuffel, oven.ovenBurningMinutesClean,
                oven.ovenNumberOfPrograms].join("|")
    }

    Connections {
        target: ovenInterface
        function onUpdateStatusOfCurrentOven() {
            var list = ovenInterface.installedOvenList
            for (var i = 0; i < list.length; ++i)
                list[i].ovenStatusUpdate()
        }
    }
}
)";

// Calls a QML function on the view by name and returns its result as a string. A QML function
// returns a QVariant, so a bool true comes back as "true". The argument is passed only when it is
// valid, which lets functions without parameters be called too. If the invocation fails, the
// result stays invalid and becomes an empty string.
QString call(QObject* view, const char* function, const QVariant& argument = QVariant())
{
    QVariant result;
    if (argument.isValid())
        QMetaObject::invokeMethod(view, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, argument));
    else
        QMetaObject::invokeMethod(view, function, Q_RETURN_ARG(QVariant, result));
    return result.toString();
}

class OvenControlContractTest : public ::testing::Test
{
protected:
    // The control is created before the component, so ovenInterface already exists in the engine's
    // root context when the view's bindings are first evaluated.
    void SetUp() override
    {
        mControl = std::make_unique<OvenControl>(&mEngine);
        QQmlComponent component(&mEngine);
        component.setData(kView, QUrl());
        mView.reset(component.create());
        // On a QML error the component stays null, and its error text becomes the failure message.
        ASSERT_TRUE(mView) << component.errorString().toStdString();
    }

    // The view is destroyed first, while the control its bindings read from is still alive.
    void TearDown() override
    {
        mView.reset();
        mControl.reset();
    }

    int count() const { return mView->property("count").toInt(); }
    bool allReady() const { return mView->property("allReady").toBool(); }
    QString numbers() const { return mView->property("numbers").toString(); }

    // Members are built in declaration order. mBench must come before mFacade, which binds to the
    // bench's facade. mEngine must come before mControl, which registers itself in that engine.
    PanelSimBench mBench;
    KxUpdater& mFacade = mBench.facade();
    QQmlEngine mEngine;
    std::unique_ptr<OvenControl> mControl;
    std::unique_ptr<QObject> mView;
};

} // namespace

// Four boards on one loopback address with positions 0-3 are listed at once
// by the facade, with their own types, and by QML, each oven ready with its
// number. A fifth board is refused and closed; the four keep their slots,
// their oven objects and their state.
TEST_F(OvenControlContractTest, FourSimsAreListedAtOnceAndAFifthBoardIsRefused)
{
    // typeCode is the raw code handed to the sim, and type is the Oven value the panel must
    // report. Two entries share the press type while using different scenarios.
    struct OvenCase
    {
        const char* scenario;
        int typeCode;
        int type;
    };
    const OvenCase ovens[] = {{"default", 0, Oven::OT_NormalOven},
                              {"press", 1, Oven::OT_PressOven},
                              {"default", 1, Oven::OT_PressOven},
                              {"sintering", 5, Oven::OT_QuadrellPlorinax}};
    for (int position = 0; position < 4; ++position) {
        BoardSim::Setup setup = PanelSimBench::setupAt(position);
        setup.scenario = ovens[position].scenario;
        setup.ovenType = ovens[position].typeCode;
        ASSERT_TRUE(mBench.startSim(setup));
    }
    const auto machinesReady = [] {
        for (int oven = 0; oven < 4; ++oven)
            if (PanelSimBench::stateClassOf(oven) != kReadyState)
                return false;
        return true;
    };
    // Waits for QML to list four ready ovens and for all four machines to reach kReadyState. On a
    // timeout it prints the listed count and the sims' console tails.
    ASSERT_TRUE(PanelSimBench::processUntil([&] { return count() == 4 && allReady() && machinesReady(); }, kWaitMs))
        << count() << " listed\n"
        << mBench.consoleTails();
    EXPECT_EQ(numbers(), QStringLiteral("0,1,2,3"));
    EXPECT_EQ(
        call(mView.get(), "types"),
        QStringLiteral("%1,%2,%3,%4").arg(ovens[0].type).arg(ovens[1].type).arg(ovens[2].type).arg(ovens[3].type));
    for (int oven = 0; oven < 4; ++oven) {
        SCOPED_TRACE(oven);
        EXPECT_TRUE(mFacade.isOvenConnected(oven));
        EXPECT_EQ(mFacade.getOvenType(oven), ovens[oven].type);
        EXPECT_EQ(mFacade.getOvenName(oven), QStringLiteral("Oven %1").arg(oven));
    }
    // Snapshots of the listed Oven pointers and the per-slot connections, compared after the
    // refusal to show that nothing was rebuilt or replaced.
    const QList<Oven*> listed = mControl->getOvenList();
    std::vector<CoreComManager::Connection> cores;
    for (unsigned slot = 0; slot < 4; ++slot)
        cores.push_back(CoreComManager::instance().getCore(slot));

    // The fifth board uses another loopback address. With all four slots full, the panel is
    // expected to close its connection.
    FakeOvenBoard fifth("127.0.0.6");
    fifth.setConfig(FakeOvenBoard::makeConfig("Fifth", 0, 3));
    ASSERT_TRUE(fifth.connect(mBench.port()));
    EXPECT_TRUE(fifth.waitForClose(kWaitMs));
    EXPECT_TRUE(fifth.closedByPanel());

    // Two more polls after the refusal.
    int polls = 0;
    // receiver is the connection's context object. It is destroyed before polls at the end of the
    // test, which drops the lambda before the counter it captures goes away.
    QObject receiver;
    QObject::connect(&mFacade, &KxUpdater::statusHasToBeCollected, &receiver, [&] { ++polls; });
    // The result is not checked, so the expectations below run even if fewer than two polls
    // arrive.
    PanelSimBench::processUntil([&] { return polls >= 2; }, kWaitMs);
    EXPECT_EQ(count(), 4);
    EXPECT_TRUE(allReady());
    EXPECT_TRUE(machinesReady());
    EXPECT_EQ(numbers(), QStringLiteral("0,1,2,3"));
    EXPECT_EQ(mControl->getOvenList(), listed);
    EXPECT_EQ(CoreComManager::instance().countOvens(), 4u);
    for (int oven = 0; oven < 4; ++oven) {
        SCOPED_TRACE(oven);
        EXPECT_EQ(CoreComManager::instance().getCore(static_cast<unsigned>(oven)), cores[oven]);
        EXPECT_TRUE(mFacade.isOvenConnected(oven));
        EXPECT_EQ(mFacade.getOvenName(oven), QStringLiteral("Oven %1").arg(oven));
    }
}

// QML's oven object gives the sim's record (number, name, serial number,
// type, counters as its files hold them), and its loadActualConfig asks the
// board for the record again, so that a change on the board shows.
TEST_F(OvenControlContractTest, QmlLoadActualConfigGivesTheSimsValues)
{
    // Only one sim runs, so it sits at index 0 of the list while its oven number is 3.
    BoardSim::Setup setup = PanelSimBench::setupAt(3);
    setup.scenario = "sintering";
    setup.ovenType = 5;
    setup.name = "Sinter <North>";
    setup.counters.operatingMinutes = 3010;
    setup.counters.burningMinutesDevice = 1200;
    setup.counters.burningMinutesMuffle = 600;
    setup.counters.burningMinutesClean = 2400;
    setup.counters.programs = 19;
    ASSERT_TRUE(mBench.startSim(setup));
    ASSERT_TRUE(PanelSimBench::processUntil([&] { return count() == 1 && allReady(); }, kWaitMs))
        << mBench.consoleTails();
    // The expected counter fields are not the raw values set above. The string ends in "|" so that
    // the program count can be appended.
    const QString before =
        QStringLiteral("3|Sinter <North>|KX-2301-0063|%1|50|20|10|260|").arg(Oven::OT_QuadrellPlorinax);
    EXPECT_EQ(call(mView.get(), "configOf", 0), before + QStringLiteral("19"));

    // The program counter is reset on the board only. After 300 ms the view still shows 19,
    // because nothing reloads the record on its own.
    ASSERT_TRUE(PanelSimBench::resetProgramCounter(3)) << mBench.consoleTails();
    PanelSimBench::processFor(300);
    EXPECT_EQ(call(mView.get(), "configOf", 0), before + QStringLiteral("19"));

    // refresh must report the request as accepted. The new program count of 0 then arrives
    // asynchronously, so the check waits for it.
    EXPECT_EQ(call(mView.get(), "refresh", 0), QStringLiteral("true"));
    EXPECT_TRUE(PanelSimBench::processUntil(
        [&] { return call(mView.get(), "configOf", 0) == before + QStringLiteral("0"); }, kWaitMs))
        << call(mView.get(), "configOf", 0).toStdString();
}
