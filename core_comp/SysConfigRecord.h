/*
 * Declares the fixed 352-byte configuration record sent to the panel and pins its layout with
 * compile-time checks. A change to a field's type, order or size then stops the build instead of
 * silently shifting the wire format. SysConfigRecordField lets code choose one int32 field through
 * a pointer to member and read or write it on any record.
 */
#pragma once

#include <cstddef>
#include <cstdint>

namespace OZR_BRX2 {

// The system-configuration record: what the panel knows of the oven. It is
// sent to the panel byte for byte as it lies in memory (reply of command 5),
// so its layout is a wire format: packed, little-endian, 352 bytes. Texts
// hold at most 31 characters, are zero-padded and always end in a zero byte.
// The struct is aligned to 8 so that every counter lies on its natural
// boundary and can be changed with atomic operations.
struct __attribute__((packed, aligned(8))) SysConfigRecord
{
    // All six text fields use this size, so changing it moves every offset after serial_number and
    // breaks the checks below.
    static constexpr std::size_t kTextSize = 32;

    char serial_number[kTextSize];
    std::int32_t vacuum_calibration;
    std::int32_t factory_offset;
    char name[kTextSize];
    std::int32_t lift_speed;
    std::int32_t standby_temperature;
    std::int32_t sound;
    std::int32_t user_offset;
    std::int32_t cleaning_enabled;
    std::int32_t position;
    std::int32_t operating_minutes;
    std::int32_t burning_minutes_device;
    std::int32_t burning_minutes_muffel;
    std::int32_t burning_minutes_clean;
    std::int32_t online_time;
    // number_programs ends at 120, a multiple of 8, so bsp_revision lands on its natural boundary
    // without padding, which packed would not insert anyway.
    std::int32_t number_programs;
    // Board-support revision: build in bits 0-23, minor in 24-31, major in
    // 32-39.
    std::uint64_t bsp_revision;
    // As an example of the revision packing, major 2, minor 5, build 17 is stored as (2 << 32) |
    // (5 << 24) | 17.
    std::int32_t oven_type;
    std::int32_t core_start_time;
    std::int32_t evac_time;
    std::int32_t warning_operating_minutes;
    std::int32_t warning_burning_minutes;
    std::int32_t eco_standby_temperature;
    std::int32_t active_standby;
    std::int32_t min_standby_temperature;
    std::int32_t max_standby_temperature;
    std::int32_t warning_clean_burning_minutes;
    // missing_module starts at 168, directly after the 4-byte warning_clean_burning_minutes at
    // 164.
    char missing_module[kTextSize];
    std::int32_t programs_vac;
    std::int32_t programs_press;
    std::int32_t programs_sinter;
    std::int32_t programs_sinterspeed;
    std::int32_t programs_cleanfiring;
    std::int32_t programs_tempjustage;
    // The four 32-byte date texts run from 224 to 352 and end exactly at the record's asserted
    // size.
    char date_cleanfiring[kTextSize];
    char date_tempjustage[kTextSize];
    char date_vacjustage[kTextSize];
    char date_firstrun[kTextSize];
};

// One of the record's integer fields.
using SysConfigRecordField = std::int32_t SysConfigRecord::*;

// The record goes out as raw memory, so on a big-endian build every integer would reach the panel
// byte-reversed.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the record travels as little-endian memory");
// 352 is 224 bytes of leading fields plus four 32-byte texts; aligned(8) rounds sizeof up to a
// multiple of 8, which 352 already is.
static_assert(sizeof(SysConfigRecord) == 352, "the record is 352 bytes on the wire");
// aligned(8) on a packed struct raises the alignment of the whole record while members keep their
// unpadded offsets, so each counter whose offset is a multiple of 4 is naturally aligned in every
// instance.
static_assert(alignof(SysConfigRecord) == 8, "counters must lie on their natural boundary");
// Each check fixes one field's place on the wire; inserting, removing or resizing a field makes
// the checks of all later fields fail.
static_assert(offsetof(SysConfigRecord, serial_number) == 0, "wire layout");
static_assert(offsetof(SysConfigRecord, vacuum_calibration) == 32, "wire layout");
static_assert(offsetof(SysConfigRecord, factory_offset) == 36, "wire layout");
static_assert(offsetof(SysConfigRecord, name) == 40, "wire layout");
static_assert(offsetof(SysConfigRecord, lift_speed) == 72, "wire layout");
static_assert(offsetof(SysConfigRecord, standby_temperature) == 76, "wire layout");
static_assert(offsetof(SysConfigRecord, sound) == 80, "wire layout");
static_assert(offsetof(SysConfigRecord, user_offset) == 84, "wire layout");
static_assert(offsetof(SysConfigRecord, cleaning_enabled) == 88, "wire layout");
static_assert(offsetof(SysConfigRecord, position) == 92, "wire layout");
static_assert(offsetof(SysConfigRecord, operating_minutes) == 96, "wire layout");
static_assert(offsetof(SysConfigRecord, burning_minutes_device) == 100, "wire layout");
static_assert(offsetof(SysConfigRecord, burning_minutes_muffel) == 104, "wire layout");
static_assert(offsetof(SysConfigRecord, burning_minutes_clean) == 108, "wire layout");
static_assert(offsetof(SysConfigRecord, online_time) == 112, "wire layout");
static_assert(offsetof(SysConfigRecord, number_programs) == 116, "wire layout");
// bsp_revision is the record's only 64-bit field, so it is the only one that needs an 8-byte
// boundary.
static_assert(offsetof(SysConfigRecord, bsp_revision) == 120, "wire layout");
static_assert(offsetof(SysConfigRecord, oven_type) == 128, "wire layout");
static_assert(offsetof(SysConfigRecord, core_start_time) == 132, "wire layout");
static_assert(offsetof(SysConfigRecord, evac_time) == 136, "wire layout");
static_assert(offsetof(SysConfigRecord, warning_operating_minutes) == 140, "wire layout");
static_assert(offsetof(SysConfigRecord, warning_burning_minutes) == 144, "wire layout");
static_assert(offsetof(SysConfigRecord, eco_standby_temperature) == 148, "wire layout");
static_assert(offsetof(SysConfigRecord, active_standby) == 152, "wire layout");
static_assert(offsetof(SysConfigRecord, min_standby_temperature) == 156, "wire layout");
static_assert(offsetof(SysConfigRecord, max_standby_temperature) == 160, "wire layout");
static_assert(offsetof(SysConfigRecord, warning_clean_burning_minutes) == 164, "wire layout");
static_assert(offsetof(SysConfigRecord, missing_module) == 168, "wire layout");
static_assert(offsetof(SysConfigRecord, programs_vac) == 200, "wire layout");
static_assert(offsetof(SysConfigRecord, programs_press) == 204, "wire layout");
static_assert(offsetof(SysConfigRecord, programs_sinter) == 208, "wire layout");
static_assert(offsetof(SysConfigRecord, programs_sinterspeed) == 212, "wire layout");
static_assert(offsetof(SysConfigRecord, programs_cleanfiring) == 216, "wire layout");
static_assert(offsetof(SysConfigRecord, programs_tempjustage) == 220, "wire layout");
static_assert(offsetof(SysConfigRecord, date_cleanfiring) == 224, "wire layout");
static_assert(offsetof(SysConfigRecord, date_tempjustage) == 256, "wire layout");
static_assert(offsetof(SysConfigRecord, date_vacjustage) == 288, "wire layout");
static_assert(offsetof(SysConfigRecord, date_firstrun) == 320, "wire layout");

} // namespace OZR_BRX2
