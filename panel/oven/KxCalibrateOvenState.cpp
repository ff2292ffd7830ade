/*
 * A calibration state driven only by the Calibrate row.
 */
#include "panel/oven/KxCalibrateOvenState.h"

KxCalibrateOvenState::KxCalibrateOvenState(KxOvenStatemachine* machine)
    : KxAbstractOvenState(machine, KxOvenStateKind::Calibrate)
{}
