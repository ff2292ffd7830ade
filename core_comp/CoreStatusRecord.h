/*
 * Defines the 45-byte status record, which the status push sends to the panel as command 4.
 * CoreStatusWriter::statusFrame hands the struct's memory to the frame builder exactly as it lies.
 * The field order, widths and packing are therefore the wire format. The static_asserts below stop
 * the build if the target is not little-endian, if the size differs from kStatusRecordSize, or if
 * any field leaves its offset.
 */
#pragma once

#include "core_comp/CoreProtocol.h"

#include <cstddef>
#include <cstdint>

namespace OZR_BRX2 {

// The status record: payload of command 4, pushed to the panel once per
// control cycle. It travels as it lies in memory, so its layout is a wire
// format: packed, little-endian, 45 bytes. Temperatures are tenths of a
// degree Celsius, times seconds, the lift position and vacuum percent.
struct __attribute__((packed)) CoreStatusRecord
{
    // Heater temperature of the reduced record: no value.
    static constexpr std::int32_t kNoHeaterTemperature = 20000;

    // This byte is set last, just before framing, from the core application's stored error.
    // CoreStatusWriter only zeroes it, in the reduced record.
    std::uint8_t lastError;
    std::uint8_t phaseType;
    std::uint16_t phaseNumber;
    std::uint16_t programTimeRemaining;
    std::uint16_t programTimeElapsed;
    std::uint16_t phaseTimeRemaining;
    std::uint16_t phaseTimeElapsed;
    // This is one byte, and the writer narrows the int vacuum reading into it with a cast, so a
    // reading above 255 wraps.
    std::uint8_t vacuum;
    // This field starts at the odd offset 13, so it is unaligned. Copy the value out rather than
    // binding a reference or pointer to it.
    std::uint16_t vacuumTimeRemaining;
    std::uint16_t vacuumTimeElapsed;
    std::uint8_t coreState;
    std::int32_t muffleTemperature;
    std::int32_t setTemperature;
    // The writer narrows this from an int as well, so a value of 300 arrives as 44.
    std::uint8_t liftPosition;
    std::uint32_t compressionValue;
    std::uint8_t compressionJoint;
    std::uint8_t pellets;
    std::uint8_t compressionWay;
    std::uint8_t startTemperatureReached;
    std::uint8_t vacuumStartRequest;
    std::uint8_t floodingStartRequest;
    std::uint8_t fastCoolDownStartRequest;
    std::uint8_t fastCoolDownStopRequest;
    std::uint8_t pressureDesired;
    std::uint8_t leakageTestValue;
    // A reduced record carries kNoHeaterTemperature here, and a full record carries the reading
    // passed in by the push.
    std::int32_t heaterTemperature;
};

// The struct is sent as raw memory, so byte order cannot be fixed field by field, and a big-endian
// target is rejected at compile time.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the record travels as little-endian memory");
static_assert(sizeof(CoreStatusRecord) == kStatusRecordSize, "the record is 45 bytes on the wire");
// Each check pins one field to its byte. Moving, resizing or inserting a field changes the wire
// format and fails these checks.
static_assert(offsetof(CoreStatusRecord, lastError) == 0, "wire layout");
static_assert(offsetof(CoreStatusRecord, phaseType) == 1, "wire layout");
static_assert(offsetof(CoreStatusRecord, phaseNumber) == 2, "wire layout");
static_assert(offsetof(CoreStatusRecord, programTimeRemaining) == 4, "wire layout");
static_assert(offsetof(CoreStatusRecord, programTimeElapsed) == 6, "wire layout");
static_assert(offsetof(CoreStatusRecord, phaseTimeRemaining) == 8, "wire layout");
static_assert(offsetof(CoreStatusRecord, phaseTimeElapsed) == 10, "wire layout");
static_assert(offsetof(CoreStatusRecord, vacuum) == 12, "wire layout");
static_assert(offsetof(CoreStatusRecord, vacuumTimeRemaining) == 13, "wire layout");
static_assert(offsetof(CoreStatusRecord, vacuumTimeElapsed) == 15, "wire layout");
static_assert(offsetof(CoreStatusRecord, coreState) == 17, "wire layout");
static_assert(offsetof(CoreStatusRecord, muffleTemperature) == 18, "wire layout");
static_assert(offsetof(CoreStatusRecord, setTemperature) == 22, "wire layout");
static_assert(offsetof(CoreStatusRecord, liftPosition) == 26, "wire layout");
static_assert(offsetof(CoreStatusRecord, compressionValue) == 27, "wire layout");
static_assert(offsetof(CoreStatusRecord, compressionJoint) == 31, "wire layout");
static_assert(offsetof(CoreStatusRecord, pellets) == 32, "wire layout");
static_assert(offsetof(CoreStatusRecord, compressionWay) == 33, "wire layout");
static_assert(offsetof(CoreStatusRecord, startTemperatureReached) == 34, "wire layout");
static_assert(offsetof(CoreStatusRecord, vacuumStartRequest) == 35, "wire layout");
static_assert(offsetof(CoreStatusRecord, floodingStartRequest) == 36, "wire layout");
static_assert(offsetof(CoreStatusRecord, fastCoolDownStartRequest) == 37, "wire layout");
static_assert(offsetof(CoreStatusRecord, fastCoolDownStopRequest) == 38, "wire layout");
static_assert(offsetof(CoreStatusRecord, pressureDesired) == 39, "wire layout");
static_assert(offsetof(CoreStatusRecord, leakageTestValue) == 40, "wire layout");
static_assert(offsetof(CoreStatusRecord, heaterTemperature) == 41, "wire layout");

} // namespace OZR_BRX2
