/*
 * Checks the setpoint that SetPointRamp derives for one phase. compute takes a phase and its
 * remaining seconds and returns the value in tenths of a degree together with a phase kind
 * (gradient, standby or hold). valueAt gives the value at a given second of a very long phase.
 */
#include "core_comp/SetPointRamp.h"

#include "controlUnit/CuPhaseType.h"
#include "tests/core_comp/SetPointTestPhases.h"

#include <gtest/gtest.h>

using OZR_BRX2::CProgramPhase;
using OZR_BRX2::SetPointRamp;
using setpointtest::makePhase;

namespace {

// One table row: the phase built from type, start, stop and duration, the remaining seconds passed
// to compute, and the expected tenths and kind.
struct RampCase
{
    const char* name;
    std::int32_t type;
    std::int32_t start;
    std::int32_t stop;
    std::uint16_t duration;
    std::int32_t remaining;
    std::int32_t tenths;
    int kind;
};

TEST(SetPointRampTest, GivesTheRoundedRampValueAndKind)
{
    // For heating from 100 to 200 over 100 s with 99 s remaining, one second has passed: 1000 +
    // 1000 * 1 / 100 = 1010. With duration 0 the value is the mean, (1000 + 2000) / 2 = 1500.
    const RampCase cases[] = {
        {"heating after 1 s", CProgramPhase::PHASE_HEATING, 100, 200, 100, 99, 1010, EN_CU_PHASE_TYPE_GRADIENT},
        {"heating at its begin", CProgramPhase::PHASE_HEATING, 100, 200, 100, 100, 1000, EN_CU_PHASE_TYPE_GRADIENT},
        {"heating at its end", CProgramPhase::PHASE_HEATING, 100, 200, 100, 0, 2000, EN_CU_PHASE_TYPE_GRADIENT},
        {"odd duration rounds", CProgramPhase::PHASE_HEATING_VAC, 0, 10, 3, 2, 34, EN_CU_PHASE_TYPE_GRADIENT},
        {"falling standby ramp", CProgramPhase::PHASE_COOLDOWN, 800, 500, 100, 50, 6501, EN_CU_PHASE_TYPE_STANDBY},
        {"hold", CProgramPhase::PHASE_BRAND, 500, 500, 60, 30, 5000, EN_CU_PHASE_TYPE_HOLD},
        {"sintering plateau", CProgramPhase::PHASE_PLOR_PLATEAU1, 900, 900, 60, 1, 9000, EN_CU_PHASE_TYPE_HOLD},
        {"sintering heating", CProgramPhase::PHASE_PLOR_HEATING3, 1000, 1500, 500, 250, 12500,
         EN_CU_PHASE_TYPE_GRADIENT},
        {"level pre-drying", CProgramPhase::PHASE_PREDRY_LIFT1, 400, 400, 60, 30, 4000, EN_CU_PHASE_TYPE_STANDBY},
        {"sintering cooling", CProgramPhase::PHASE_PLOR_COOLDOWN_GRAD1, 1500, 1000, 500, 500, 15000,
         EN_CU_PHASE_TYPE_STANDBY},
        {"0 seconds gives the mean", CProgramPhase::PHASE_HEATING, 100, 200, 0, 0, 1500, EN_CU_PHASE_TYPE_GRADIENT},
    };
    for (const RampCase& c : cases) {
        const SetPointRamp::Value value =
            SetPointRamp::compute(makePhase(c.type, c.start, c.stop, c.duration), c.remaining);
        EXPECT_EQ(value.tenths, c.tenths) << c.name;
        EXPECT_EQ(value.kind, c.kind) << c.name;
    }
}

// A flat phase of any listed type, heating included, reports HOLD at the start temperature for
// every remaining second from 5 down to 1.
TEST(SetPointRampTest, HeatingHoldIsHoldAtTheStartTemperatureInEverySecond)
{
    for (std::int32_t type : {CProgramPhase::PHASE_HEATING, CProgramPhase::PHASE_BRAND_VAC,
                              CProgramPhase::PHASE_PLATEAU_VAC, CProgramPhase::PHASE_PLOR_BRAND}) {
        const CProgramPhase hold = makePhase(type, 850, 850, 5);
        for (std::int32_t remaining = 5; remaining >= 1; --remaining) {
            const SetPointRamp::Value value = SetPointRamp::compute(hold, remaining);
            EXPECT_EQ(value.tenths, 8500) << type << " @ " << remaining;
            EXPECT_EQ(value.kind, EN_CU_PHASE_TYPE_HOLD) << type << " @ " << remaining;
        }
    }
}

// Uses the largest uint16 duration. At 32767, just under half, 16000 * 32767 / 65535 is about
// 7999.9, which rounds to 8000.
TEST(SetPointRampTest, LongPhasesDoNotOverflow)
{
    const CProgramPhase ramp = makePhase(CProgramPhase::PHASE_PLOR_HEATING1, 0, 1600, 65535);
    EXPECT_EQ(SetPointRamp::valueAt(ramp, 65535), 16000);
    EXPECT_EQ(SetPointRamp::valueAt(ramp, 32767), 8000);
}

} // namespace
