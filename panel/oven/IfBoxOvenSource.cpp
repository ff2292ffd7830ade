/*
 * Gives the interface box its view of the ovens. instance() returns whatever source setInstance
 * last installed; otherwise it returns a built-in source. The built-in source forwards each read
 * to the facade's oven value source, and the running programs to the state machines' source.
 * Installing nullptr switches back to the built-in source.
 */
#include "panel/oven/IfBoxOvenSource.h"

#include "panel/oven/KxOvenStateSource.h"
#include "panel/oven/OvenValueSource.h"

namespace {

// Reads the oven objects' value source and the state machines' source,
// which the facade installs.
class FacadeOvens : public IfBoxOvenSource
{
public:
    int getOvenMainState(int oven) override
    {
        OvenValueSource* source = OvenValueSource::instance();
        // Without a value source every oven reads as missing: main state 5, type and both
        // pressures 0, and -1 for the remaining vacuum time and the evacuation time below.
        return source ? source->getOvenMainState(oven) : 5;
    }
    int getOvenType(int oven) override
    {
        OvenValueSource* source = OvenValueSource::instance();
        return source ? source->getOvenType(oven) : 0;
    }
    int getOvenPressure(int oven) override
    {
        OvenValueSource* source = OvenValueSource::instance();
        return source ? source->getOvenPressure(oven) : 0;
    }
    int getOvenPressureDesired(int oven) override
    {
        OvenValueSource* source = OvenValueSource::instance();
        return source ? source->getOvenPressureDesired(oven) : 0;
    }
    int getOvenRemainingVacTime(int oven) override
    {
        OvenValueSource* source = OvenValueSource::instance();
        return source ? source->getOvenRemainingVacTime(oven) : -1;
    }
    int getOvenEvacTimes(int oven) override
    {
        OvenValueSource* source = OvenValueSource::instance();
        return source ? source->getOvenEvacTimes(oven) : -1;
    }
    QVariantMap getRunningProgram(int oven) override
    {
        // An oven number with no entry gives an empty map.
        return KxOvenStateSource::instance().getRunningPrograms().value(oven);
    }
};

FacadeOvens s_facadeOvens;
IfBoxOvenSource* s_instance = nullptr;

} // namespace

IfBoxOvenSource::~IfBoxOvenSource() = default;

IfBoxOvenSource& IfBoxOvenSource::instance()
{
    if (s_instance)
        return *s_instance;
    return s_facadeOvens;
}

void IfBoxOvenSource::setInstance(IfBoxOvenSource* source)
{
    s_instance = source;
}
