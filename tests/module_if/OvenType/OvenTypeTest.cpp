/*
 * Checks the per-type oven rules: whether a type is a sintering furnace, has a delayed security
 * relay or chamber-temperature fans, and which control-unit file it uses. A table-driven test
 * walks every case, and a second test evaluates the same functions at compile time.
 */
#include "module_if/OvenType.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using OZR_BRX2::OvenType::ControlUnitFile;

struct OvenTypeCase
{
    int type;
    bool sintering;
    bool delayedRelay;
    bool chamberFans;
    const char* controlUnitFile;
};

// Every known oven type and a few values outside the list.
const OvenTypeCase kCases[] = {
    {0, false, false, false, "cu"},         {1, false, false, false, "cu"},
    {2, true, false, false, "cu"},          {3, false, false, false, "cu.topazglow"},
    {4, false, false, false, "cu.brenvex"}, {5, true, true, true, "cu.plorinax"},
    {6, false, false, false, "cu"},         {-1, false, false, false, "cu"},
    {255, false, false, false, "cu"},
};

TEST(OvenTypeTest, RulesFollowTheOvenType)
{
    for (const OvenTypeCase& c : kCases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(OZR_BRX2::OvenType::isSintering(c.type), c.sintering);
        EXPECT_EQ(OZR_BRX2::OvenType::hasDelayedSecurityRelay(c.type), c.delayedRelay);
        EXPECT_EQ(OZR_BRX2::OvenType::hasChamberTemperatureFans(c.type), c.chamberFans);
        // The type maps first to a ControlUnitFile value and then to a base name; types 0, 1, 2,
        // 6, -1 and 255 all land on the plain "cu" file.
        EXPECT_EQ(std::string(OZR_BRX2::OvenType::controlUnitBaseName(OZR_BRX2::OvenType::controlUnitFile(c.type))),
                  c.controlUnitFile);
    }
}

TEST(OvenTypeTest, RulesAreUsableAtCompileTime)
{
    // static_assert only compiles if these functions are constexpr.
    static_assert(OZR_BRX2::OvenType::isSintering(5), "sintering furnace");
    static_assert(OZR_BRX2::OvenType::controlUnitFile(4) == ControlUnitFile::Brenvex, "brenvex regulators");
    EXPECT_STREQ(OZR_BRX2::OvenType::controlUnitBaseName(ControlUnitFile::Standard), "cu");
}

} // namespace
