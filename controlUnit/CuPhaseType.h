#pragma once

// The kinds of phase the control unit regulates for; each kind has its own
// list of regulators.
enum EN_CU_PHASE_TYPE
{
    EN_CU_PHASE_TYPE_INVALID = -1,
    EN_CU_PHASE_TYPE_STANDBY = 0,
    EN_CU_PHASE_TYPE_GRADIENT = 1,
    EN_CU_PHASE_TYPE_HOLD = 2,
};
