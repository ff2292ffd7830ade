// The restore's wait-time exchange: when the shutdown state takes up a
// running firing it exchanges the wait time with the interface box (once the
// start temperature is reached) before the running program changes.

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "panel/DebugHelper.h"
#include "panel/oven/KxAbstractOvenState.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "tests/panel/oven/QStringPrinter.h"
#include "tests/panel/oven/StateBoxBench.h"
#include "tests/support/ProgramDocument.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlEngine>

#include <memory>

namespace {

using testsupport::FakeIfBox;
using testsupport::ProgramDocument;

constexpr int mciOven = 1;
constexpr int mciRun = 4;
constexpr int mciShutdown = 5;
const char* const mcszWaitSentFalse = "sendVacRequest with m_waitSent: false";
const char* const mcszWaitSentTrue = "sendVacRequest with m_waitSent: true";

class KxShutdownOvenStateWaitTimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bench.start());
        m_bench.box.box.setDefaultReply({FakeIfBox::Kind::Acknowledge, "45"});
        m_access.reset(new DataStoreAccess(&m_engine));
        // The oven states reach the store once its start-up has loaded it.
        ASSERT_TRUE(m_access->init(QStringLiteral(KILN_SCHEMA_SET_DIR), QString(), QString(),
                                   m_bench.box.root.filePath(QStringLiteral("system/settings")),
                                   m_bench.box.root.filePath(QStringLiteral("system/user")),
                                   m_bench.box.root.filePath(QStringLiteral("data/desktop")), 0));
        // The line is written whatever the debug flag.
        DebugHelper::instance()->setDebuggingActivated(false);
        // The machines live for the process: the oven's leaves whatever
        // state an earlier test left it in for a fresh shutdown state.
        KxOvenStatemachine::initAll();
        poll(0, 0);
        poll(mciShutdown, 0);
        m_bench.take();
    }
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void storeProgram(const QString& kind, const QJsonObject& curve)
    {
        ASSERT_TRUE(m_bench.box.root.write(ProgramDocument::storedFileRelativePath(mciOven),
                                           ProgramDocument::storedFileText(kind, curve)));
        ASSERT_TRUE(m_access->getDataStoreParser()->retrieveProgramStoreAt(mciOven));
    }
    void poll(int coreState, int startTemp)
    {
        m_bench.ovens.mainState[mciOven] = coreState;
        m_bench.ovens.startTempReached[mciOven] = startTemp;
        KxOvenStatemachine::pollAll();
    }
    static QString current()
    {
        return QLatin1String(KxOvenStatemachine::getInstance(mciOven)->currentState()->metaObject()->className());
    }

    paneltest::StateBoxBench m_bench;
    QQmlEngine m_engine;
    std::unique_ptr<DataStoreAccess> m_access;
};

TEST_F(KxShutdownOvenStateWaitTimeTest, ExchangeComesBeforeTheRunningProgram)
{
    // The burn state that follows announces itself on entering.
    const QString connected = QStringLiteral("emitConnectedOvenChaged");
    const struct
    {
        const char* name;
        int startTemp;
        QStringList transcript;
        QStringList lines;
    } cases[] = {
        {"start temperature not reached", 0, {"setRunningProgram", connected}, {}},
        {"start temperature reached",
         1,
         {"box 01", "setProgWaitTime 1 45", "setRunningProgram", connected},
         {mcszWaitSentFalse}},
        {"not connected", 255, {"box 01", "setProgWaitTime 1 45", "setRunningProgram", connected}, {mcszWaitSentFalse}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeProgram("Single", ProgramDocument::sampleCurve(400));
        poll(mciShutdown, 0);
        ASSERT_EQ(current(), "KxShutdownOvenState");
        m_bench.take();

        testsupport::QtMessageCapture messages;
        poll(mciRun, c.startTemp);
        EXPECT_EQ(current(), "KxBurnOvenState");
        EXPECT_EQ(m_bench.take(), c.transcript);
        EXPECT_EQ(messages.messages(), c.lines);
    }
}

// Without a stored program the machine stays in the shutdown state and
// repeats the restore; the exchange counts on as in a burn state.
TEST_F(KxShutdownOvenStateWaitTimeTest, RepeatedRestoreKeepsItsExchangeState)
{
    testsupport::QtMessageCapture messages;
    poll(mciRun, 1);
    EXPECT_EQ(m_bench.take(), (QStringList{"box 01", "setProgWaitTime 1 45", "setRunningProgram"}));
    QStringList programsOnly;
    for (int count = 0; count < 9; ++count) {
        poll(mciRun, 1);
        programsOnly.append(QStringLiteral("setRunningProgram"));
    }
    EXPECT_EQ(m_bench.take(), programsOnly);
    poll(mciRun, 1);
    EXPECT_EQ(m_bench.take(), (QStringList{"box 01", "setProgWaitTime 1 45", "setRunningProgram"}));
    EXPECT_EQ(current(), "KxShutdownOvenState");
    EXPECT_EQ(messages.count(mcszWaitSentFalse), 1);
    EXPECT_EQ(messages.count(mcszWaitSentTrue), 10);
}

TEST_F(KxShutdownOvenStateWaitTimeTest, ProgramWithoutACurveStillExchanges)
{
    storeProgram("Fast", QJsonObject());
    poll(mciRun, 1);
    EXPECT_EQ(current(), "KxShutdownOvenState");
    EXPECT_EQ(m_bench.take(), (QStringList{"box 01", "setProgWaitTime 1 45"}));
}

TEST_F(KxShutdownOvenStateWaitTimeTest, NoExchangeWithoutTheDataStore)
{
    m_access.reset();
    poll(mciRun, 1);
    EXPECT_EQ(m_bench.take(), QStringList());
}

} // namespace
