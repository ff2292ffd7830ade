/*
 * Holds the transition table as a constant array with one row per KxOvenStateKind, indexed by the
 * kind's value, and maps a polled core state to a cell. The short aliases keep each row on one
 * line, so the fourteen cells line up under the column legend.
 */
#include "panel/oven/KxOvenTransitionTable.h"

namespace {

using A = KxOvenAction;

// clang-format off
constexpr A S   = A::Stay;
constexpr A Rdy = A::Ready;
constexpr A Stb = A::Standby;
constexpr A Err = A::Error;
constexpr A Sdn = A::Shutdown;
constexpr A Cal = A::Calibrate;
constexpr A Hea = A::Heat;
constexpr A Coo = A::StCooling;
constexpr A Ini = A::Init;
constexpr A Lrr = A::LiftRR;
constexpr A Mod = A::ModUp;
constexpr A Esm = A::ESM;
constexpr A BPr = A::BurnPress;
constexpr A Brn = A::Burn;
constexpr A Rcv = A::Recover;
constexpr A Rst = A::Restore;
constexpr A RsR = A::RestoreRecover;
// T sits in the Shutdown row for SHUTDOWN, ESM and every value above 12, so each poll of an oven
// that stays away counts towards the time-out.
constexpr A T   = A::ShutdownTimeOut;
constexpr A E   = A::ErrorRegistry;
// The delete actions appear only where a firing or preheating ends: Heat going to READY, and Heat,
// Burn, BurnSinter and StCooling going to ERROR.
constexpr A DRd = A::DeleteThenReady;
constexpr A DEr = A::DeleteThenError;
constexpr A B5R = A::BoxReadyThenReady;
// R keeps a burn state in place on every core state except READY, ERROR and SHUTDOWN, and also
// COOLING in the BurnSinter row.
constexpr A R   = A::RunningStep;

// Flags: relay, update event (6015), enter line, connectedOvenChaged on
// enter, publishOvenType on exit. Cells: READY, STANDBY, ERROR, RECOVER,
// RUN, SHUTDOWN, VAC_CALIBRATE, PREHEAT, COOLING, INIT, LIFT_RR,
// MOD_UPDATE, ESM, above 12.
const KxOvenStateRow mcRows[static_cast<int>(KxOvenStateKind::Count)] = {
    /* Shutdown   */ {false, false, true,  false, true,  {Rdy, Stb, Err, RsR, Rst, T,   Cal, Hea, Coo, Ini, Lrr, Mod, T,   T  }},
    /* Ready      */ {true,  true,  true,  true,  false, {S,   Stb, Err, Rcv, Brn, Sdn, Cal, Hea, S,   S,   Lrr, S,   Esm, S  }},
    /* Standby    */ {true,  true,  true,  true,  false, {Rdy, S,   Err, S,   Brn, Sdn, S,   Hea, S,   S,   S,   S,   S,   S  }},
    /* Error      */ {false, true,  true,  true,  true,  {Rdy, Stb, E,   S,   S,   Sdn, S,   S,   Coo, S,   S,   S,   S,   S  }},
    /* Heat       */ {true,  false, false, true,  false, {DRd, S,   DEr, S,   BPr, Sdn, S,   S,   S,   S,   S,   S,   S,   S  }},
    /* Calibrate  */ {true,  false, true,  true,  false, {B5R, S,   Err, S,   S,   Sdn, S,   S,   S,   S,   S,   S,   S,   S  }},
    /* Burn       */ {true,  false, true,  true,  false, {Rdy, R,   DEr, R,   R,   Sdn, R,   R,   R,   R,   R,   R,   R,   R  }},
    /* BurnSinter */ {false, false, false, true,  false, {Rdy, R,   DEr, R,   R,   Sdn, R,   R,   Coo, R,   R,   R,   R,   R  }},
    /* StCooling  */ {false, false, true,  true,  false, {Rdy, S,   DEr, S,   S,   Sdn, S,   S,   S,   S,   S,   S,   S,   S  }},
    /* Update     */ {false, false, true,  true,  false, {S,   S,   Err, S,   S,   Sdn, S,   S,   S,   S,   S,   S,   S,   S  }},
    /* Init       */ {true,  true,  true,  true,  false, {S,   Stb, Err, Brn, S,   Sdn, S,   S,   S,   S,   Lrr, Mod, S,   S  }},
    /* LiftRR     */ {true,  false, true,  true,  false, {Rdy, S,   Err, S,   S,   Sdn, S,   S,   S,   S,   S,   S,   S,   S  }},
    /* ModUp      */ {true,  false, true,  true,  false, {S,   S,   Err, S,   S,   Sdn, S,   S,   S,   Ini, Lrr, S,   S,   S  }},
    /* ESM        */ {true,  false, true,  true,  false, {Rdy, S,   Err, S,   S,   Sdn, S,   S,   S,   S,   S,   S,   S,   S  }},
};
// clang-format on

constexpr int mciLastCoreState = 12;

} // namespace

// The kind's value indexes mcRows, so the rows must stay in the order of KxOvenStateKind; Count is
// not a row.
const KxOvenStateRow& KxOvenTransitionTable::row(KxOvenStateKind kind)
{
    return mcRows[static_cast<int>(kind)];
}

KxOvenAction KxOvenTransitionTable::action(const KxOvenStateRow& row, int coreState)
{
    // A negative value or one above 12 takes the last cell. For example, core state 200 gives Stay
    // in the Ready row and ShutdownTimeOut in the Shutdown row.
    if (coreState < 0 || coreState > mciLastCoreState)
        return row.cells[mciLastCoreState + 1];
    return row.cells[coreState];
}
