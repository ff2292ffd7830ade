#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CoreStates.h"
#include "core_comp/CoreStatusRecord.h"
#include "core_comp/ICoreCompression.h"
#include "core_comp/ICorePressure.h"
#include "core_comp/ICoreProgramRunner.h"

namespace OZR_BRX2 {

// Fills the status record from the readings of one cycle, the front-ends
// and the program runner. The error byte is the core application's.
class CoreStatusWriter
{
public:
    // Tenths of a degree Celsius and percent.
    struct Readings
    {
        int muffleTemperature = 0;
        int liftPosition = 0;
        int vacuum = 0;
        int heaterTemperature = 0;
    };

    CoreStatusWriter(ICoreProgramRunner& programRunner, ICorePressure* pressure, ICoreCompression* compression);

    // The record of a status push.
    void writeRecord(CoreStatusRecord& record, CoreStates state, const Readings& readings) const;
    // The record as the status request refreshes it: the press values and
    // the desired pressure stay as the last push left them.
    void refreshRecord(CoreStatusRecord& record, CoreStates state, const Readings& readings) const;
    // The record of the states without program or device values: zero but
    // for the state and the temperature.
    static void writeReducedRecord(CoreStatusRecord& record, CoreStates state, int temperature);

    // [4, 0xFF, 0x00, 0x31, record]
    static ByteVector statusFrame(const CoreStatusRecord& record);

private:
    void writePress(CoreStatusRecord& record) const;
    // The program values; the desired pressure only with withPressure.
    void writeProgram(CoreStatusRecord& record, int muffleTemperature, bool withPressure) const;
    void writeRequests(CoreStatusRecord& record) const;
    static void writeReadings(CoreStatusRecord& record, CoreStates state, const Readings& readings);

    ICoreProgramRunner& mProgramRunner;
    ICorePressure* mpPressure;
    ICoreCompression* mpCompression;
};

} // namespace OZR_BRX2
