/*
 * Collects one snapshot of process data for ICoreProcessReadings. It reads vacuum pressure from
 * the vacuum module, the regulation status and second-sensor temperatures from the control loop,
 * and the lift's raw position.
 */
#include "core_comp/CoreProcessReadings.h"

#include "controlUnit/BaseAutomaticControl.h"
#include "module_if/Translation/TransClassLift.h"
#include "module_if/Translation/TransClassVacuum.h"

namespace OZR_BRX2 {

CoreProcessReadings::CoreProcessReadings(BaseAutomaticControl& control, TransClassLift* lift, TransClassVacuum* vacuum)
    : mControl(control)
    , mpLift(lift)
    , mpVacuum(vacuum)
{}

ICoreProcessReadings::Readings CoreProcessReadings::readProcessValues()
{
    Readings readings;
    // Without a vacuum module the pressure fields are left as Readings initialises them.
    if (mpVacuum) {
        int hpa = 0;
        int percent = 0;
        mpVacuum->getLastPressure(hpa, percent);
        readings.vacuumHpa = hpa;
        readings.vacuumPercent = percent;
    }
    const BaseAutomaticControl::RegulationStatus status = mControl.getRegulationStatus();
    readings.temperatureAverage = status.averaged;
    readings.temperatureLatest = status.current;
    readings.rawSetPoint = status.rawSetPoint;
    readings.regulatedSetPoint = status.setPoint;
    readings.smoothedSetPoint = status.smoothedSetPoint;
    readings.outputPercent = status.outputPercent;
    readings.regulatorIndex = status.regulatorIndex;
    // The control loop fills these out-parameters, which start at 0.
    int secondAverage = 0;
    int secondLatest = 0;
    mControl.getSecondSensorTemperatures(secondAverage, secondLatest);
    readings.secondSensorAverage = secondAverage;
    readings.secondSensorLatest = secondLatest;
    // A missing lift module reads position 0.
    readings.liftPosition = mpLift ? mpLift->getRawPosition() : 0;
    return readings;
}

} // namespace OZR_BRX2
