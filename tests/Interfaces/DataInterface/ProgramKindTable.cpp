/*
 * Tables of the members each program kind is expected to have, with the helpers that derive names
 * and types from them. A common group shared by all kinds stores key offsets, and each kind's own
 * rows store absolute keys. Every row gives a JSON path, name suffix, value type, preset, bounds,
 * facet bits and an optional pattern. memberRows joins the two groups by shifting the common keys
 * by the kind's node key. The other helpers turn a row into the generated member, property and
 * accessor names, meta types and setter signatures that tests compare against.
 */
#include "tests/Interfaces/DataInterface/ProgramKindTable.h"

#include <QMetaType>

#include <algorithm>
#include <stdexcept>

namespace dataclasstest {

namespace {

// Short aliases keep the rows readable. Each row reads: key, path, suffix, type, preset, lower,
// upper, facet bits and, for text rows with a pattern, the pattern. An empty {} leaves a bound
// unset.
constexpr MemberType Flag = MemberType::Flag;
constexpr MemberType Integer = MemberType::Integer;
constexpr MemberType Real = MemberType::Real;
constexpr MemberType Text = MemberType::Text;
constexpr MemberType Localised = MemberType::Localised;

// One leading character plus up to 99 more allows at most 100 characters, matching the max length
// of 100 in IdentificationCode's row.
const char* const kCodePattern = R"p([A-Za-z0-9_-]([A-Za-z0-9 (\)\#\+\-_.]){0,99})p";
const char* const kVersionPattern = R"p([0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3})p";

// clang-format off
// The common group of every kind; the key column holds the offset from the
// kind's node key.
const std::vector<MemberRow> kCommonRows = {
    {1, "ArrayEntryRemoved", "ArrayEntryRemoved", Flag, false, {}, {}, kNone},
    {3, "Identification/Code", "IdentificationCode", Text, QString(), 1, 100, kMinLen | kMaxLen | kRegExp,
     kCodePattern},
    {4, "Identification/Loc", "IdentificationLoc", Localised, {}, {}, {}, kNone},
    {7, "Identification/Version", "IdentificationVersion", Text, QStringLiteral("0.0.0.0"), {}, {}, kPreset | kRegExp,
     kVersionPattern},
    {8, "NightBurn", "NightBurn", Flag, false, {}, {}, kNone},
    {10, "Presentation/Background", "PresentationBackground", Text, QStringLiteral("0"), {}, {}, kPreset},
    {11, "Presentation/Colour", "PresentationColour", Integer, 0, 0, {}, kMin | kPreset | kReg},
    {12, "Presentation/Icon", "PresentationIcon", Text, QStringLiteral("0"), {}, {}, kPreset},
    {13, "Presentation/Order", "PresentationOrder", Integer, 0, 0, {}, kMin | kPreset | kReg},
};

// The Double keys below the common group.
const std::vector<MemberRow> kDoubleRows = {
    {416, "Process/Burn/Duration", "ProcessBurnDuration", Integer, 10, 0, 3600, kMin | kMax | kPreset | kReg},
    {417, "Process/Burn/PhaseDuration", "ProcessBurnPhaseDuration", Integer, 0, 0, {}, kNone},
    {418, "Process/Burn/Temp", "ProcessBurnTemp", Integer, 820, 70, 1190, kMin | kMax | kPreset | kReg},
    {419, "Process/Clean", "ProcessClean", Flag, false, {}, {}, kPreset},
    {421, "Process/Cool/Duration", "ProcessCoolDuration", Integer, 0, 0, 3600, kMin | kMax | kPreset | kReg},
    {422, "Process/Cool/Enabled", "ProcessCoolEnabled", Flag, true, {}, {}, kPreset},
    {423, "Process/Cool/Lift", "ProcessCoolLift", Integer, 75, 0, 100, kMin | kMax | kPreset | kReg},
    {424, "Process/Cool/PhaseDuration", "ProcessCoolPhaseDuration", Integer, 0, 0, {}, kNone},
    {425, "Process/Cool/Temp", "ProcessCoolTemp", Integer, 500, 60, 900, kMin | kMax | kPreset | kReg},
    {427, "Process/Heat/Duration", "ProcessHeatDuration", Integer, 278, 5, 7200, kMin | kMax | kPreset | kReg},
    {428, "Process/Heat/Gradient", "ProcessHeatGradient", Real, 90.0, 2.0, 120.0, kMin | kMax | kPreset | kReg},
    {429, "Process/Heat/Lift", "ProcessHeatLift", Integer, 100, 0, 100, kMin | kMax | kPreset | kReg},
    {430, "Process/Heat/PhaseDuration", "ProcessHeatPhaseDuration", Integer, 0, 0, {}, kNone},
    {431, "Process/Heat/Pressure", "ProcessHeatPressure", Integer, 100, 0, 100, kMin | kMax | kPreset | kReg},
    {432, "Process/Heat/StartTemp", "ProcessHeatStartTemp", Integer, 403, 60, 800, kMin | kMax | kPreset | kReg},
    {433, "Process/Heat/Temp", "ProcessHeatTemp", Integer, 550, 60, 1190, kMin | kMax | kPreset | kReg},
    {434, "Process/Heat/VacDuration", "ProcessHeatVacDuration", Integer, 190, 0, 10800, kMin | kMax | kPreset | kReg},
    {437, "Process/Phase2/Burn/Duration", "ProcessPhase2BurnDuration", Integer, 420, 0, 3600,
     kMin | kMax | kPreset | kReg},
    {438, "Process/Phase2/Burn/PhaseDuration", "ProcessPhase2BurnPhaseDuration", Integer, 0, 0, {}, kNone},
    {439, "Process/Phase2/Burn/Temp", "ProcessPhase2BurnTemp", Integer, 840, 80, 1200, kMin | kMax | kPreset | kReg},
    {440, "Process/Phase2/Enabled", "ProcessPhase2Enabled", Flag, true, {}, {}, kPreset},
    {442, "Process/Phase2/Heat/Duration", "ProcessPhase2HeatDuration", Integer, 40, 5, 7200,
     kMin | kMax | kPreset | kReg},
    {443, "Process/Phase2/Heat/Gradient", "ProcessPhase2HeatGradient", Real, 30.0, 2.0, 120.0,
     kMin | kMax | kPreset | kReg},
    {444, "Process/Phase2/Heat/Lift", "ProcessPhase2HeatLift", Integer, 100, 0, 100, kMin | kMax | kPreset | kReg},
    {445, "Process/Phase2/Heat/PhaseDuration", "ProcessPhase2HeatPhaseDuration", Integer, 0, 0, {}, kNone},
    {446, "Process/Phase2/Heat/Pressure", "ProcessPhase2HeatPressure", Integer, 100, 0, 100,
     kMin | kMax | kPreset | kReg},
    {447, "Process/Phase2/Heat/Temp", "ProcessPhase2HeatTemp", Integer, 820, 60, 1200, kMin | kMax | kPreset | kReg},
    {448, "Process/Phase2/Heat/VacDuration", "ProcessPhase2HeatVacDuration", Integer, 460, 0, 10800,
     kMin | kMax | kPreset | kReg},
    {449, "Process/Phase2/PhaseDuration", "ProcessPhase2PhaseDuration", Integer, 0, 0, {}, kNone},
    {451, "Process/PreDry/Duration", "ProcessPreDryDuration", Integer, 360, 0, 3600, kMin | kMax | kPreset | kReg},
    {452, "Process/PreDry/DurationP1", "ProcessPreDryDurationP1", Integer, 120, 0, 3600, kMin | kMax | kPreset | kReg},
    {453, "Process/PreDry/DurationP2", "ProcessPreDryDurationP2", Integer, 120, 0, 3600, kMin | kMax | kPreset | kReg},
    {454, "Process/PreDry/LiftP1", "ProcessPreDryLiftP1", Integer, 25, 0, 100, kMin | kMax | kPreset | kReg},
    {455, "Process/PreDry/LiftP2", "ProcessPreDryLiftP2", Integer, 44, 0, 100, kMin | kMax | kPreset | kReg},
    {456, "Process/PreDry/LiftP3", "ProcessPreDryLiftP3", Integer, 62, 0, 100, kMin | kMax | kPreset | kReg},
    {457, "Process/PreDry/PhaseDuration", "ProcessPreDryPhaseDuration", Integer, 0, 0, {}, kNone},
    {459, "Process/PreDry/PreVacuum/Duration", "ProcessPreDryPreVacuumDuration", Integer, 0, 0, 3600,
     kMin | kMax | kPreset | kReg},
    {460, "Process/PreDry/PreVacuum/Lift", "ProcessPreDryPreVacuumLift", Integer, 100, 0, 100,
     kMin | kMax | kFixed | kReg},
    {461, "Process/PreDry/PreVacuum/PhaseDuration", "ProcessPreDryPreVacuumPhaseDuration", Integer, 0, 0, {}, kNone},
    {462, "Process/PreDry/PreVacuum/Pressure", "ProcessPreDryPreVacuumPressure", Integer, 100, 0, 100,
     kMin | kMax | kPreset | kReg},
    {463, "Process/PreDry/PreVacuum/Temp", "ProcessPreDryPreVacuumTemp", Integer, 403, 60, 800,
     kMin | kMax | kPreset | kReg},
    {464, "Process/PreDry/TempP1", "ProcessPreDryTempP1", Integer, 403, 60, 800, kMin | kMax | kPreset | kReg},
    {465, "Process/PreDry/TempP2", "ProcessPreDryTempP2", Integer, 403, 60, 800, kMin | kMax | kPreset | kReg},
    {466, "Process/PreDry/TempP3", "ProcessPreDryTempP3", Integer, 403, 60, 800, kMin | kMax | kPreset | kReg},
    {467, "Process/TempDelta1", "ProcessTempDelta1", Integer, 10, {}, {}, kFixed},
};

// The Dry keys below the common group.
const std::vector<MemberRow> kDryRows = {
    {484, "Process/Burn/Duration", "ProcessBurnDuration", Integer, 1800, 0, 18000, kMin | kMax | kPreset | kReg},
    {485, "Process/Burn/PhaseDuration", "ProcessBurnPhaseDuration", Integer, 0, 0, {}, kNone},
    {486, "Process/Burn/Temp", "ProcessBurnTemp", Integer, 150, 70, 400, kMin | kMax | kPreset | kReg},
    {488, "Process/Cool/Duration", "ProcessCoolDuration", Integer, 0, 0, 0, kMin | kMax | kFixed | kReg},
    {489, "Process/Cool/Enabled", "ProcessCoolEnabled", Flag, false, {}, {}, kFixed},
    {490, "Process/Cool/Lift", "ProcessCoolLift", Integer, 100, 0, 100, kMin | kMax | kPreset | kReg},
    {491, "Process/Cool/PhaseDuration", "ProcessCoolPhaseDuration", Integer, 0, 0, {}, kNone},
    {492, "Process/Cool/Temp", "ProcessCoolTemp", Integer, 50, 50, 50, kMin | kMax | kFixed | kReg},
    {494, "Process/Heat/Duration", "ProcessHeatDuration", Integer, 180, 0, {}, kMin | kPreset | kReg},
    {495, "Process/Heat/Gradient", "ProcessHeatGradient", Real, 33.0, 5.0, 136.0, kMin | kMax | kPreset | kReg},
    {496, "Process/Heat/Lift", "ProcessHeatLift", Integer, 50, 0, 100, kMin | kMax | kPreset | kReg},
    {497, "Process/Heat/PhaseDuration", "ProcessHeatPhaseDuration", Integer, 0, 0, {}, kNone},
    {499, "Process/PreDry/Lift", "ProcessPreDryLift", Integer, 50, 0, 100, kMin | kMax | kPreset | kReg},
    {500, "Process/PreDry/PhaseDuration", "ProcessPreDryPhaseDuration", Integer, 0, 0, {}, kNone},
    {501, "Process/PreDry/Temp", "ProcessPreDryTemp", Integer, 50, 50, 200, kMin | kMax | kPreset | kReg},
    {502, "Process/TempDelta", "ProcessTempDelta", Integer, 10, {}, {}, kFixed},
};

// The Press keys below the common group.
const std::vector<MemberRow> kPressRows = {
    {519, "Process/Burn/Duration", "ProcessBurnDuration", Integer, 180, 0, 7200, kMin | kMax | kPreset | kReg},
    {520, "Process/Burn/PhaseDuration", "ProcessBurnPhaseDuration", Integer, 0, 0, {}, kNone},
    {521, "Process/Burn/Temp", "ProcessBurnTemp", Integer, 1000, 110, 1200, kMin | kMax | kPreset | kReg},
    {523, "Process/Cool/Duration", "ProcessCoolDuration", Integer, 0, 0, 3600, kMin | kMax | kPreset | kReg},
    {524, "Process/Cool/Enabled", "ProcessCoolEnabled", Flag, false, {}, {}, kPreset},
    {525, "Process/Cool/Lift", "ProcessCoolLift", Integer, 75, 0, 100, kMin | kMax | kPreset | kReg},
    {526, "Process/Cool/PhaseDuration", "ProcessCoolPhaseDuration", Integer, 0, 0, {}, kNone},
    {527, "Process/Cool/Temp", "ProcessCoolTemp", Integer, 200, 60, 1100, kMin | kMax | kPreset | kReg},
    {529, "Process/Heat/Duration", "ProcessHeatDuration", Integer, 360, 5, 7200, kMin | kMax | kPreset | kReg},
    {530, "Process/Heat/Gradient", "ProcessHeatGradient", Real, 60.0, 2.0, 120.0, kMin | kMax | kPreset | kReg},
    {531, "Process/Heat/Lift", "ProcessHeatLift", Integer, 100, 100, 100, kMin | kMax | kPreset | kReg},
    {532, "Process/Heat/PhaseDuration", "ProcessHeatPhaseDuration", Integer, 0, 0, {}, kNone},
    {533, "Process/Heat/Pressure", "ProcessHeatPressure", Integer, 100, 50, 100, kMin | kMax | kPreset | kReg},
    {534, "Process/Heat/StartTemp", "ProcessHeatStartTemp", Integer, 700, 60, 1000, kMin | kMax | kPreset | kReg},
    {535, "Process/Heat/Temp", "ProcessHeatTemp", Integer, 700, 60, 1200, kMin | kMax | kPreset | kReg},
    {537, "Process/Press/Enabled", "ProcessPressEnabled", Flag, false, {}, {}, kPreset},
    {538, "Process/Press/PelletCount", "ProcessPressPelletCount", Integer, 0, 0, 2, kMin | kMax | kPreset | kReg},
    {539, "Process/Press/PhaseDuration", "ProcessPressPhaseDuration", Integer, 0, 0, {}, kNone},
    {540,
     "Process/Press/PressureLevel1",
     "ProcessPressPressureLevel1",
     Text,
     QStringLiteral("Level1"),
     {},
     {},
     kPreset},
    {541,
     "Process/Press/PressureLevel2",
     "ProcessPressPressureLevel2",
     Text,
     QStringLiteral("Level1"),
     {},
     {},
     kPreset},
    {542, "Process/Press/PressureTime1", "ProcessPressPressureTime1", Integer, 180, 0, 7200,
     kMin | kMax | kPreset | kReg},
    {543, "Process/Press/PressureTime2", "ProcessPressPressureTime2", Integer, 180, 0, 7200,
     kMin | kMax | kPreset | kReg},
    {544, "Process/TempDelta", "ProcessTempDelta", Integer, 10, {}, {}, kFixed},
};

// The Single keys below the common group.
const std::vector<MemberRow> kSingleRows = {
    {561, "Process/Burn/Duration", "ProcessBurnDuration", Integer, 180, 0, 3600, kMin | kMax | kPreset | kReg},
    {562, "Process/Burn/PhaseDuration", "ProcessBurnPhaseDuration", Integer, 0, 0, {}, kNone},
    {563, "Process/Burn/Temp", "ProcessBurnTemp", Integer, 900, 70, 1200, kMin | kMax | kPreset | kReg},
    {564, "Process/Clean", "ProcessClean", Flag, false, {}, {}, kPreset},
    {566, "Process/Cool/Duration", "ProcessCoolDuration", Integer, 0, 0, 3600, kMin | kMax | kPreset | kReg},
    {567, "Process/Cool/Enabled", "ProcessCoolEnabled", Flag, true, {}, {}, kPreset},
    {568, "Process/Cool/Lift", "ProcessCoolLift", Integer, 75, 0, 100, kMin | kMax | kPreset | kReg},
    {569, "Process/Cool/PhaseDuration", "ProcessCoolPhaseDuration", Integer, 0, 0, {}, kNone},
    {570, "Process/Cool/Temp", "ProcessCoolTemp", Integer, 500, 60, 900, kMin | kMax | kPreset | kReg},
    {572, "Process/Heat/Duration", "ProcessHeatDuration", Integer, 360, 5, 7200, kMin | kMax | kPreset | kReg},
    {573, "Process/Heat/Gradient", "ProcessHeatGradient", Real, 60.0, 2.0, 120.0, kMin | kMax | kPreset | kReg},
    {574, "Process/Heat/Lift", "ProcessHeatLift", Integer, 100, 0, 100, kMin | kMax | kPreset | kReg},
    {575, "Process/Heat/PhaseDuration", "ProcessHeatPhaseDuration", Integer, 0, 0, {}, kNone},
    {576, "Process/Heat/Pressure", "ProcessHeatPressure", Integer, 100, 0, 100, kMin | kMax | kPreset | kReg},
    {577, "Process/Heat/StartTemp", "ProcessHeatStartTemp", Integer, 500, 60, 800, kMin | kMax | kPreset | kReg},
    {578, "Process/Heat/Temp", "ProcessHeatTemp", Integer, 500, 60, 1200, kMin | kMax | kPreset | kReg},
    {579, "Process/Heat/VacDuration", "ProcessHeatVacDuration", Integer, 360, 0, 10800, kMin | kMax | kPreset | kReg},
    {581, "Process/PreDry/Duration", "ProcessPreDryDuration", Integer, 360, 0, 3600, kMin | kMax | kPreset | kReg},
    {582, "Process/PreDry/DurationP1", "ProcessPreDryDurationP1", Integer, 120, 0, 3600, kMin | kMax | kPreset | kReg},
    {583, "Process/PreDry/DurationP2", "ProcessPreDryDurationP2", Integer, 120, 0, 3600, kMin | kMax | kPreset | kReg},
    {584, "Process/PreDry/LiftP1", "ProcessPreDryLiftP1", Integer, 25, 0, 100, kMin | kMax | kPreset | kReg},
    {585, "Process/PreDry/LiftP2", "ProcessPreDryLiftP2", Integer, 44, 0, 100, kMin | kMax | kPreset | kReg},
    {586, "Process/PreDry/LiftP3", "ProcessPreDryLiftP3", Integer, 62, 0, 100, kMin | kMax | kPreset | kReg},
    {587, "Process/PreDry/PhaseDuration", "ProcessPreDryPhaseDuration", Integer, 0, 0, {}, kNone},
    {589, "Process/PreDry/PreVacuum/Duration", "ProcessPreDryPreVacuumDuration", Integer, 0, 0, 3600,
     kMin | kMax | kPreset | kReg},
    {590, "Process/PreDry/PreVacuum/Lift", "ProcessPreDryPreVacuumLift", Integer, 100, 0, 100,
     kMin | kMax | kFixed | kReg},
    {591, "Process/PreDry/PreVacuum/PhaseDuration", "ProcessPreDryPreVacuumPhaseDuration", Integer, 0, 0, {}, kNone},
    {592, "Process/PreDry/PreVacuum/Pressure", "ProcessPreDryPreVacuumPressure", Integer, 100, 0, 100,
     kMin | kMax | kPreset | kReg},
    {593, "Process/PreDry/PreVacuum/Temp", "ProcessPreDryPreVacuumTemp", Integer, 500, 60, 800,
     kMin | kMax | kPreset | kReg},
    {594, "Process/PreDry/TempP1", "ProcessPreDryTempP1", Integer, 500, 60, 800, kMin | kMax | kPreset | kReg},
    {595, "Process/PreDry/TempP2", "ProcessPreDryTempP2", Integer, 500, 60, 800, kMin | kMax | kPreset | kReg},
    {596, "Process/PreDry/TempP3", "ProcessPreDryTempP3", Integer, 500, 60, 800, kMin | kMax | kPreset | kReg},
    {597, "Process/TempDelta", "ProcessTempDelta", Integer, 10, {}, {}, kFixed},
    {598, "ProcessedImport", "ProcessedImport", Flag, false, {}, {}, kNone},
};

// The Sinter keys below the common group.
const std::vector<MemberRow> kSinterRows = {
    {614, "Process/Clean", "ProcessClean", Flag, false, {}, {}, kPreset},
    {617, "Process/Cooling/CoolP1/Control", "ProcessCoolingCoolP1Control", Flag, false, {}, {}, kPreset},
    {618, "Process/Cooling/CoolP1/Duration", "ProcessCoolingCoolP1Duration", Integer, 1060, 180, 36000,
     kMin | kMax | kPreset | kReg},
    {619, "Process/Cooling/CoolP1/Gradient", "ProcessCoolingCoolP1Gradient", Real, -30.0, -50.0, -1.0,
     kMin | kMax | kPreset | kReg},
    {620, "Process/Cooling/CoolP1/HoldTime", "ProcessCoolingCoolP1HoldTime", Integer, 0, 0, 18000,
     kMin | kMax | kPreset | kReg},
    {621, "Process/Cooling/CoolP1/Lift", "ProcessCoolingCoolP1Lift", Integer, 80, 80, 100,
     kMin | kMax | kPreset | kReg},
    {622, "Process/Cooling/CoolP1/PhaseDuration", "ProcessCoolingCoolP1PhaseDuration", Integer, 0, 0, {}, kNone},
    {623, "Process/Cooling/CoolP1/Temp", "ProcessCoolingCoolP1Temp", Integer, 1000, 400, 1590,
     kMin | kMax | kPreset | kReg},
    {625, "Process/Cooling/CoolP2/Control", "ProcessCoolingCoolP2Control", Flag, false, {}, {}, kPreset},
    {626, "Process/Cooling/CoolP2/Duration", "ProcessCoolingCoolP2Duration", Integer, 900, 180, 36000,
     kMin | kMax | kPreset | kReg},
    {627, "Process/Cooling/CoolP2/Gradient", "ProcessCoolingCoolP2Gradient", Real, -20.0, -50.0, -1.0,
     kMin | kMax | kPreset | kReg},
    {628, "Process/Cooling/CoolP2/HoldTime", "ProcessCoolingCoolP2HoldTime", Integer, 0, 0, 18000,
     kMin | kMax | kPreset | kReg},
    {629, "Process/Cooling/CoolP2/Lift", "ProcessCoolingCoolP2Lift", Integer, 60, 60, 100,
     kMin | kMax | kPreset | kReg},
    {630, "Process/Cooling/CoolP2/PhaseDuration", "ProcessCoolingCoolP2PhaseDuration", Integer, 0, 0, {}, kNone},
    {631, "Process/Cooling/CoolP2/Temp", "ProcessCoolingCoolP2Temp", Integer, 700, 200, 1580,
     kMin | kMax | kPreset | kReg},
    {633, "Process/Cooling/CoolP3/Control", "ProcessCoolingCoolP3Control", Flag, false, {}, {}, kPreset},
    {634, "Process/Cooling/CoolP3/Duration", "ProcessCoolingCoolP3Duration", Integer, 1800, 180, 36000,
     kMin | kMax | kPreset | kReg},
    {635, "Process/Cooling/CoolP3/Gradient", "ProcessCoolingCoolP3Gradient", Real, -10.0, -20.0, -1.0,
     kMin | kMax | kPreset | kReg},
    {636, "Process/Cooling/CoolP3/HoldTime", "ProcessCoolingCoolP3HoldTime", Integer, 0, 0, 18000,
     kMin | kMax | kPreset | kReg},
    {637, "Process/Cooling/CoolP3/Lift", "ProcessCoolingCoolP3Lift", Integer, 40, 40, 100,
     kMin | kMax | kPreset | kReg},
    {638, "Process/Cooling/CoolP3/PhaseDuration", "ProcessCoolingCoolP3PhaseDuration", Integer, 0, 0, {}, kNone},
    {639, "Process/Cooling/CoolP3/Temp", "ProcessCoolingCoolP3Temp", Integer, 400, 60, 1570,
     kMin | kMax | kPreset | kReg},
    {640, "Process/Cooling/CoolingMode", "ProcessCoolingCoolingMode", Text, QStringLiteral("ModeA"), {}, {}, kPreset},
    {641, "Process/Cooling/PhaseDuration", "ProcessCoolingPhaseDuration", Integer, 0, 0, {}, kNone},
    {644, "Process/Phase1/Burn/Duration", "ProcessPhase1BurnDuration", Integer, 120, 0, 18000,
     kMin | kMax | kPreset | kReg},
    {645, "Process/Phase1/Burn/PhaseDuration", "ProcessPhase1BurnPhaseDuration", Integer, 0, 0, {}, kNone},
    {646, "Process/Phase1/Burn/Temp", "ProcessPhase1BurnTemp", Integer, 700, 400, 1580, kMin | kMax | kPreset | kReg},
    {647, "Process/Phase1/Enabled", "ProcessPhase1Enabled", Flag, true, {}, {}, kPreset},
    {649, "Process/Phase1/Heat/Duration", "ProcessPhase1HeatDuration", Integer, 500, 0, 36000,
     kMin | kMax | kPreset | kReg},
    {650, "Process/Phase1/Heat/Gradient", "ProcessPhase1HeatGradient", Real, 60.0, 1.0, 90.0,
     kMin | kMax | kPreset | kReg},
    {651, "Process/Phase1/Heat/Lift", "ProcessPhase1HeatLift", Integer, 100, 0, 100, kMin | kMax | kPreset | kReg},
    {652, "Process/Phase1/Heat/PhaseDuration", "ProcessPhase1HeatPhaseDuration", Integer, 0, 0, {}, kNone},
    {653, "Process/Phase1/Heat/StartTemp", "ProcessPhase1HeatStartTemp", Integer, 200, 0, 200,
     kMin | kMax | kPreset | kReg},
    {654, "Process/Phase1/PhaseDuration", "ProcessPhase1PhaseDuration", Integer, 0, 0, {}, kNone},
    {657, "Process/Phase2/Burn/Duration", "ProcessPhase2BurnDuration", Integer, 120, 0, 18000,
     kMin | kMax | kPreset | kReg},
    {658, "Process/Phase2/Burn/PhaseDuration", "ProcessPhase2BurnPhaseDuration", Integer, 0, 0, {}, kNone},
    {659, "Process/Phase2/Burn/Temp", "ProcessPhase2BurnTemp", Integer, 1300, 410, 1590, kMin | kMax | kPreset | kReg},
    {661, "Process/Phase2/Heat/Duration", "ProcessPhase2HeatDuration", Integer, 600, 0, 36000,
     kMin | kMax | kPreset | kReg},
    {662, "Process/Phase2/Heat/Gradient", "ProcessPhase2HeatGradient", Real, 60.0, 1.0, 90.0,
     kMin | kMax | kPreset | kReg},
    {663, "Process/Phase2/Heat/Lift", "ProcessPhase2HeatLift", Integer, 100, 0, 100, kMin | kMax | kPreset | kReg},
    {664, "Process/Phase2/Heat/PhaseDuration", "ProcessPhase2HeatPhaseDuration", Integer, 0, 0, {}, kNone},
    {665, "Process/Phase2/PhaseDuration", "ProcessPhase2PhaseDuration", Integer, 0, 0, {}, kNone},
    {668, "Process/Phase3/Burn/Duration", "ProcessPhase3BurnDuration", Integer, 1500, 0, 18000,
     kMin | kMax | kPreset | kReg},
    {669, "Process/Phase3/Burn/PhaseDuration", "ProcessPhase3BurnPhaseDuration", Integer, 0, 0, {}, kNone},
    {670, "Process/Phase3/Burn/Temp", "ProcessPhase3BurnTemp", Integer, 1530, 420, 1600, kMin | kMax | kPreset | kReg},
    {672, "Process/Phase3/Heat/Duration", "ProcessPhase3HeatDuration", Integer, 345, 60, 36000,
     kMin | kMax | kPreset | kReg},
    {673, "Process/Phase3/Heat/Gradient", "ProcessPhase3HeatGradient", Real, 60.0, 1.0, 90.0,
     kMin | kMax | kPreset | kReg},
    {674, "Process/Phase3/Heat/Lift", "ProcessPhase3HeatLift", Integer, 100, 0, 100, kMin | kMax | kPreset | kReg},
    {675, "Process/Phase3/Heat/PhaseDuration", "ProcessPhase3HeatPhaseDuration", Integer, 0, 0, {}, kNone},
    {676, "Process/Phase3/PhaseDuration", "ProcessPhase3PhaseDuration", Integer, 0, 0, {}, kNone},
    {678, "Process/PreDry/DryDuration", "ProcessPreDryDryDuration", Integer, 1200, 5, 18000,
     kMin | kMax | kPreset | kReg},
    {679, "Process/PreDry/DryTemp", "ProcessPreDryDryTemp", Integer, 150, 70, 200, kMin | kMax | kPreset | kReg},
    {680, "Process/PreDry/Gradient", "ProcessPreDryGradient", Real, 33.0, 1.0, 40.0, kMin | kMax | kPreset | kReg},
    {681, "Process/PreDry/HeatingDuration", "ProcessPreDryHeatingDuration", Integer, 180, 10, 6000,
     kMin | kMax | kPreset | kReg},
    {682, "Process/PreDry/Lift", "ProcessPreDryLift", Integer, 50, 0, 100, kMin | kMax | kPreset | kReg},
    {683, "Process/PreDry/PhaseDuration", "ProcessPreDryPhaseDuration", Integer, 0, 0, {}, kNone},
    {684, "Process/PreDry/StartPos", "ProcessPreDryStartPos", Integer, 50, {}, {}, kFixed},
    {685, "Process/PreDry/StartTemp", "ProcessPreDryStartTemp", Integer, 100, 60, 100, kMin | kMax | kPreset | kReg},
    {686, "Process/PreDryEnabled", "ProcessPreDryEnabled", Flag, false, {}, {}, kPreset},
    {687, "Process/Sinter", "ProcessSinter", Flag, true, {}, {}, kPreset},
    {688, "Process/TempDelta", "ProcessTempDelta", Integer, 10, {}, {}, kFixed},
};
// clang-format on

const std::vector<MemberRow>& ownRows(Kind kind)
{
    // Each kind's own rows, whose keys are already absolute and are not shifted again.
    switch (kind) {
    case Kind::Double:
        return kDoubleRows;
    case Kind::Dry:
        return kDryRows;
    case Kind::Press:
        return kPressRows;
    case Kind::Single:
        return kSingleRows;
    case Kind::Sinter:
        return kSinterRows;
    }
    // Reached only for a value outside the five enumerators.
    throw std::invalid_argument("unknown kind");
}

QString upperFirst(const QString& name)
{
    // Uppercases only the first character, so "materialList…" becomes "MaterialList…"; an empty
    // name gives an empty string.
    return name.left(1).toUpper() + name.mid(1);
}

} // namespace

const std::vector<FacetName>& facetNames()
{
    // Each facet bit with the suffix appended to a member's role or name for that facet. Built
    // once on first use and returned by reference.
    static const std::vector<FacetName> names = {
        {kMinLen, "_MinLen"}, {kMaxLen, "_MaxLen"}, {kMin, "_Min"}, {kMax, "_Max"},
        {kPreset, "_Preset"}, {kFixed, "_Fixed"},   {kReg, "_Reg"}, {kRegExp, "_RegExp"},
    };
    return names;
}

const std::vector<KindInfo>& kinds()
{
    // Listed in enum order, because kindInfo indexes this vector by enum value. The last number of
    // each entry is the node key: Double's 400 moves common offsets 1 to 13 to keys 401 to 413,
    // just below its first own key of 416.
    static const std::vector<KindInfo> all = {
        {Kind::Double, "Double", "AutoGenIf_Double", 3, 400}, {Kind::Dry, "Dry", "AutoGenIf_Dry", 4, 468},
        {Kind::Press, "Press", "AutoGenIf_Press", 5, 503},    {Kind::Single, "Single", "AutoGenIf_Single", 6, 545},
        {Kind::Sinter, "Sinter", "AutoGenIf_Sinter", 7, 599},
    };
    return all;
}

const KindInfo& kindInfo(Kind kind)
{
    // at() throws std::out_of_range for a value past the five entries instead of reading out of
    // bounds.
    return kinds().at(static_cast<size_t>(kind));
}

std::vector<MemberRow> memberRows(Kind kind)
{
    // A fresh vector on each call, so callers may keep or alter the result without touching the
    // tables.
    std::vector<MemberRow> rows;
    // The loop variable is a copy, so the shift does not change kCommonRows. For Sinter,
    // IdentificationVersion's offset 7 plus node key 599 gives key 606.
    for (MemberRow row : kCommonRows) {
        row.key += kindInfo(kind).nodeKey;
        rows.push_back(row);
    }
    const std::vector<MemberRow>& own = ownRows(kind);
    // Common rows come first and own rows after them. firstMember depends on this order, since it
    // returns the earliest match.
    rows.insert(rows.end(), own.begin(), own.end());
    return rows;
}

QVariant facetValue(const MemberRow& row, Facet facet)
{
    // MinLen and Min share the lower bound, and MaxLen and Max share the upper bound. For Double's
    // ProcessBurnTemp, kMin gives 70 and kMax gives 1190.
    switch (facet) {
    case kMinLen:
    case kMin:
        return row.lower;
    case kMaxLen:
    case kMax:
        return row.upper;
    // A row without a pattern keeps its default regExp.
    case kRegExp:
        return QString::fromLatin1(row.regExp);
    default:
        // Preset, Fixed and Reg all yield the preset. Dry's fixed ProcessCoolTemp thus yields 50,
        // which is also its lower and upper bound.
        return row.preset;
    }
}

MemberRow firstMember(Kind kind, MemberType type, unsigned facets)
{
    // Searches a local copy of the joined table; the match is returned by value, so it outlives
    // that copy.
    const std::vector<MemberRow> rows = memberRows(kind);
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const MemberRow& row) {
        // All requested facet bits must be present; extra bits on the row do not matter, and
        // facets 0 matches the first row of the type. Because common rows come first, (Text,
        // kPreset) yields IdentificationVersion for every kind, and (Integer, kMin) yields
        // PresentationColour.
        return row.type == type && (row.facets & facets) == facets;
    });
    if (found == rows.end())
        throw std::invalid_argument("no such member");
    return *found;
}

QString memberName(Kind kind, const MemberRow& row)
{
    // Double's ProcessBurnTemp gives "materialListProgramDoubleProcessBurnTemp".
    return QStringLiteral("materialListProgram%1%2").arg(QLatin1String(kindInfo(kind).name), QLatin1String(row.suffix));
}

QString accessorStem(Kind kind, const MemberRow& row)
{
    // The same name with its first letter uppercased, such as
    // "MaterialListProgramDoubleProcessBurnTemp".
    return upperFirst(memberName(kind, row));
}

QString propertyName(Kind kind, const MemberRow& row)
{
    // Localised members are exposed through a property with "Keys" appended, such as
    // "materialListProgramDoubleIdentificationLocKeys". Every other type uses the member name
    // unchanged.
    return row.type == MemberType::Localised ? memberName(kind, row) + QStringLiteral("Keys") : memberName(kind, row);
}

QString diagnosticSource(Kind kind)
{
    // The generated class's path, such as "Interfaces/DataInterface/Generated/AutoGenIf_Dry".
    return QStringLiteral("Interfaces/DataInterface/Generated/") + QLatin1String(kindInfo(kind).className);
}

// Lets GoogleTest print a Kind as its name, for example in parameter values.
void PrintTo(Kind kind, std::ostream* os)
{
    *os << kindInfo(kind).name;
}

int memberMetaType(MemberType type)
{
    // Maps each member type to the Qt meta type its property is checked against; Localised members
    // are string lists.
    switch (type) {
    case MemberType::Flag:
        return QMetaType::Bool;
    case MemberType::Integer:
        return QMetaType::Int;
    case MemberType::Real:
        return QMetaType::Double;
    case MemberType::Text:
        return QMetaType::QString;
    case MemberType::Localised:
        return QMetaType::QStringList;
    }
    // Only a value outside the enum reaches this point.
    return QMetaType::UnknownType;
}

const char* setterArgument(MemberType type)
{
    // Text and Localised both fall to the default, so both take a QString argument.
    switch (type) {
    case MemberType::Flag:
        return "bool";
    case MemberType::Integer:
        return "int";
    case MemberType::Real:
        return "double";
    default:
        return "QString";
    }
}

const char* setterParameter(MemberType type)
{
    // The parameter name used in each setter signature, paired by type with setterArgument; Text
    // and Localised again share the default.
    switch (type) {
    case MemberType::Flag:
        return "bVal";
    case MemberType::Integer:
        return "iVal";
    case MemberType::Real:
        return "dblVal";
    default:
        return "qsVal";
    }
}

} // namespace dataclasstest
