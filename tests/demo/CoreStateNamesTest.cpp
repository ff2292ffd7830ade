/*
 * Checks that nameOf gives a name for each core state below kCoreStateCount, that the names are
 * all distinct (the set's size equals the count), and that it gives nullptr for the first value
 * past the range.
 */
#include "demo/CoreStateNames.h"

#include "core_comp/CoreStates.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using paneldemo::CoreStateNames;

TEST(CoreStateNamesTest, EveryStateHasItsOwnName)
{
    EXPECT_STREQ(CoreStateNames::nameOf(OZR_BRX2::ST_READY), "READY");
    EXPECT_STREQ(CoreStateNames::nameOf(OZR_BRX2::ST_RUN), "RUN");
    EXPECT_STREQ(CoreStateNames::nameOf(OZR_BRX2::ST_COOLING), "COOLING");
    EXPECT_STREQ(CoreStateNames::nameOf(OZR_BRX2::ST_ESM), "ESM");
    std::set<std::string> names;
    for (std::uint8_t state = 0; state < OZR_BRX2::kCoreStateCount; ++state) {
        ASSERT_NE(CoreStateNames::nameOf(state), nullptr) << int(state);
        names.insert(CoreStateNames::nameOf(state));
    }
    EXPECT_EQ(names.size(), OZR_BRX2::kCoreStateCount);
    EXPECT_EQ(CoreStateNames::nameOf(OZR_BRX2::kCoreStateCount), nullptr);
}
