#pragma once

#include <vector>

// A rule of the values that must keep their order: broken when the value at
// index left is less than the value at index right.
struct OrderRule
{
    int left;
    int right;
    const char* hint;
};

namespace ProgramOrderRules {

// The lift positions 1, 2, 3 of the pre-drying stages must not fall.
inline const std::vector<OrderRule>& liftOrder()
{
    static const std::vector<OrderRule> rules{
        {1, 0, "Liftposition 2 is lower than Liftposition 1"},
        {2, 1, "Liftposition 3 is lower than Liftposition 2"},
        {2, 0, "Liftposition 3 is lower than Liftposition 1"},
    };
    return rules;
}

// The pre-drying temperatures 1, 2, 3, the pre-vacuum temperature and the
// start of heating must not fall.
inline const std::vector<OrderRule>& preDryTempOrder()
{
    static const std::vector<OrderRule> rules{
        {1, 0, "PredryTemp 2 is lower than PredryTemp 1"},
        {2, 1, "PredryTemp 3 is lower than PredryTemp 2"},
        {3, 2, "PredryPrevacTemp is lower than PredryTemp 3"},
        {4, 3, "StartHeattemp is lower than PredryPrevacTemp"},
    };
    return rules;
}

// The cooling lift positions 1, 2, 3 must not rise.
inline const std::vector<OrderRule>& coolingPositionOrder()
{
    static const std::vector<OrderRule> rules{
        {0, 1, "Coolingpos 1 is lower than Coolingpos 2"},
        {1, 2, "Coolingpos 2 is lower than Coolingpos 3"},
        {0, 2, "Coolingpos 1 is lower than Coolingpos 3"},
    };
    return rules;
}

} // namespace ProgramOrderRules
