/*
 * Tests the shared data model's defaults and its observer notifications, with observers counting
 * the changed() calls made for the data id they were added under. The setters are driven through a
 * table of cases that each toggle a value between a form for 0 and a form for 1. All tests use the
 * one instance, and each case ends by setting its 0 form again.
 */
#include "panel/KxDataModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Counts the notifications of one data id.
class CountingObserver : public KxDataModel::Observer
{
public:
    // Called by the model for each notification of the data id this observer was added under.
    void changed() override { ++calls; }
    int calls = 0;
};

} // namespace

TEST(KxDataModelTest, FreshModelHasTheDefaults)
{
    KxDataModel& model = *KxDataModel::instance();
    EXPECT_EQ(model.getPanelType(), 4);
    EXPECT_EQ(model.getShutdownTimeOut(), 40);
    EXPECT_EQ(model.getOvenStates(), QVector<int>(4, 0));
}

// Each setter notifies its own data id once per real change and never for
// the value it already holds; an index outside the four ovens does nothing.
TEST(KxDataModelTest, SettersNotifyTheirDataIdOncePerChange)
{
    KxDataModel& model = *KxDataModel::instance();
    struct Case
    {
        const char* name;
        int dataId;
        std::function<void(int value)> set; // value 0 or 1 changes nothing at first
    };
    // Each lambda maps 0 to the fresh model's value; for the shutdown time-out 40 - 0 gives 40,
    // the default checked above, and 40 - 1 gives 39.
    const std::vector<Case> cases = {
        {"users", 15, [&](int v) { model.setOvenUsersInx(1, v ? "Ann" : ""); }},
        {"times", 16, [&](int v) { model.setOvenTimesInx(1, v); }},
        {"section", 19, [&](int v) { model.setBrandCurrentSectionInx(1, v - 1); }},
        {"night", 20, [&](int v) { model.setNightBrandInx(1, v != 0); }},
        {"states", 37, [&](int v) { model.setOvenStatesInx(1, v); }},
        {"types", 38, [&](int v) { model.setOvenTypesInx(1, v); }},
        {"active standby", 39, [&](int v) { model.setActiveStandbyInx(1, v); }},
        {"user", 40, [&](int v) { model.setCurrentUser(v ? "OZRI" : "Labor"); }},
        {"product", 42, [&](int v) { model.setCurrentProductInx(1, v ? "crown" : ""); }},
        {"program", 43, [&](int v) { model.setCurrentProgramInx(1, v ? "P1" : ""); }},
        {"product type", 44, [&](int v) { model.setCurrentProductTypeInx(1, v); }},
        {"single oven", 59, [&](int v) { model.setSingleOvenMode(v); }},
        {"evacuation", 65, [&](int v) { model.setVacEvacTimeInx(1, v); }},
        {"shutdown status", 105, [&](int v) { model.setShutdownStatus(v); }},
        {"shutdown time-out", 111, [&](int v) { model.setShutdownTimeOut(40 - v); }},
        {"panel type", 129, [&](int v) { model.setPanelType(v ? PanelType::Medira2 : PanelType::Standard); }},
        {"oven shutdown", 137, [&](int v) { model.setOvenShutdownInx(1, v != 0); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CountingObserver observer;
        CountingObserver other;
        model.addObserver(test.dataId, &observer);
        // The observer under dataId + 1000 must stay at zero, showing a notification reaches only
        // its exact id.
        model.addObserver(test.dataId + 1000, &other);
        // Setting the held value again must not notify: the first 0 and the second 1 leave the
        // count unchanged, while each real change adds one call.
        test.set(0);
        EXPECT_EQ(observer.calls, 0);
        test.set(1);
        test.set(1);
        EXPECT_EQ(observer.calls, 1);
        test.set(0);
        EXPECT_EQ(observer.calls, 2);
        EXPECT_EQ(other.calls, 0);
    }
}

TEST(KxDataModelTest, PerOvenSetterOutsideTheFourOvensDoesNothing)
{
    KxDataModel& model = *KxDataModel::instance();
    CountingObserver observer;
    model.addObserver(37, &observer);
    // Indices 4 and -1 lie outside the four ovens, so neither notifies nor changes the stored
    // states.
    model.setOvenStatesInx(4, 9);
    model.setOvenStatesInx(-1, 9);
    EXPECT_EQ(observer.calls, 0);
    EXPECT_EQ(model.getOvenStates(), QVector<int>(4, 0));
}
