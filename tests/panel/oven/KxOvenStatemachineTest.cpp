/*
 * Tests of the per-oven state machines, reached through getInstance for indexes 0 to 3. The
 * machines are process-wide singletons: initAll gives each a shutdown state once, and pollAll lets
 * each current state read its oven's core state from the fake source and switch. Events are
 * delivered with QCoreApplication::sendEvent, and its return value shows whether the current state
 * handled them. Besides the state class, the tests check the "entering"/"exiting" debug lines, the
 * types published to the model, the connection signals and the deletion of stored-program files.
 * The fixture's TearDown puts the shared singletons back between tests.
 */
#include "panel/oven/KxOvenStatemachine.h"

#include "panel/DebugHelper.h"
#include "panel/oven/KxAbstractOvenState.h"
#include "panel/oven/KxErrorManager.h"
#include "panel/oven/KxOvenEvent.h"
#include "panel/oven/KxStoredProgramFile.h"
#include "platform/SystemPaths.h"
#include "tests/panel/oven/FakeOvenStateSource.h"
#include "tests/panel/oven/QStringPrinter.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

namespace {

using paneltest::FakeOvenStateSource;

// Holds only the fake source; everything else the tests touch is global, which is why TearDown has
// to undo it.
class KxOvenStatemachineTest : public ::testing::Test
{
protected:
    // Order matters here: resetAll deletes the states the machines hold, the error registry is
    // emptied so a GoError in one test cannot affect the next, and any pending deferred deletions
    // run before the next test starts.
    void TearDown() override
    {
        DebugHelper::instance()->setDebuggingActivated(false);
        platform::SystemPaths::setRoot(QString());
        // Deletes the states the machines left.
        KxOvenStatemachine::resetAll();
        KxErrorManager::instance()->clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Returns an empty string while a machine has no current state, which is the case before the
    // first initAll.
    static QString currentClass(int oven)
    {
        const KxAbstractOvenState* state = KxOvenStatemachine::getInstance(oven)->currentState();
        return state ? QLatin1String(state->metaObject()->className()) : QString();
    }

    FakeOvenStateSource m_source;
};

// Index 4 and index -1 both give null, so callers must check the pointer before using it.
TEST_F(KxOvenStatemachineTest, InstancesExistOnlyForTheFourOvenIndexes)
{
    for (int index = 0; index < 4; ++index) {
        ASSERT_NE(KxOvenStatemachine::getInstance(index), nullptr);
        EXPECT_EQ(KxOvenStatemachine::getInstance(index), KxOvenStatemachine::getInstance(index));
        EXPECT_EQ(KxOvenStatemachine::getInstance(index)->getOvenIndex(), index);
    }
    EXPECT_EQ(KxOvenStatemachine::getInstance(4), nullptr);
    EXPECT_EQ(KxOvenStatemachine::getInstance(-1), nullptr);
}

TEST_F(KxOvenStatemachineTest, MachinesStartInTheShutdownStateOnce)
{
    // Before initAll there is no state to handle an event, so sendEvent reports the GoError as not
    // handled.
    EXPECT_EQ(currentClass(0), QString());
    KxOvenEvent event(KxOvenEvent::GoError);
    EXPECT_FALSE(QCoreApplication::sendEvent(KxOvenStatemachine::getInstance(0), &event));

    KxOvenStatemachine::initAll();
    const KxAbstractOvenState* first = KxOvenStatemachine::getInstance(2)->currentState();
    // A second initAll keeps the same state object, so calling it again cannot reset a running
    // machine.
    KxOvenStatemachine::initAll();
    EXPECT_EQ(KxOvenStatemachine::getInstance(2)->currentState(), first);
    for (int oven = 0; oven < 4; ++oven)
        EXPECT_EQ(currentClass(oven), "KxShutdownOvenState");

    // No oven connected: every machine stays.
    KxOvenStatemachine::pollAll();
    for (int oven = 0; oven < 4; ++oven)
        EXPECT_EQ(currentClass(oven), "KxShutdownOvenState");
}

// Ready is entered silently without the flag. Leaving shutdown publishes oven 0's type once, and
// one connection signal is counted.
TEST_F(KxOvenStatemachineTest, ConnectingOvenWritesTheEnterLinesOnlyWithTheDebugFlag)
{
    KxOvenStatemachine::initAll();
    testsupport::QtMessageCapture capture;

    m_source.mainState[0] = 0;
    KxOvenStatemachine::pollAll();
    EXPECT_EQ(currentClass(0), "KxReadyOvenState");
    EXPECT_TRUE(capture.messages().isEmpty()) << capture.messages().join('|').toStdString();
    EXPECT_EQ(m_source.publishedTypes, QVector<int>{0});
    EXPECT_EQ(m_source.connectedSignals, 1);

    m_source.mainState[0] = 5;
    KxOvenStatemachine::pollAll();
    EXPECT_EQ(currentClass(0), "KxShutdownOvenState");

    DebugHelper::instance()->setDebuggingActivated(true);
    capture.clear();
    m_source.mainState[0] = 0;
    KxOvenStatemachine::pollAll();
    // Each entry writes two lines, first for the concrete class and then for KxAbstractOvenState.
    // Publishing the type again gives {0, 0}.
    EXPECT_EQ(capture.messages(), (QStringList{"entering KxReadyOvenState", "entering KxAbstractOvenState"}));
    EXPECT_EQ(m_source.publishedTypes, (QVector<int>{0, 0}));
}

// Walks oven 3 through a board start-up: 9 gives Init, READY keeps Init, 10 gives LiftRR and
// repeats without a switch, then Ready, Error and Ready again. That makes five switches, and each
// one writes two lines.
TEST_F(KxOvenStatemachineTest, FollowsTheBoardThroughItsStartUp)
{
    KxOvenStatemachine::initAll();
    DebugHelper::instance()->setDebuggingActivated(true);
    testsupport::QtMessageCapture capture;
    const struct
    {
        int coreState;
        const char* state;
    } steps[] = {{9, "KxInitOvenState"},  {0, "KxInitOvenState"},  {10, "KxLiftRROvenState"}, {10, "KxLiftRROvenState"},
                 {0, "KxReadyOvenState"}, {2, "KxErrorOvenState"}, {0, "KxReadyOvenState"}};
    for (const auto& step : steps) {
        m_source.mainState[3] = step.coreState;
        KxOvenStatemachine::pollAll();
        EXPECT_EQ(currentClass(3), step.state) << step.coreState;
    }
    EXPECT_EQ(capture.messages(),
              (QStringList{"entering KxInitOvenState", "entering KxAbstractOvenState", "entering KxLiftRROvenState",
                           "entering KxAbstractOvenState", "entering KxReadyOvenState", "entering KxAbstractOvenState",
                           "entering KxErrorOvenState", "entering KxAbstractOvenState", "entering KxReadyOvenState",
                           "entering KxAbstractOvenState"}));
    // Leaving the shutdown state and leaving the error state publish the type.
    EXPECT_EQ(m_source.publishedTypes, (QVector<int>{3, 3}));
    // Five switches and five connection signals.
    EXPECT_EQ(m_source.connectedSignals, 5);
}

// Oven 1 is brought to Ready first, since StartUpdate is sent from that state.
TEST_F(KxOvenStatemachineTest, EventsSwitchAndReportWhetherTheyWereHandled)
{
    KxOvenStatemachine::initAll();
    KxOvenStatemachine* machine = KxOvenStatemachine::getInstance(1);
    m_source.mainState[1] = 0;
    KxOvenStatemachine::pollAll();

    KxOvenEvent update(KxOvenEvent::StartUpdate);
    EXPECT_TRUE(QCoreApplication::sendEvent(machine, &update));
    EXPECT_EQ(currentClass(1), "KxUpdateOvenState");
    KxOvenEvent again(KxOvenEvent::StartUpdate);
    // A second StartUpdate is not handled by the update state, and the state stays the same.
    EXPECT_FALSE(QCoreApplication::sendEvent(machine, &again));
    EXPECT_EQ(currentClass(1), "KxUpdateOvenState");
    KxOvenEvent unknown(6099);
    EXPECT_FALSE(QCoreApplication::sendEvent(machine, &unknown));

    // GoError and GoShutdown are handled from the update state and the error state, and each one
    // switches at once.
    KxOvenEvent error(KxOvenEvent::GoError);
    EXPECT_TRUE(QCoreApplication::sendEvent(machine, &error));
    EXPECT_EQ(currentClass(1), "KxErrorOvenState");
    KxOvenEvent shutdown(KxOvenEvent::GoShutdown);
    EXPECT_TRUE(QCoreApplication::sendEvent(machine, &shutdown));
    EXPECT_EQ(currentClass(1), "KxShutdownOvenState");
}

// Core state 1 takes oven 2 out of shutdown, and StartUpdate then moves it to the update state;
// that makes two connection signals so far.
TEST_F(KxOvenStatemachineTest, LeavingTheUpdateStateAnnouncesTheConnectionAgain)
{
    KxOvenStatemachine::initAll();
    m_source.mainState[2] = 1;
    KxOvenStatemachine::pollAll();
    KxOvenEvent update(KxOvenEvent::StartUpdate);
    QCoreApplication::sendEvent(KxOvenStatemachine::getInstance(2), &update);
    ASSERT_EQ(currentClass(2), "KxUpdateOvenState");
    EXPECT_EQ(m_source.connectedSignals, 2);

    DebugHelper::instance()->setDebuggingActivated(true);
    testsupport::QtMessageCapture capture;
    m_source.mainState[2] = 5;
    KxOvenStatemachine::pollAll();
    EXPECT_EQ(currentClass(2), "KxShutdownOvenState");
    EXPECT_EQ(m_source.connectedSignals, 3);
    // The update state writes an "exiting" line, which none of the other switches in these tests
    // do. It is followed by the two entering lines of the shutdown state.
    EXPECT_EQ(capture.messages(), (QStringList{"exiting KxUpdateOvenState", "entering KxShutdownOvenState",
                                               "entering KxAbstractOvenState"}));
}

// Ovens 0 and 2 reach Ready, while oven 1 is never polled out of shutdown. So only storedProgram00
// goes, and storedProgram01 stays.
TEST_F(KxOvenStatemachineTest, EnteringTheReadyStateDeletesOnlyItsOvensStoredProgram)
{
    testsupport::TempDir root;
    platform::SystemPaths::setRoot(root.path());
    ASSERT_TRUE(root.write("ovendata/log/storedProgram00.json", "{}"));
    ASSERT_TRUE(root.write("ovendata/log/storedProgram01.json", "{}"));
    KxOvenStatemachine::initAll();

    m_source.mainState[0] = 0;
    m_source.mainState[2] = 0;
    KxOvenStatemachine::pollAll();
    EXPECT_EQ(currentClass(2), "KxReadyOvenState");
    EXPECT_FALSE(root.exists("ovendata/log/storedProgram00.json"));
    EXPECT_TRUE(root.exists("ovendata/log/storedProgram01.json"));
}

// A running program of kind "Single" and core state 4 take oven 1 from Ready into KxBurnOvenState.
TEST_F(KxOvenStatemachineTest, BurnStateKeepsTheStoredProgramWhenTheOvenIsLost)
{
    testsupport::TempDir root;
    platform::SystemPaths::setRoot(root.path());
    KxOvenStatemachine::initAll();
    m_source.mainState[1] = 0;
    KxOvenStatemachine::pollAll();
    m_source.runningPrograms[1] = QVariantMap{{"Single", QVariantMap()}};
    m_source.mainState[1] = 4;
    KxOvenStatemachine::pollAll();
    ASSERT_EQ(currentClass(1), "KxBurnOvenState");
    // The file is written only after the burn state is entered, so only the switch to shutdown
    // could remove it.
    ASSERT_TRUE(root.write("ovendata/log/storedProgram01.json", "{}"));

    m_source.mainState[1] = 5;
    KxOvenStatemachine::pollAll();
    EXPECT_EQ(currentClass(1), "KxShutdownOvenState");
    EXPECT_TRUE(root.exists("ovendata/log/storedProgram01.json"));
}

} // namespace
