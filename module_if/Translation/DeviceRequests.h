#pragma once

// Request codes of the bus-module devices and the bus lines, and the answers
// relied on.

// Requests that every module answers.
enum CommonModuleRequest : unsigned long
{
    ENUM_OVEN_COMMON_MOD_SET_IDENTITY = 0x6600, // address of a NodeIdentity
    ENUM_OVEN_COMMON_MOD_GET_STATE = 0x6601,    // out: a CommonModuleState
    ENUM_OVEN_COMMON_MOD_START = 0x6603,
    ENUM_OVEN_COMMON_MOD_INIT = 0x6604,
    ENUM_OVEN_COMMON_MOD_STOP = 0x6605,
};

// What ENUM_OVEN_COMMON_MOD_GET_STATE reads.
enum CommonModuleState : int
{
    MODULE_STATE_UNKNOWN = -2, // no state read
    MODULE_STATE_STOPPED = -1,
    MODULE_STATE_NOT_CONNECTED = 0,
    MODULE_STATE_CONNECTED = 1,
    MODULE_STATE_UPDATE_REQUIRED = 3,
    MODULE_STATE_AVAILABLE = 5,
};

// The address and firmware version that a node tells its module.
struct NodeIdentity
{
    unsigned char address = 0xFF; // 0xFF: the node has no address
    unsigned short major = 0;
    unsigned short minor = 0;
    unsigned short build = 0;
};

// Temperature measurement module. Temperatures are tenths of a Kelvin.
enum TemperatureModuleRequest : unsigned long
{
    ENUM_TMP_MOD_TMUIOGETERROR = 0x6607,          // out: error flags
    ENUM_TMP_MOD_GET_TEMP_SPECIFIED = 0x6608,     // out: temperature
    ENUM_TMP_MOD_SET_MEAS_MODE = 0x660C,          // 1 continuous, 0 single
    ENUM_TMP_MOD_SET_PS_FREQ = 0x6610,            // 1 at 60 Hz mains
    ENUM_TMP_MOD_SET_AV_SMPL_COUNT = 0x6612,      // samples averaged
    ENUM_TMP_MOD_GET_TEMP_CURRENT = 0x6617,       // out: temperature
    ENUM_TMP_MOD_GET_TEMP_AVERAGED = 0x6618,      // out: temperature
    ENUM_TMP_MOD_GET_TEMP_FIRST_FURTHER = 0x6619, // out: temperature, up to ...
    ENUM_TMP_MOD_GET_TEMP_LAST_FURTHER = 0x6628,  // ... this one
    ENUM_TMP_MOD_SET_SAMPLE_RATE = 0x6629,        // 1 fast
    ENUM_TMP_MOD_RESET_ANY_ERROR = 0x662A,
    ENUM_TMP_MOD_MAX_MEAS_DELTA = 0x662E,    // 0.1 K per measurement
    ENUM_TMP_MOD_MAX_CONSEC_GLITCH = 0x662F, // glitches in a row
    ENUM_TMP_MOD_GET_MEAS_STALLED = 0x6630,  // out: stalled flags
    ENUM_TMP_MOD_RESET_MEAS_STALLED = 0x6631,
    ENUM_TMP_MOD_GET_AMBIENT_TEMP = 0x6632, // out: whole degrees Celsius
    ENUM_TMP_MOD_GET_CALIBRATION = 0x6633,  // out: calibrated flag
};

// Error flags of ENUM_TMP_MOD_TMUIOGETERROR: the sensor is missing.
const int ERR_TMP_NOSENSOR = 3;

// Heater power module; it also switches the vacuum pump.
enum PowerModuleRequest : unsigned long
{
    ENUM_NT_MOD_GET_CURRENT_STATUS = 0x6607,      // out: 0 when the heater current is in order
    ENUM_NT_MOD_GET_POWER = 0x660C,               // out: power applied, percent
    ENUM_NT_MOD_GET_SAFE_RELAY_STATE = 0x660D,    // out: security relay closed
    ENUM_NT_MOD_GET_VACUUM_PUMP_STATE = 0x660E,   // out: pump running
    ENUM_NT_MOD_GET_UNDERRUN = 0x660F,            // out: flag
    ENUM_NT_MOD_GET_FREQUENCY = 0x6610,           // out: 1 at 60 Hz mains
    ENUM_NT_MOD_GET_ASSIGNED_POWER = 0x6611,      // out: power set, percent
    ENUM_NT_MOD_GET_POWER_CONTROL = 0x6612,       // out: output enabled
    ENUM_NT_MOD_SET_POWER = 0x6614,               // percent
    ENUM_NT_MOD_SET_OUTPUT_ENABLED = 0x6615,      // 1 or 0
    ENUM_NT_MOD_SET_VACUUM_PUMP = 0x6616,         // 1 or 0
    ENUM_NT_MOD_SET_INTERFACE = 0x6618,           // 1 for the TDK interface
    ENUM_NT_MOD_GET_PATTERN_POS = 0x661A,         // out: position in the mains pattern
    ENUM_NT_MOD_GET_TRIAC_FAILED = 0x661B,        // out: flag
    ENUM_NT_MOD_GET_THERMAL_SWITCH_OPEN = 0x661C, // out: flag
    ENUM_NT_MOD_GET_NET_ERROR = 0x661D,           // out: TDK net error 0 to 3
    ENUM_NT_MOD_GET_TEMPERATURE = 0x661E,         // out: whole degrees, 2000 or more: none
};

// Requests of the RS485 bus line discipline.
enum BusLineRequest : unsigned long
{
    RS485_LDISC_REGISTER = 0x50C8,         // no argument
    RS485_LDISC_CONNECT_NODE = 0x400150C9, // the module address as the value
    RS485_LDISC_DEREGISTER = 0x50CB,       // 0
};

// Press module.
enum PressModuleRequest : unsigned long
{
    ENUM_PRS_MOD_GET_PRESS_VALUE = 0x6607,     // out: value
    ENUM_PRS_MOD_GET_COMPRESSION = 0x6608,     // out: compression
    ENUM_PRS_MOD_GET_COMPRESSION_WAY = 0x6609, // out: compression way
    ENUM_PRS_MOD_COMMAND_A = 0x660A,           // 0
    ENUM_PRS_MOD_COMMAND_B = 0x660B,           // 0
    ENUM_PRS_MOD_GET_JOINT = 0x660C,           // out: compression joint
    ENUM_PRS_MOD_SET_JOINT = 0x660D,           // joint
    ENUM_PRS_MOD_SET_PRESS_VALUE = 0x660E,     // value
    ENUM_PRS_MOD_COMMAND_C = 0x660F,           // 0
    ENUM_PRS_MOD_GET_STATUS = 0x6610,          // out: status
};

// Lift module. Positions are tenths of a millimetre, speeds the module's
// own scale. The lift class also takes the lift requests of the older
// module generation (opening, closing, forced moves).
enum LiftModuleRequest : unsigned long
{
    ENUM_MOT_LIFTIODOWN = 0x6607,                        // open fully
    ENUM_MOT_LIFTIOUPVAC = 0x6608,                       // close with force for the vacuum
    ENUM_MOT_LIFTIOUP = 0x6609,                          // close
    ENUM_MOT_MOD_POS = 0x660A,                           // target
    ENUM_MOT_MOD_STOP = 0x660B,                          // 0
    ENUM_MOT_MOD_GET_STATE = 0x660C,                     // out: a MotLiftStatusType
    ENUM_MOT_MOD_GET_SPEED = 0x660D,                     // out: speed
    ENUM_MOT_MOD_SET_SPEED = 0x660E,                     // speed
    ENUM_MOT_MOD_GET_POS = 0x660F,                       // out: position
    ENUM_MOT_MOD_FORCE_POS = 0x6610,                     // 1 forced close, 0 release
    ENUM_MOT_MOD_GET_VOLTAGE_CUR = 0x6611,               // out: supply voltage now
    ENUM_MOT_MOD_GET_VOLTAGE_AV = 0x6612,                // out: average
    ENUM_MOT_MOD_GET_VOLTAGE_MAX = 0x6613,               // out: maximum
    ENUM_MOT_MOD_REFERENCE_RUN = 0x6614,                 // 1 start, 0 end
    ENUM_MOT_MOD_GET_ACTUAL_TOTAL_PULSES = 0x6615,       // out: pulse count
    ENUM_MOT_MOD_SET_ACTUAL_TOTAL_PULSES = 0x6616,       // pulse count
    ENUM_MOT_MOD_SET_FULL_DISTANCE_MM_10TH = 0x6617,     // full distance
    ENUM_MOT_MOD_SET_CONFIGURATION_TYPE = 0x6619,        // configuration type
    ENUM_MOT_MOD_SET_CONFIGURATION_INSTANCE = 0x661B,    // configuration instance
    ENUM_MOT_MOD_GET_LIFT_ERROR = 0x661C,                // out: error bits
    ENUM_MOT_MOD_GET_DISTANCE_INC_PER_PULSE = 0x661D,    // out: 1/10000 distance per pulse
    ENUM_MOT_MOD_SET_DISTANCE_INC_PER_PULSE = 0x661E,    // 1/10000 distance per pulse
    ENUM_MOT_MOD_SET_MAX_CURRENT_OPEN_REF = 0x661F,      // mA
    ENUM_MOT_MOD_SET_MAX_CURRENT_CLOSE_REF = 0x6620,     // mA
    ENUM_MOT_MOD_SET_MAX_CURRENT_OPEN_NORM = 0x6621,     // mA
    ENUM_MOT_MOD_SET_MAX_CURRENT_CLOSE_NORM = 0x6622,    // mA
    ENUM_MOT_MOD_SET_REF_SPEED_OPEN = 0x6627,            // speed
    ENUM_MOT_MOD_SET_REF_SPEED_CLOSE = 0x6628,           // speed
    ENUM_MOT_MOD_SET_DISTANCE_AFTER_BLOCK = 0x6629,      // block retreat
    ENUM_MOT_MOD_RESET_ANY_ERROR = 0x662A,               // 0
    ENUM_MOT_MOD_SET_MAX_CURRENT_FORCED_CLOSE = 0x662B,  // mA
    ENUM_MOT_MOD_SET_MAX_DISTANCE_FORCED_CLOSE = 0x662C, // forced-close distance
    ENUM_MOT_MOD_SET_INCREMENT_ACCEL_OPEN = 0x662D,      // increment
    ENUM_MOT_MOD_SET_INCREMENT_DECEL_OPEN = 0x662E,      // increment
    ENUM_MOT_MOD_SET_INCREMENT_ACCEL_CLOSE = 0x662F,     // increment
    ENUM_MOT_MOD_SET_INCREMENT_DECEL_CLOSE = 0x6630,     // increment
    ENUM_MOT_MOD_FORCE_OPEN_POS = 0x6631,                // 1
    ENUM_MOT_MOD_GET_ASSIGNED_POS = 0x6634,              // out: target
};

// What the lift module reports as its state.
enum MotLiftStatusType : int
{
    MotLiftStatusType_Uninitialized = 0,
    MotLiftStatusType_Idle = 1,
    MotLiftStatusType_Driving = 2,
    MotLiftStatusType_RefDriveRequired = 3,
    MotLiftStatusType_RefDriving = 4,
    MotLiftStatusType_Error = 5,
    MotLiftStatusType_TestMode = 6,
};

// The lift states the lift class reports.
enum LiftState : int
{
    LIFT_STATE_STOP = 0,
    LIFT_STATE_BLOCK = 1,
    LIFT_STATE_REF1 = 4,
    LIFT_STATE_REF2 = 5,
    LIFT_STATE_POS = 8,
};

// Vacuum module: pressures in hPa as the sensor reads them.
enum VacuumModuleRequest : unsigned long
{
    ENUM_VAC_MOD_GET_A_PRESS = 0x6607,      // out: pressure now
    ENUM_VAC_MOD_SET_VAC_VALVE = 0x660B,    // 1 or 0
    ENUM_VAC_MOD_SET_OUT_VALVE = 0x660C,    // 1 or 0
    ENUM_VAC_MOD_SET_SAMPLE_COUNT = 0x6618, // samples
    ENUM_VAC_MOD_SET_CYCLE_PERIOD = 0x661A, // conversion time
    ENUM_VAC_MOD_GET_A_PRESS_AV = 0x661B,   // out: averaged pressure
};

// What the vacuum module class answers itself: relative vacuum in percent
// of the nominal vacuum.
enum VacuumClassRequest : unsigned long
{
    ENUM_VAC_PRESIOGET = 0x6607,          // out: percent now
    ENUM_VAC_PRESIOGETMAX = 0x6608,       // out: nominal vacuum, hPa
    ENUM_VAC_PRESUIOUMODE = 0x6609,       // a VacuumMode
    ENUM_VAC_PRESIOREGVAL = 0x660D,       // regulation set value, hPa
    ENUM_VAC_PRESIOCALIBRATE = 0x660E,    // relative-vacuum calibration
    ENUM_VAC_PRESIOISCALI = 0x660F,       // out: calibration running
    ENUM_VAC_PRESIOSETDATA = 0x6610,      // ignored
    ENUM_VAC_PRESIOGETDATA = 0x6611,      // ignored
    ENUM_VAC_PRESIOCALCEVACTIME = 0x6612, // evacuation-time measurement
    ENUM_VAC_PRESIOGETEVACTIME = 0x6613,  // out: evacuation time, s
    ENUM_VAC_PRESIOSETIFBOX = 0x6614,     // ignored
    ENUM_VAC_PRESIOSTARTLEAK = 0x6615,    // leakage test
    ENUM_VAC_PRESIOGETLEAKRES = 0x6616,   // out: leakage result
};

enum VacuumMode : int
{
    PRESIOMODEOFF = 0,
    PRESIOMODEON = 1,
    PRESIOMODEREG = 2,
};

// Requests of the previous module generation. The legacy device front-ends
// send them; the translation layer forwards each one as the module request
// named in its comment.

// Lift, device code E_KX2017_DC_LIFT.
enum LegacyLiftRequest : unsigned long
{
    LEGACY_MOT_MOD_STOP = 0x6631,            // ENUM_MOT_MOD_STOP
    LEGACY_MOT_LIFTIODOWN = 0x6632,          // ENUM_MOT_LIFTIODOWN
    LEGACY_MOT_LIFTIOUP = 0x6633,            // ENUM_MOT_LIFTIOUP
    LEGACY_MOT_MOD_POS = 0x6634,             // ENUM_MOT_MOD_POS, percent
    LEGACY_MOT_MOD_GET_STATE = 0x6635,       // ENUM_MOT_MOD_GET_STATE, out: a LiftState
    LEGACY_MOT_MOD_GET_SPEED = 0x6636,       // ENUM_MOT_MOD_GET_SPEED, out: percent
    LEGACY_MOT_MOD_SET_SPEED = 0x6637,       // ENUM_MOT_MOD_SET_SPEED, percent
    LEGACY_MOT_MOD_GET_POS = 0x6638,         // ENUM_MOT_MOD_GET_POS, out: percent
    LEGACY_MOT_LIFTIOUPVAC = 0x6639,         // ENUM_MOT_LIFTIOUPVAC
    LEGACY_MOT_MOD_GET_VOLTAGE_CUR = 0x663A, // ENUM_MOT_MOD_GET_VOLTAGE_CUR
    LEGACY_MOT_MOD_GET_VOLTAGE_AV = 0x663B,  // ENUM_MOT_MOD_GET_VOLTAGE_AV
    LEGACY_MOT_MOD_GET_VOLTAGE_MAX = 0x663C, // ENUM_MOT_MOD_GET_VOLTAGE_MAX
    LEGACY_MOT_LIFTIODOWNFORCE = 0x663D,     // ENUM_MOT_MOD_FORCE_OPEN_POS
};

// Press, device code E_KX2017_DC_PRESS.
enum LegacyPressRequest : unsigned long
{
    LEGACY_PRS_GET_COMPRESSION = 0x6650,     // ENUM_PRS_MOD_GET_COMPRESSION
    LEGACY_PRS_GET_PRESS_VALUE = 0x6651,     // ENUM_PRS_MOD_GET_PRESS_VALUE
    LEGACY_PRS_GET_COMPRESSION_WAY = 0x6652, // ENUM_PRS_MOD_GET_COMPRESSION_WAY
    LEGACY_PRS_COMMAND_A = 0x6653,           // ENUM_PRS_MOD_COMMAND_A
    LEGACY_PRS_COMMAND_B = 0x6654,           // ENUM_PRS_MOD_COMMAND_B
    LEGACY_PRS_GET_JOINT = 0x6655,           // ENUM_PRS_MOD_GET_JOINT
    LEGACY_PRS_SET_JOINT = 0x6656,           // ENUM_PRS_MOD_SET_JOINT
    LEGACY_PRS_SET_PRESS_VALUE = 0x6658,     // ENUM_PRS_MOD_SET_PRESS_VALUE
    LEGACY_PRS_COMMAND_C = 0x6659,           // ENUM_PRS_MOD_COMMAND_C
    LEGACY_PRS_GET_STATUS = 0x665A,          // ENUM_PRS_MOD_GET_STATUS
};

// Vacuum, device code E_KX2017_DC_VACUUM.
enum LegacyVacuumRequest : unsigned long
{
    LEGACY_VAC_MOD_GET_A_PRESS_AV = 0x6621, // ENUM_VAC_MOD_GET_A_PRESS_AV, out: percent
    LEGACY_VAC_PRESIOGETMAX = 0x6622,       // ENUM_VAC_PRESIOGETMAX
    LEGACY_VAC_PRESUIOUMODE = 0x6623,       // ENUM_VAC_PRESUIOUMODE
    LEGACY_VAC_PRESIOREGVAL = 0x6624,       // ENUM_VAC_PRESIOREGVAL
    LEGACY_VAC_PRESIOCALIBRATE = 0x6625,    // ENUM_VAC_PRESIOCALIBRATE
    LEGACY_VAC_PRESIOSETDATA = 0x6626,      // ENUM_VAC_PRESIOSETDATA
    LEGACY_VAC_PRESIOGETDATA = 0x6627,      // ENUM_VAC_PRESIOGETDATA
    LEGACY_VAC_PRESIOCALCEVACTIME = 0x6628, // ENUM_VAC_PRESIOCALCEVACTIME
    LEGACY_VAC_PRESIOGETEVACTIME = 0x6629,  // ENUM_VAC_PRESIOGETEVACTIME
    LEGACY_VAC_PRESIOSETIFBOX = 0x662A,     // ENUM_VAC_PRESIOSETIFBOX
    LEGACY_VAC_SET_VAC_VALVE = 0x662B,      // ENUM_VAC_MOD_SET_VAC_VALVE
    LEGACY_VAC_SET_OUT_VALVE = 0x662C,      // ENUM_VAC_MOD_SET_OUT_VALVE
    LEGACY_VAC_PRESIOISCALI = 0x662D,       // ENUM_VAC_PRESIOISCALI
    LEGACY_VAC_PRESIOSTARTLEAK = 0x662E,    // ENUM_VAC_PRESIOSTARTLEAK
    LEGACY_VAC_PRESIOGETLEAKRES = 0x662F,   // ENUM_VAC_PRESIOGETLEAKRES
};
