/*
 * Fills the status record in three ways, and statusFrame then wraps the record's raw bytes in a
 * command-4 reply frame. The full push path and the refresh path share the program, request and
 * reading writers. They differ only in that the refresh path leaves the press fields and the
 * desired pressure as the last push wrote them. A null pressure or compression front-end yields
 * zero values, except that the joint becomes kNoPressJoint. Only the reduced path touches
 * lastError, by zeroing it; the caller sets it before framing.
 */
#include "core_comp/CoreStatusWriter.h"

#include "core_comp/CoreFrameBuilder.h"

#include <cstring>

namespace OZR_BRX2 {

namespace {
// Joint reported without a press.
constexpr std::uint8_t kNoPressJoint = 1;
} // namespace

// The pressure and compression pointers may be null, and each use checks them. The program runner
// is held by reference, so it must outlive the writer.
CoreStatusWriter::CoreStatusWriter(ICoreProgramRunner& programRunner, ICorePressure* pressure,
                                   ICoreCompression* compression)
    : mProgramRunner(programRunner)
    , mpPressure(pressure)
    , mpCompression(compression)
{}

void CoreStatusWriter::writeRecord(CoreStatusRecord& record, CoreStates state, const Readings& readings) const
{
    writePress(record);
    // Passing true here also writes pressureDesired, which the refresh path skips.
    writeProgram(record, readings.muffleTemperature, true);
    writeRequests(record);
    writeReadings(record, state, readings);
}

void CoreStatusWriter::refreshRecord(CoreStatusRecord& record, CoreStates state, const Readings& readings) const
{
    writeProgram(record, readings.muffleTemperature, false);
    writeRequests(record);
    writeReadings(record, state, readings);
}

void CoreStatusWriter::writeReducedRecord(CoreStatusRecord& record, CoreStates state, int temperature)
{
    // Zeroing first clears every program, press and request field, as well as lastError. This
    // keeps values from an earlier full record out of the reduced one.
    std::memset(&record, 0, sizeof record);
    record.coreState = state;
    record.muffleTemperature = temperature;
    record.setTemperature = temperature;
    record.heaterTemperature = CoreStatusRecord::kNoHeaterTemperature;
}

ByteVector CoreStatusWriter::statusFrame(const CoreStatusRecord& record)
{
    // The payload is sizeof record bytes, which the static_assert fixes at 45, copied straight
    // from memory.
    return CoreFrameBuilder(D_COMU_CMD_GET_STATUS, kDirectionReply).bytes(&record, sizeof record).frame();
}

void CoreStatusWriter::writePress(CoreStatusRecord& record) const
{
    record.compressionValue = mpCompression ? mpCompression->getCompression() : 0;
    // Without a compression front-end the joint reads kNoPressJoint, while the value and the way
    // both read 0.
    record.compressionJoint = mpCompression ? mpCompression->getJoint() : kNoPressJoint;
    record.compressionWay = mpCompression ? mpCompression->getCompressionWay() : 0;
}

void CoreStatusWriter::writeProgram(CoreStatusRecord& record, int muffleTemperature, bool withPressure) const
{
    const bool running = mProgramRunner.isRunning();
    // When no program runs, a value-initialised Status is used, so every program field takes that
    // type's default.
    const ICoreProgramRunner::Status program = running ? mProgramRunner.getStatus() : ICoreProgramRunner::Status{};
    record.phaseType = program.phaseType;
    record.phaseNumber = program.phaseNumber;
    record.programTimeRemaining = program.programTimeRemaining;
    record.programTimeElapsed = program.programTimeElapsed;
    record.phaseTimeRemaining = program.phaseTimeRemaining;
    record.phaseTimeElapsed = program.phaseTimeElapsed;
    record.vacuumTimeRemaining = program.vacuumTimeRemaining;
    record.vacuumTimeElapsed = program.vacuumTimeElapsed;
    // Without a running program, the set temperature copies the measured one. For example, a
    // measured 8500 shows 8500 in both fields.
    record.setTemperature = running ? program.setTemperature : muffleTemperature;
    record.pellets = program.pellets;
    record.startTemperatureReached = program.startTemperatureReached;
    if (withPressure)
        record.pressureDesired = program.pressureDesired;
}

void CoreStatusWriter::writeRequests(CoreStatusRecord& record) const
{
    const ICorePressure::RequestFlags flags =
        mpPressure ? mpPressure->getRequestFlags() : ICorePressure::RequestFlags{};
    record.vacuumStartRequest = flags.vacuumStart;
    record.floodingStartRequest = flags.floodingStart;
    record.fastCoolDownStartRequest = flags.fastCoolDownStart;
    record.fastCoolDownStopRequest = flags.fastCoolDownStop;
    record.leakageTestValue = static_cast<std::uint8_t>(mpPressure ? mpPressure->getLeakageResult() : 0);
}

void CoreStatusWriter::writeReadings(CoreStatusRecord& record, CoreStates state, const Readings& readings)
{
    record.coreState = state;
    record.muffleTemperature = readings.muffleTemperature;
    // These narrowing casts wrap modulo 256, so a lift position or vacuum outside 0..255 arrives
    // altered.
    record.liftPosition = static_cast<std::uint8_t>(readings.liftPosition);
    record.vacuum = static_cast<std::uint8_t>(readings.vacuum);
    record.heaterTemperature = readings.heaterTemperature;
}

} // namespace OZR_BRX2
