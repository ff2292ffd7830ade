// The shutdown time-out: after the configured number of polls that read
// SHUTDOWN, ESM or a value above 12, the oven's state and type in the data
// model go to 0, once per entry of the shutdown state.

#include "panel/oven/KxShutdownOvenState.h"

#include "panel/KxDataModel.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "tests/panel/oven/FakeOvenStateSource.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

using paneltest::FakeOvenStateSource;

class KxShutdownOvenStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KxDataModel::instance()->setShutdownTimeOut(40);
        setModel(7, 3);
        KxOvenStatemachine::initAll();
    }
    void TearDown() override
    {
        KxOvenStatemachine::resetAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void setModel(int state, int type)
    {
        KxDataModel::instance()->setOvenStatesInx(mciOven, state);
        KxDataModel::instance()->setOvenTypesInx(mciOven, type);
    }
    void polls(int count, int coreState = 5)
    {
        m_source.mainState[mciOven] = coreState;
        for (int poll = 0; poll < count; ++poll)
            KxOvenStatemachine::pollAll();
    }

    static constexpr int mciOven = 2;
    FakeOvenStateSource m_source;
};

// Counts the notifications of the oven types; lives as long as the model.
struct TypeWatch : KxDataModel::Observer
{
    void changed() override { ++changes; }
    int changes = 0;
};

TEST_F(KxShutdownOvenStateTest, ResetsStateAndTypeOnThe41stPollOncePerEntry)
{
    static TypeWatch types;
    KxDataModel::instance()->addObserver(KxDataModelOvenTypes, &types);
    KxDataModel* model = KxDataModel::instance();
    for (int coreState : {5, 12, 13, 219}) {
        SCOPED_TRACE(coreState);
        // A fresh entry of the shutdown state: the oven is ready, then gone.
        polls(1, 0);
        polls(1, 5);
        setModel(7, 3);
        const int changesBefore = types.changes;

        polls(40, coreState);
        EXPECT_EQ(model->getOvenStates().at(mciOven), 7);
        EXPECT_EQ(types.changes, changesBefore);
        polls(1, coreState);
        EXPECT_EQ(model->getOvenStates().at(mciOven), 0);
        EXPECT_EQ(types.changes, changesBefore + 1);

        setModel(7, 3);
        polls(100, coreState);
        EXPECT_EQ(model->getOvenStates().at(mciOven), 7);
        EXPECT_EQ(types.changes, changesBefore + 2);
    }
}

TEST_F(KxShutdownOvenStateTest, TimeOutZeroResetsOnTheFirstCountedPoll)
{
    KxDataModel::instance()->setShutdownTimeOut(0);
    polls(1);
    EXPECT_EQ(KxDataModel::instance()->getOvenStates().at(mciOven), 0);
}

TEST_F(KxShutdownOvenStateTest, TimeOutLoweredBelowTheCountIsNotMetAgain)
{
    polls(10);
    KxDataModel::instance()->setShutdownTimeOut(5);
    polls(100);
    EXPECT_EQ(KxDataModel::instance()->getOvenStates().at(mciOven), 7);
}

TEST_F(KxShutdownOvenStateTest, OtherCoreStatesDoNotCount)
{
    // PREHEAT leaves for the heat state; back in SHUTDOWN a new count starts.
    polls(30);
    polls(1, 7);
    polls(1, 5);
    polls(40);
    EXPECT_EQ(KxDataModel::instance()->getOvenStates().at(mciOven), 7);
    polls(1);
    EXPECT_EQ(KxDataModel::instance()->getOvenStates().at(mciOven), 0);
}

} // namespace
