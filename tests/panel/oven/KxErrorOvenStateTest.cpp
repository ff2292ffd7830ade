// The error registry as the error state and the press burn state fill it:
// the first oven code stays, panel codes give way, and the registry is
// updated at most every 2000 ms per oven, also across re-entries.

#include "panel/oven/KxErrorOvenState.h"

#include "panel/oven/KxErrorManager.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "tests/panel/oven/FakeOvenStateSource.h"
#include "tests/support/ManualClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

using paneltest::FakeOvenStateSource;

class KxErrorOvenStateTest : public ::testing::Test
{
protected:
    // The registry is a singleton that outlives each test, so TearDown resets the machines and
    // clears it before flushing deferred deletions.
    void SetUp() override { KxOvenStatemachine::initAll(); }
    void TearDown() override
    {
        KxOvenStatemachine::resetAll();
        KxErrorManager::instance()->clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void poll(int oven, int coreState)
    {
        m_source.mainState[oven] = coreState;
        KxOvenStatemachine::pollAll();
    }

    static int recorded(int oven) { return KxErrorManager::instance()->getError(oven); }

    // Time moves only through advance(), which lets the 2000 ms window be stepped exactly.
    testsupport::ManualClock m_clock;
    FakeOvenStateSource m_source;
};

TEST_F(KxErrorOvenStateTest, FirstOvenCodeStays)
{
    m_source.lastError[0] = 17;
    // Core state 2 sends the machine into the error state, which records the oven's last error.
    poll(0, 2);
    EXPECT_EQ(recorded(0), 17);
    EXPECT_TRUE(KxErrorManager::instance()->hasOvenError(0));

    // Even after the window has passed, the new code 25 does not replace 17.
    m_source.lastError[0] = 25;
    m_clock.advance(2500);
    poll(0, 2);
    EXPECT_EQ(recorded(0), 17);

    // Leaving and re-entering the error state still keeps the first code.
    poll(0, 0);
    m_clock.advance(2500);
    poll(0, 2);
    EXPECT_EQ(recorded(0), 17);
}

TEST_F(KxErrorOvenStateTest, OvenCodeReplacesThePanelsPressForceCode)
{
    // 1001 is the panel's press force code. It does not count as an oven error and gives way to
    // the oven's code.
    KxErrorManager::instance()->setError(3, 1001);
    EXPECT_FALSE(KxErrorManager::instance()->hasOvenError(3));
    m_source.lastError[3] = 8;
    poll(3, 2);
    EXPECT_EQ(recorded(3), 8);
    EXPECT_TRUE(KxErrorManager::instance()->hasOvenError(3));
}

TEST_F(KxErrorOvenStateTest, LostOvenIsRecordedWithMinusOne)
{
    // Oven 2 has no last error in the source, and -1 is recorded; that code counts as an oven
    // error.
    poll(2, 2);
    EXPECT_EQ(recorded(2), -1);
    EXPECT_TRUE(KxErrorManager::instance()->hasOvenError(2));
}

TEST_F(KxErrorOvenStateTest, RegistryWaitsMoreThan2000MsAcrossReEntry)
{
    m_source.lastError[1] = 0;
    poll(1, 2); // entry at t0: nothing to record, the mark is set
    EXPECT_EQ(recorded(1), 0);
    poll(1, 0);
    ASSERT_EQ(QLatin1String(KxOvenStatemachine::getInstance(1)->currentState()->metaObject()->className()),
              QLatin1String("KxReadyOvenState"));

    m_clock.advance(1000);
    m_source.lastError[1] = 9;
    poll(1, 2); // re-entry at t0 + 1000 ms
    EXPECT_EQ(recorded(1), 0);
    m_clock.advance(1000);
    poll(1, 2); // t0 + 2000 ms
    EXPECT_EQ(recorded(1), 0);
    // One more millisecond makes it strictly more than 2000 ms since the mark, so 9 is recorded.
    m_clock.advance(1);
    poll(1, 2);
    EXPECT_EQ(recorded(1), 9);
}

TEST(KxErrorManagerTest, RecordsOnlyTheFourOvensAndCountsCodesBelow1000)
{
    KxErrorManager* registry = KxErrorManager::instance();
    EXPECT_EQ(registry, KxErrorManager::instance());
    // Indices outside 0 to 3 are ignored: nothing is stored and reading them gives 0.
    for (int oven : {-1, 4, 100}) {
        registry->setError(oven, 17);
        EXPECT_FALSE(registry->hasOvenError(oven));
        EXPECT_EQ(registry->getError(oven), 0);
    }
    const struct
    {
        int code;
        bool ovenError;
    } cases[] = {{0, false}, {17, true}, {-1, true}, {999, true}, {1000, false}, {1001, false}};
    for (const auto& entry : cases) {
        registry->setError(2, entry.code);
        EXPECT_EQ(registry->hasOvenError(2), entry.ovenError) << entry.code;
        EXPECT_EQ(registry->getError(2), entry.code);
    }
    EXPECT_FALSE(registry->hasOvenError(0));

    // clear() resets every oven to 0 with no oven error.
    registry->clear();
    EXPECT_FALSE(registry->hasOvenError(2));
    EXPECT_EQ(registry->getError(2), 0);
}

} // namespace
