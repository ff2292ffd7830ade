// The shutdown state's restore: an oven found in RUN or RECOVER gets the
// program the data store stored for it as its running program, and the
// machine continues in the burn state of its kind in the same poll.

#include "panel/oven/KxShutdownOvenState.h"

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "panel/DebugHelper.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "platform/SystemPaths.h"
#include "tests/panel/oven/FakeOvenStateSource.h"
#include "tests/panel/oven/QStringPrinter.h"
#include "tests/support/ProgramDocument.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlEngine>

#include <memory>

namespace {

using paneltest::FakeOvenStateSource;
using testsupport::ProgramDocument;

// The core states used below are 3 (RECOVER), 4 (RUN) and 5 (SHUTDOWN), as in the transition
// table's columns.
constexpr int mciOven = 1;
constexpr int mciRecover = 3;
constexpr int mciRun = 4;
constexpr int mciShutdown = 5;
// Compared as the exact text of the logged line.
const char* const mcszNoDataStore = "Datastoreaccess is null: -----------------------------------------> !!!";

// Members are destroyed in reverse order of declaration, so m_access goes before the m_engine it
// was built with, and the temp root is removed last.
class KxShutdownOvenStateRestoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The root is set first, so the settings, user and desktop paths passed to init, and the
        // stored-program files, all lie in the temp dir.
        platform::SystemPaths::setRoot(m_root.path());
        m_access.reset(new DataStoreAccess(&m_engine));
        // The oven states reach the store once its start-up has loaded it.
        ASSERT_TRUE(m_access->init(QStringLiteral(KILN_SCHEMA_SET_DIR), QString(), QString(),
                                   m_root.filePath(QStringLiteral("system/settings")),
                                   m_root.filePath(QStringLiteral("system/user")),
                                   m_root.filePath(QStringLiteral("data/desktop")), 0));
        // Every machine in a fresh shutdown state (they live for the process).
        KxOvenStatemachine::initAll();
        KxOvenStatemachine::pollAll();
        // Only the types published by the restore itself should count, so the records left by
        // SetUp's poll are cleared. m_calls records the fake's calls in their order.
        m_source.publishedTypes.clear();
        m_source.onCall = [this](const QString& call) { m_calls.append(call); };
    }
    void TearDown() override
    {
        // Runs any pending deferred deletions before the root is cleared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::SystemPaths::setRoot(QString());
    }

    // Stores the program for the oven as the data store reads it at start-up.
    void storeProgram(const QString& kind, const QJsonObject& curve)
    {
        // Both the file write and the parser's read are asserted, so a test never polls with a
        // program the store has not loaded.
        ASSERT_TRUE(m_root.write(ProgramDocument::storedFileRelativePath(mciOven),
                                 ProgramDocument::storedFileText(kind, curve)));
        ASSERT_TRUE(m_access->getDataStoreParser()->retrieveProgramStoreAt(mciOven));
    }
    void poll(int coreState)
    {
        m_source.mainState[mciOven] = coreState;
        KxOvenStatemachine::pollAll();
    }
    // Assumes the machine has a current state, which SetUp's initAll provides.
    static QString current()
    {
        return QLatin1String(KxOvenStatemachine::getInstance(mciOven)->currentState()->metaObject()->className());
    }

    testsupport::TempDir m_root;
    QQmlEngine m_engine;
    std::unique_ptr<DataStoreAccess> m_access;
    FakeOvenStateSource m_source;
    QStringList m_calls;
};

TEST_F(KxShutdownOvenStateRestoreTest, StoredProgramBecomesTheRunningProgramAndItsBurnStateFollows)
{
    const struct
    {
        const char* kind;
        const char* state;
    } cases[] = {{"Single", "KxBurnOvenState"},
                 {"Press", "KxBurnPressOvenState"},
                 {"Double", "KxBurnDualOvenState"},
                 {"Dry", "KxBurnSprintOvenState"},
                 {"Sinter", "KxBurnSinterOvenState"}};
    // Each case raises the temperature, 301 to 305, so TempP1 proves that the restored program is
    // this case's program and not the one left from the case before.
    int temperature = 300;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.kind);
        const QJsonObject curve = ProgramDocument::sampleCurve(++temperature);
        storeProgram(entry.kind, curve);
        // Takes the machine back to shutdown from the previous case's burn state. The records are
        // cleared after that, so only the restore poll is counted.
        poll(mciShutdown);
        ASSERT_EQ(current(), "KxShutdownOvenState");
        m_source.programsSet.clear();
        m_source.publishedTypes.clear();

        // A single RUN poll both sets the running program and switches to the burn state of that
        // program's kind.
        poll(mciRun);
        EXPECT_EQ(current(), entry.state);
        ASSERT_EQ(m_source.programsSet.size(), 1);
        EXPECT_EQ(m_source.programsSet.first().first, mciOven);
        // The store's program as read back (its box-in derives the gradients).
        const QVariantMap stored = m_access->getDataStoreParser()->getProgramStoreAt(mciOven);
        EXPECT_EQ(stored.keys(), QStringList{entry.kind});
        const QVariantMap preDry = stored.value(entry.kind).toMap().value("Process").toMap().value("PreDry").toMap();
        EXPECT_EQ(preDry.value("TempP1").toInt(), temperature);
        // The program set is the parser's map read back, not the curve as it was written.
        EXPECT_EQ(m_source.programsSet.first().second, stored);
        // Leaving the shutdown state copies the oven's type into the model.
        EXPECT_EQ(m_source.publishedTypes, QVector<int>{mciOven});
    }
}

// In RECOVER, the connection signal comes before setRunningProgram.
TEST_F(KxShutdownOvenStateRestoreTest, RecoverAnnouncesTheConnectionFirst)
{
    storeProgram("Double", ProgramDocument::sampleCurve(500));
    poll(mciRecover);
    EXPECT_EQ(current(), "KxBurnDualOvenState");
    ASSERT_GE(m_calls.size(), 2);
    EXPECT_EQ(m_calls.at(0), "emitConnectedOvenChaged");
    EXPECT_EQ(m_calls.at(1), "setRunningProgram");
}

// With no stored program, every RUN poll sets a map holding one empty key and stays in shutdown.
// Three polls give three sets, and since there is no switch, no type is published.
TEST_F(KxShutdownOvenStateRestoreTest, WithoutAStoredProgramTheEmptyProgramIsSetOnEveryPoll)
{
    for (int poll = 0; poll < 3; ++poll)
        this->poll(mciRun);
    EXPECT_EQ(current(), "KxShutdownOvenState");
    ASSERT_EQ(m_source.programsSet.size(), 3);
    for (const auto& set : m_source.programsSet)
        EXPECT_EQ(set.second, (QVariantMap{{"", QVariantMap()}}));
    EXPECT_TRUE(m_source.publishedTypes.isEmpty());

    // When the program ends the machine follows the oven.
    poll(0);
    EXPECT_EQ(current(), "KxReadyOvenState");
}

// The store still loads a "Fast" program with an empty curve, yet neither RUN nor RECOVER sets a
// program or switches. RECOVER still sends its connection signal.
TEST_F(KxShutdownOvenStateRestoreTest, AProgramWithoutALoadedCurveChangesNothing)
{
    storeProgram("Fast", QJsonObject());
    poll(mciRun);
    poll(mciRecover);
    EXPECT_EQ(current(), "KxShutdownOvenState");
    EXPECT_TRUE(m_source.programsSet.isEmpty());
    EXPECT_EQ(m_calls, QStringList{"emitConnectedOvenChaged"});
}

// The store is destroyed after the program was stored. Each RUN or RECOVER poll then writes the
// line even with the debug flag off, and only RECOVER reaches the fake, with the connection
// signal.
TEST_F(KxShutdownOvenStateRestoreTest, WithoutADataStoreOnlyTheLineIsWritten)
{
    storeProgram("Single", QJsonObject());
    m_access.reset();
    DebugHelper::instance()->setDebuggingActivated(false);
    testsupport::QtMessageCapture messages;
    poll(mciRun);
    EXPECT_EQ(messages.count(mcszNoDataStore), 1);
    EXPECT_TRUE(messages.has(mcszNoDataStore));
    EXPECT_TRUE(m_calls.isEmpty());

    poll(mciRecover);
    EXPECT_EQ(messages.count(mcszNoDataStore), 2);
    EXPECT_EQ(m_calls, QStringList{"emitConnectedOvenChaged"});
    EXPECT_EQ(current(), "KxShutdownOvenState");
    EXPECT_TRUE(m_source.programsSet.isEmpty());
}

} // namespace
