/*
 * Maps each of the five program kinds from an old program's named values to the keys of the new
 * kind, one row per key, grouped by kind. Each row gives the kind, when it holds, the old names it
 * reads, the target key, a conversion, a number and a limit key. For Sinter, the WithPreDry and
 * WithoutPreDry rows exclude each other. So keys such as Process/Sinter, Process/PreDry/StartTemp
 * and Process/PreDry/Lift appear twice, but only one of their rows applies to a given old program.
 * The row count is taken from the array size, so adding a row changes it with no other edit.
 */
#include "Interfaces/DataInterface/OldProgramKindTable.h"

namespace {

using When = OldProgramKindRow::When;
using Conversion = OldProgramKindRow::Conversion;

// Short aliases keep each row on one line. A kAlways row holds whatever names the old program has.
// Every Single, Double, Press and Dry row uses it, so only Sinter rows depend on the presence of
// "enable_predry".
constexpr When kAlways = When::Always;
// These are the eight Sinter rows read when a pre-drying exists. They take the start, dry
// temperature, durations and lift from old names. Here Process/Sinter follows the old flag
// "enable_sinter", while the rows without pre-drying set it to the constant 1.
constexpr When kWithPreDry = When::WithPreDry;
// Every row of this group has empty old names, so nothing is read from the old program. The values
// come from constants or from the limits of the new keys. StartTemp, DryDuration and Lift take
// their own key's minimum, because number is 0 and the limit key is the key itself. PreDryEnabled
// is set to 0.
constexpr When kWithoutPreDry = When::WithoutPreDry;
// One old name may feed several keys. In both Single and Double, "predry_temp" is copied into
// TempP1, TempP2, TempP3, PreVacuum/Temp and Heat/StartTemp, so five new values start equal.
constexpr Conversion kCopy = Conversion::Copy;
// Any non-zero old integer becomes true. For example, "enable_cooldown" 2 gives
// Process/Cool/Enabled true, and 0 gives false. Double's "enable_heating2" and Sinter's three
// "enable_cooldown_control" flags convert the same way.
constexpr Conversion kFlag = Conversion::Flag;
// Constant rows read no old name, and their number is the value written. Lifts get 100,
// Process/Press/Enabled gets 1, and Sinter's PreDry/StartPos gets 0. In rows of other conversions
// the number is 0, except the DryTemp row that uses MinimumOf with 15.
constexpr Conversion kConstant = Conversion::Constant;
// Only the four Sinter Phase1 rows are clamped: heat start temperature, heating time, burn
// temperature and burn time. The other conversions are spelled out in full. LargerOf on
// "vac_temp,predry_temp" with 400 and 450 gives 450. MinimumOf for DryTemp with a StartTemp
// minimum of 20 gives 20 + 15 = 35. GradientDuration with a maximum gradient of 60 gives 900 / 30
// = 30, and with 7 gives 900 / 3.5 = 257.14, so 257. CoolingMode reads three old flags into one
// key.
constexpr Conversion kClamped = Conversion::Clamped;

} // namespace

// clang-format off
const OldProgramKindRow kOldProgramKindRows[] = {
    // Single (old class "Cprogram")
    {"Single", kAlways, "predry_lift1", "Process/PreDry/LiftP1", kCopy, 0, nullptr},
    {"Single", kAlways, "predry_lift2", "Process/PreDry/LiftP2", kCopy, 0, nullptr},
    {"Single", kAlways, "predry_lift3", "Process/PreDry/LiftP3", kCopy, 0, nullptr},
    {"Single", kAlways, "predry_time", "Process/PreDry/Duration", kCopy, 0, nullptr},
    {"Single", kAlways, "predry_time1", "Process/PreDry/DurationP1", kCopy, 0, nullptr},
    {"Single", kAlways, "predry_time2", "Process/PreDry/DurationP2", kCopy, 0, nullptr},
    {"Single", kAlways, "predry_temp", "Process/PreDry/TempP1", kCopy, 0, nullptr},
    {"Single", kAlways, "predry_temp", "Process/PreDry/TempP2", kCopy, 0, nullptr},
    {"Single", kAlways, "predry_temp", "Process/PreDry/TempP3", kCopy, 0, nullptr},
    {"Single", kAlways, "predry_temp", "Process/PreDry/PreVacuum/Temp", kCopy, 0, nullptr},
    {"Single", kAlways, "predry_temp", "Process/Heat/StartTemp", kCopy, 0, nullptr},
    {"Single", kAlways, "burn_temp", "Process/Burn/Temp", kCopy, 0, nullptr},
    {"Single", kAlways, "burn_time", "Process/Burn/Duration", kCopy, 0, nullptr},
    {"Single", kAlways, "enable_cooldown", "Process/Cool/Enabled", kFlag, 0, nullptr},
    {"Single", kAlways, "cool_pos", "Process/Cool/Lift", kCopy, 0, nullptr},
    {"Single", kAlways, "cool_temp", "Process/Cool/Temp", kCopy, 0, nullptr},
    {"Single", kAlways, "cool_time", "Process/Cool/Duration", kCopy, 0, nullptr},
    {"Single", kAlways, "prevac_time", "Process/PreDry/PreVacuum/Duration", kCopy, 0, nullptr},
    {"Single", kAlways, "prevac_pressure", "Process/PreDry/PreVacuum/Pressure", kCopy, 0, nullptr},
    {"Single", kAlways, "", "Process/PreDry/PreVacuum/Lift", kConstant, 100, nullptr},
    {"Single", kAlways, "heating_time", "Process/Heat/Duration", kCopy, 0, nullptr},
    {"Single", kAlways, "vac_time", "Process/Heat/VacDuration", kCopy, 0, nullptr},
    {"Single", kAlways, "vac_temp,predry_temp", "Process/Heat/Temp", Conversion::LargerOf, 0, nullptr},

    // Double (old class "Cdualheatprogram")
    {"Double", kAlways, "enable_heating2", "Process/Phase2/Enabled", kFlag, 0, nullptr},
    {"Double", kAlways, "enable_cooldown", "Process/Cool/Enabled", kFlag, 0, nullptr},
    {"Double", kAlways, "predry_lift1", "Process/PreDry/LiftP1", kCopy, 0, nullptr},
    {"Double", kAlways, "predry_lift2", "Process/PreDry/LiftP2", kCopy, 0, nullptr},
    {"Double", kAlways, "predry_lift3", "Process/PreDry/LiftP3", kCopy, 0, nullptr},
    {"Double", kAlways, "predry_temp", "Process/PreDry/TempP1", kCopy, 0, nullptr},
    {"Double", kAlways, "predry_temp", "Process/PreDry/TempP2", kCopy, 0, nullptr},
    {"Double", kAlways, "predry_temp", "Process/PreDry/TempP3", kCopy, 0, nullptr},
    {"Double", kAlways, "predry_temp", "Process/PreDry/PreVacuum/Temp", kCopy, 0, nullptr},
    {"Double", kAlways, "predry_temp", "Process/Heat/StartTemp", kCopy, 0, nullptr},
    {"Double", kAlways, "predry_time", "Process/PreDry/Duration", kCopy, 0, nullptr},
    {"Double", kAlways, "predry_time1", "Process/PreDry/DurationP1", kCopy, 0, nullptr},
    {"Double", kAlways, "predry_time2", "Process/PreDry/DurationP2", kCopy, 0, nullptr},
    {"Double", kAlways, "prevac_time", "Process/PreDry/PreVacuum/Duration", kCopy, 0, nullptr},
    {"Double", kAlways, "prevac_pressure", "Process/PreDry/PreVacuum/Pressure", kCopy, 0, nullptr},
    {"Double", kAlways, "", "Process/PreDry/PreVacuum/Lift", kConstant, 100, nullptr},
    {"Double", kAlways, "heating_time1", "Process/Heat/Duration", kCopy, 0, nullptr},
    {"Double", kAlways, "", "Process/Heat/Lift", kConstant, 100, nullptr},
    {"Double", kAlways, "vac_pressure1", "Process/Heat/Pressure", kCopy, 0, nullptr},
    {"Double", kAlways, "vac_temp1", "Process/Heat/Temp", kCopy, 0, nullptr},
    {"Double", kAlways, "vac_time1", "Process/Heat/VacDuration", kCopy, 0, nullptr},
    {"Double", kAlways, "burn_temp1", "Process/Burn/Temp", kCopy, 0, nullptr},
    {"Double", kAlways, "burn_time1", "Process/Burn/Duration", kCopy, 0, nullptr},
    {"Double", kAlways, "heating_time2", "Process/Phase2/Heat/Duration", kCopy, 0, nullptr},
    {"Double", kAlways, "", "Process/Phase2/Heat/Lift", kConstant, 100, nullptr},
    {"Double", kAlways, "vac_pressure2", "Process/Phase2/Heat/Pressure", kCopy, 0, nullptr},
    {"Double", kAlways, "vac_temp2", "Process/Phase2/Heat/Temp", kCopy, 0, nullptr},
    {"Double", kAlways, "vac_time2", "Process/Phase2/Heat/VacDuration", kCopy, 0, nullptr},
    {"Double", kAlways, "burn_temp2", "Process/Phase2/Burn/Temp", kCopy, 0, nullptr},
    {"Double", kAlways, "burn_time2", "Process/Phase2/Burn/Duration", kCopy, 0, nullptr},
    {"Double", kAlways, "cool_pos", "Process/Cool/Lift", kCopy, 0, nullptr},
    {"Double", kAlways, "cool_temp", "Process/Cool/Temp", kCopy, 0, nullptr},
    {"Double", kAlways, "cool_time", "Process/Cool/Duration", kCopy, 0, nullptr},

    // Press (old class "Cpressprogram")
    {"Press", kAlways, "heat_start_temp", "Process/Heat/StartTemp", kCopy, 0, nullptr},
    {"Press", kAlways, "heating_time", "Process/Heat/Duration", kCopy, 0, nullptr},
    {"Press", kAlways, "burn_temp", "Process/Burn/Temp", kCopy, 0, nullptr},
    {"Press", kAlways, "burn_time", "Process/Burn/Duration", kCopy, 0, nullptr},
    {"Press", kAlways, "pallet_num", "Process/Press/PelletCount", kCopy, 0, nullptr},
    {"Press", kAlways, "enable_cooldown", "Process/Cool/Enabled", kFlag, 0, nullptr},
    {"Press", kAlways, "cool_pos", "Process/Cool/Lift", kCopy, 0, nullptr},
    {"Press", kAlways, "cool_temp", "Process/Cool/Temp", kCopy, 0, nullptr},
    {"Press", kAlways, "cool_time", "Process/Cool/Duration", kCopy, 0, nullptr},
    {"Press", kAlways, "compression_time1", "Process/Press/PressureTime1", kCopy, 0, nullptr},
    {"Press", kAlways, "compression_time2", "Process/Press/PressureTime2", kCopy, 0, nullptr},
    {"Press", kAlways, "", "Process/Press/Enabled", kConstant, 1, nullptr},
    {"Press", kAlways, "compression_joint1", "Process/Press/PressureLevel1", Conversion::PressureLevel, 0, nullptr},
    {"Press", kAlways, "compression_joint2", "Process/Press/PressureLevel2", Conversion::PressureLevel, 0, nullptr},

    // Dry (old class "Csprintprogram")
    {"Dry", kAlways, "predry_temp", "Process/PreDry/Temp", kCopy, 0, nullptr},
    {"Dry", kAlways, "prog_pos", "Process/PreDry/Lift", kCopy, 0, nullptr},
    {"Dry", kAlways, "heating_time", "Process/Heat/Duration", kCopy, 0, nullptr},
    {"Dry", kAlways, "", "Process/Heat/Lift", kConstant, 100, nullptr},
    {"Dry", kAlways, "burn_temp", "Process/Burn/Temp", kCopy, 0, nullptr},
    {"Dry", kAlways, "burn_time", "Process/Burn/Duration", kCopy, 0, nullptr},
    {"Dry", kAlways, "cool_time", "Process/Cool/Duration", kCopy, 0, nullptr},
    {"Dry", kAlways, "cool_temp", "Process/Cool/Temp", kCopy, 0, nullptr},
    {"Dry", kAlways, "cool_pos", "Process/Cool/Lift", kCopy, 0, nullptr},
    {"Dry", kAlways, "enable_cooldown", "Process/Cool/Enabled", kFlag, 0, nullptr},

    // Sinter (old class "Csinterprogram")
    {"Sinter", kWithPreDry, "enable_predry", "Process/PreDryEnabled", kFlag, 0, nullptr},
    {"Sinter", kWithPreDry, "enable_sinter", "Process/Sinter", kFlag, 0, nullptr},
    {"Sinter", kWithPreDry, "predry_start_temp", "Process/PreDry/StartTemp", kCopy, 0, nullptr},
    {"Sinter", kWithPreDry, "", "Process/PreDry/StartPos", kConstant, 0, nullptr},
    {"Sinter", kWithPreDry, "predry_pos", "Process/PreDry/Lift", kCopy, 0, nullptr},
    {"Sinter", kWithPreDry, "predry_temp", "Process/PreDry/DryTemp", kCopy, 0, nullptr},
    {"Sinter", kWithPreDry, "predry_time", "Process/PreDry/DryDuration", kCopy, 0, nullptr},
    {"Sinter", kWithPreDry, "predry_heating_time", "Process/PreDry/HeatingDuration", kCopy, 0, nullptr},
    {"Sinter", kWithoutPreDry, "", "Process/Sinter", kConstant, 1, nullptr},
    {"Sinter", kWithoutPreDry, "", "Process/PreDry/StartTemp", Conversion::MinimumOf, 0, "Process/PreDry/StartTemp"},
    {"Sinter", kWithoutPreDry, "", "Process/PreDry/DryTemp", Conversion::MinimumOf, 15, "Process/PreDry/StartTemp"},
    {"Sinter", kWithoutPreDry, "", "Process/PreDryEnabled", kConstant, 0, nullptr},
    {"Sinter", kWithoutPreDry, "", "Process/PreDry/DryDuration", Conversion::MinimumOf, 0, "Process/PreDry/DryDuration"},
    {"Sinter", kWithoutPreDry, "", "Process/PreDry/StartPos", kConstant, 0, nullptr},
    {"Sinter", kWithoutPreDry, "", "Process/PreDry/Lift", Conversion::MinimumOf, 0, "Process/PreDry/Lift"},
    {"Sinter", kWithoutPreDry, "", "Process/PreDry/HeatingDuration", Conversion::GradientDuration, 0,
     "Process/PreDry/Gradient"},
    {"Sinter", kAlways, "enable_heating1", "Process/Phase1/Enabled", kFlag, 0, nullptr},
    {"Sinter", kAlways, "heat_start_temp", "Process/Phase1/Heat/StartTemp", kClamped, 0, nullptr},
    {"Sinter", kAlways, "heating_time1", "Process/Phase1/Heat/Duration", kClamped, 0, nullptr},
    {"Sinter", kAlways, "burn_temp1", "Process/Phase1/Burn/Temp", kClamped, 0, nullptr},
    {"Sinter", kAlways, "burn_time1", "Process/Phase1/Burn/Duration", kClamped, 0, nullptr},
    {"Sinter", kAlways, "", "Process/Phase1/Heat/Lift", kConstant, 100, nullptr},
    {"Sinter", kAlways, "heating_time2", "Process/Phase2/Heat/Duration", kCopy, 0, nullptr},
    {"Sinter", kAlways, "", "Process/Phase2/Heat/Lift", kConstant, 100, nullptr},
    {"Sinter", kAlways, "burn_temp2", "Process/Phase2/Burn/Temp", kCopy, 0, nullptr},
    {"Sinter", kAlways, "burn_time2", "Process/Phase2/Burn/Duration", kCopy, 0, nullptr},
    {"Sinter", kAlways, "heating_time3", "Process/Phase3/Heat/Duration", kCopy, 0, nullptr},
    {"Sinter", kAlways, "", "Process/Phase3/Heat/Lift", kConstant, 100, nullptr},
    {"Sinter", kAlways, "burn_time3", "Process/Phase3/Burn/Duration", kCopy, 0, nullptr},
    {"Sinter", kAlways, "burn_temp3", "Process/Phase3/Burn/Temp", kCopy, 0, nullptr},
    {"Sinter", kAlways, "enable_cooldown_control1", "Process/Cooling/CoolP1/Control", kFlag, 0, nullptr},
    {"Sinter", kAlways, "cool_grad_time1", "Process/Cooling/CoolP1/Duration", kCopy, 0, nullptr},
    {"Sinter", kAlways, "cool_hold_time1", "Process/Cooling/CoolP1/HoldTime", kCopy, 0, nullptr},
    {"Sinter", kAlways, "cool_pos1", "Process/Cooling/CoolP1/Lift", kCopy, 0, nullptr},
    {"Sinter", kAlways, "cool_temp1", "Process/Cooling/CoolP1/Temp", kCopy, 0, nullptr},
    {"Sinter", kAlways, "enable_cooldown_control2", "Process/Cooling/CoolP2/Control", kFlag, 0, nullptr},
    {"Sinter", kAlways, "cool_grad_time2", "Process/Cooling/CoolP2/Duration", kCopy, 0, nullptr},
    {"Sinter", kAlways, "cool_hold_time2", "Process/Cooling/CoolP2/HoldTime", kCopy, 0, nullptr},
    {"Sinter", kAlways, "cool_pos2", "Process/Cooling/CoolP2/Lift", kCopy, 0, nullptr},
    {"Sinter", kAlways, "cool_temp2", "Process/Cooling/CoolP2/Temp", kCopy, 0, nullptr},
    {"Sinter", kAlways, "enable_cooldown_control3", "Process/Cooling/CoolP3/Control", kFlag, 0, nullptr},
    {"Sinter", kAlways, "cool_grad_time3", "Process/Cooling/CoolP3/Duration", kCopy, 0, nullptr},
    {"Sinter", kAlways, "cool_hold_time3", "Process/Cooling/CoolP3/HoldTime", kCopy, 0, nullptr},
    {"Sinter", kAlways, "cool_pos3", "Process/Cooling/CoolP3/Lift", kCopy, 0, nullptr},
    {"Sinter", kAlways, "cool_temp3", "Process/Cooling/CoolP3/Temp", kCopy, 0, nullptr},
    {"Sinter", kAlways, "enable_cooldown_mode1,enable_cooldown_mode2,enable_cooldown_mode3",
     "Process/Cooling/CoolingMode", Conversion::CoolingMode, 0, nullptr},
};
// clang-format on

const std::size_t kOldProgramKindRowCount = sizeof(kOldProgramKindRows) / sizeof(kOldProgramKindRows[0]);
