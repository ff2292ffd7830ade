/*
 * Prints regulator records for the development log and decides whether a hold compensation has any
 * effect; yesNo turns the three flags into "true" or "false" for the control set block.
 */
#include "controlUnit/RegulatorRecord.h"

#include "DevelopmentLog/ConsolePrintOut.h"

namespace {
const char* yesNo(bool flag)
{
    return flag ? "true" : "false";
}
} // namespace

bool RegulatorRecord::Smoothing::hasCompensation() const
{
    // A nonzero offset alone is enough. The polynomial counts only when a coefficient is nonzero
    // and its time window is not empty, so a1 0.2 with timeBeg and timeEnd both 60 gives false.
    return tOffset != 0.0 || ((a0 != 0.0 || a1 != 0.0 || a2 != 0.0) && timeBeg < timeEnd);
}

void RegulatorRecord::Smoothing::printCompensation(const char* prefix) const
{
    // timeBeg is passed three times: twice for the terms of the formula and once as the start of
    // the window.
    ConsolePrintOut::printInfo(
        "%sCOMPENSATION F(t) : %f + %f*(t-(%d)) + %f*pow(t-(%d),2), t=[%d..%d], y=[%f..%f], offset %f\n", prefix, a0,
        a1, timeBeg, a2, timeBeg, timeBeg, timeEnd, bottomLimit, topLimit, tOffset);
}

void RegulatorRecord::printControlSet() const
{
    ConsolePrintOut::printInfo("@@@ REGULATOR CONTROL SET\n\tPID[%d] Standby=%s Hold=%s Gradient=%s '%s'\n"
                               "\tPcoef=%f Icoef=%f Dcoef=%f Tbase=%4.2f\n\tESum Min=%f Max=%f Init=%f\n"
                               "\tThresholds Lo=%f Hi=%f\n\tTemperature min=%d max=%d Smooth=%u\n",
                               index, yesNo(standby), yesNo(hold), yesNo(gradient), name, Kp, Ki, Kd, Ta, eSumLow,
                               eSumHigh, eSumInit, yLimLo, yLimHi, tempLow, tempHigh, smoothing.smoothingSteps);
    smoothing.printCompensation("\t");
}

void RegulatorRecord::printSummary() const
{
    ConsolePrintOut::printInfo("@@@ REGULATOR % 3d. '%15s' P=%f I=%f D=%f t=%4.2f T [%d .. %d] Smooth=%u\n", index,
                               name, Kp, Ki, Kd, Ta, tempLow, tempHigh, smoothing.smoothingSteps);
}
