/*
 * Lift front-end over the legacy lift requests, reached through the process singleton. Opening and
 * closing pick the forced or vacuum variant of the request. moveLift sends 0 and 100 percent as
 * full open and close and every other percent as a position. Readings go through readAnswered,
 * which, unlike readValue, passes positive translation answers on.
 */
#include "module_if/Translation/Lift.h"

#include "module_if/Translation/DeviceRequests.h"
#include "module_if/Translation/FrontEndSingleton.h"
#include "module_if/Translation/Ozri2017BusinessLogicTranslation.h"

#include <utility>

namespace {

// The percent positions that moveLift turns into the full open and close requests.
const int mciOpenPercent = 0;
const int mciClosedPercent = 100;

} // namespace

Lift::Lift(ILegacyRequestTranslation& translation)
    : LegacyFrontEnd(translation, mcszDevicePath)
{}

Lift* Lift::mpSingleton = nullptr;

Lift* Lift::getSingleton()
{
    return obtainFrontEnd(mpSingleton, "Lift::mpSingleton failed!\n", &Ozri2017BusinessLogicTranslation::getSingleton);
}

int Lift::openLift(bool forced)
{
    return request(forced ? LEGACY_MOT_LIFTIODOWNFORCE : LEGACY_MOT_LIFTIODOWN);
}

int Lift::openLift()
{
    return openLift(false);
}

int Lift::closeLift(bool forVacuum)
{
    return request(forVacuum ? LEGACY_MOT_LIFTIOUPVAC : LEGACY_MOT_LIFTIOUP);
}

int Lift::closeLift()
{
    return closeLift(false);
}

int Lift::moveLift(int percent)
{
    // Example: 0 sends LEGACY_MOT_LIFTIODOWN, 100 sends LEGACY_MOT_LIFTIOUP, and 40 sends
    // LEGACY_MOT_MOD_POS with 40; values outside 0 to 100 are sent as they are.
    if (percent == mciOpenPercent)
        return openLift(false);
    if (percent == mciClosedPercent)
        return closeLift(false);
    return request(LEGACY_MOT_MOD_POS, percent);
}

int Lift::stopLift()
{
    return request(LEGACY_MOT_MOD_STOP);
}

int Lift::getLiftState()
{
    return readAnswered(LEGACY_MOT_MOD_GET_STATE);
}

int Lift::getLiftSpeed()
{
    return readAnswered(LEGACY_MOT_MOD_GET_SPEED);
}

int Lift::setLiftSpeed(int percent)
{
    return request(LEGACY_MOT_MOD_SET_SPEED, percent);
}

int Lift::getLiftPosition()
{
    return readAnswered(LEGACY_MOT_MOD_GET_POS);
}

int Lift::readAnswered(unsigned long request)
{
    if (!isOpen())
        return mciNotOpened;
    int value = 0;
    const int answer = translate(request, reinterpret_cast<std::intptr_t>(&value));
    if (answer == 0)
        return value;
    // A positive answer such as 19 for an untranslated request is returned as 19; a negative
    // answer becomes mciRequestFailed.
    return answer > 0 ? answer : mciRequestFailed;
}

int Lift::getLiftVoltages(Voltages& voltages)
{
    // Each entry pairs a request with the field it fills, read in this order.
    const std::pair<unsigned long, int*> readings[] = {
        {LEGACY_MOT_MOD_GET_VOLTAGE_CUR, &voltages.current},
        {LEGACY_MOT_MOD_GET_VOLTAGE_AV, &voltages.average},
        {LEGACY_MOT_MOD_GET_VOLTAGE_MAX, &voltages.maximum},
    };
    for (const auto& reading : readings) {
        const int answer = request(reading.first, reinterpret_cast<std::intptr_t>(reading.second));
        // Stops at the first failure with -1 or -5; fields read before it keep their new values,
        // and later ones are left untouched.
        if (answer != 0)
            return answer;
    }
    return 0;
}
