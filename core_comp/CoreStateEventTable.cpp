/*
 * Turns a command-by-state matrix into the per-state event lists the core state machine runs on.
 * mcCommands holds one row per command: its handler, its echo and one cell per state. Each cell
 * says whether the command runs the handler, runs the echo, only changes state or is ignored
 * there, and which state follows. mcStates gives each state's entry and exit actions and their
 * logged names. build walks mcStates in order and reads each state's column from every command
 * row, so mcStates must be listed in state-value order and the cells must follow the column order
 * stated before the matrix.
 */
#include "core_comp/CoreStateEventTable.h"

#include "core_comp/CoreApplication.h"

namespace OZR_BRX2 {

namespace {

using Table = CoreStateEventTable;
using Cell = Table::Cell;
using Event = Table::Event;

// The cells of the command matrix: h handler, e echo, l listed without
// handler, x not listed; the ...To forms change the state.
constexpr Cell h{Event::Handler, Table::kStay};
// An Echo cell replies through the row's echo function instead of its handler. Most rows use
// Sig_Echo; the vacuum-calibration row uses Sig_EchoVacuumCalibration and has a null handler, so
// that command is only ever answered through its echo.
constexpr Cell e{Event::Echo, Table::kStay};
// Only the program-finished row uses l. It names no handler or echo, so every state accepts the
// command without a reply, and only RECOVER and RUN change state on it.
constexpr Cell l{Event::Listed, Table::kStay};
// An x cell drops the command from that state's list altogether. The row for code 51 is x in every
// column and so adds nothing to any state. VAC_CALIBRATE ignores the lift, status, system-info and
// file commands this way.
constexpr Cell x{Event::NotListed, Table::kStay};

// Handler with a state change. For example, START_PROGRAM moves READY, STANDBY, PREHEAT and ESM to
// RUN, and STOP_PROGRAM moves RECOVER and RUN to COOLING. In the ESM column most handled commands
// lead back to READY.
constexpr Cell hTo(CoreStates next)
{
    return {Event::Handler, next};
}

// Echo with a state change. The vacuum-calibration echo enters VAC_CALIBRATE from READY, PREHEAT
// and ESM. START_PROGRAM in RECOVER echoes yet moves to RUN, and LEAKAGE_TEST and
// INCREMENT_COUNTER in ESM echo and go to READY.
constexpr Cell eTo(CoreStates next)
{
    return {Event::Echo, next};
}

// No reply but a state change; used only by program finished, which sends RECOVER and RUN to
// COOLING.
constexpr Cell lTo(CoreStates next)
{
    return {Event::Listed, next};
}

} // namespace

// Columns in state order: READY, STANDBY, ERROR, RECOVER, RUN, SHUTDOWN,
// VAC_CALIBRATE, PREHEAT, COOLING, INIT, LIFT_RR, MOD_UPDATE, ESM.
const Table::CommandRow Table::mcCommands[kCoreCommandCount] = {
    {D_COMU_CMD_LIFT_UP,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, e, e, e, e, x, h, e, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_LIFT_DOWN,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, e, e, e, e, x, h, e, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_LIFT_STOP,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, e, e, e, e, x, h, e, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_LIFT_POSITION,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, e, e, e, e, x, h, e, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_GET_STATUS,
     &CoreApplication::Sig_GetStatus,
     &CoreApplication::Sig_Echo,
     {h, h, h, h, h, h, x, h, h, h, h, h, h}},
    {D_COMU_CMD_GET_SYSINFO,
     &CoreApplication::Sig_GetSysConf,
     &CoreApplication::Sig_Echo,
     {h, h, h, h, h, e, x, h, h, h, h, h, h}},
    {D_COMU_CMD_START_PROGRAM,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {hTo(ST_RUN), hTo(ST_RUN), e, eTo(ST_RUN), h, e, e, hTo(ST_RUN), h, e, e, e, hTo(ST_RUN)}},
    {D_COMU_CMD_INIT_BURN,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, e, h, h, e, x, h, h, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_CLEAR_LAST_ERROR,
     &CoreApplication::Sig_ClearLastError,
     &CoreApplication::Sig_Echo,
     {h, e, h, h, e, e, x, h, e, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_STOP_PROGRAM,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, e, e, hTo(ST_COOLING), hTo(ST_COOLING), e, x, h, h, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_SET_TIME,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, h, h, e, h, h, h, h, h, h, h, hTo(ST_READY)}},
    {D_COMU_CMD_SET_USER_OFFSET,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, h, h, h, h, h, e, h, h, h, e, hTo(ST_READY)}},
    {D_COMU_CMD_STANDBY,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {hTo(ST_STANDBY), e, e, e, e, e, x, hTo(ST_STANDBY), e, e, e, e, hTo(ST_STANDBY)}},
    {D_COMU_CMD_LEAVE_STANDBY,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, hTo(ST_COOLING), e, e, e, e, x, h, e, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_VAC_CALIBRATE,
     nullptr,
     &CoreApplication::Sig_EchoVacuumCalibration,
     {eTo(ST_VAC_CALIBRATE), e, e, e, e, e, x, eTo(ST_VAC_CALIBRATE), e, e, e, e, eTo(ST_VAC_CALIBRATE)}},
    {D_COMU_CMD_SHUTDOWN,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {hTo(ST_SHUTDOWN), hTo(ST_SHUTDOWN), e, e, e, e, x, hTo(ST_SHUTDOWN), hTo(ST_SHUTDOWN), e, e, e,
      hTo(ST_SHUTDOWN)}},
    {D_COMU_CMD_LIST_DIR,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, e, e, e, e, e, x, h, e, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_FILE_OPEN,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, h, e, e, e, x, h, e, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_FILE_CLOSE,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, h, e, e, e, x, h, e, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_FILE_WRITE,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, h, e, e, e, x, h, e, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_FILE_READ,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, h, e, e, e, x, h, e, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_EXECUTE,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, h, e, e, e, x, h, e, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_CHMOD,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, h, e, e, e, x, h, e, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_SET_COMPRESSION_JOINT,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, x, x, x, x, x, h, x, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_PREHEAT,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {hTo(ST_PREHEAT), hTo(ST_PREHEAT), x, x, x, x, x, h, x, e, e, e, hTo(ST_PREHEAT)}},
    {D_COMU_CMD_END_PREHEAT,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {x, x, x, x, x, x, x, hTo(ST_READY), x, x, x, x, x}},
    {D_COMU_CMD_SET_NAME,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, h, h, h, h, h, h, h, h, h, h, hTo(ST_READY)}},
    {D_COMU_CMD_SET_LIFT_SPEED,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, h, h, h, h, h, h, h, h, h, e, hTo(ST_READY)}},
    {D_COMU_CMD_SET_FACTORY_OFFSET,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, h, h, h, h, h, h, h, h, h, e, hTo(ST_READY)}},
    {D_COMU_CMD_SET_STANDBY_TEMP,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, h, h, h, h, h, h, e, h, h, e, hTo(ST_READY)}},
    {D_COMU_CMD_SET_SOUND,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, h, h, h, h, h, h, h, h, h, h, hTo(ST_READY)}},
    {D_COMU_CMD_SET_SERIAL,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, h, h, h, h, h, h, h, h, h, h, hTo(ST_READY)}},
    {D_COMU_CMD_SET_POSITION,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, h, h, h, h, h, h, h, h, h, e, hTo(ST_READY)}},
    {D_COMU_CMD_RESET_CLEANING,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, h, h, h, h, h, h, h, h, h, h, hTo(ST_READY)}},
    {D_COMU_CMD_RESET_BURNING_MUFFLE,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, h, h, h, h, h, h, h, h, h, h, hTo(ST_READY)}},
    {D_COMU_CMD_SET_CLEANING,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, h, h, h, h, h, h, h, h, h, h, hTo(ST_READY)}},
    {D_COMU_CMD_RESET_NUMBER_PROGRAMS,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, eTo(ST_STANDBY), e, e, e, e, e, h, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_IFBOX_MODE,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, h, h, h, e, h, h, h, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_START_FLOODING,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, e, h, h, e, h, h, h, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_SET_WAIT_TIME,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, e, h, h, e, h, h, h, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_START_VACUUM,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, e, h, h, e, h, h, h, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_START_FAST_COOLDOWN,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, e, h, h, e, h, h, h, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_STOP_FAST_COOLDOWN,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, e, h, h, e, h, h, h, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_SET_WARNING_OP_LIMIT,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, h, h, h, e, e, h, h, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_SET_WARNING_BURN_LIMIT,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, h, h, h, e, e, h, h, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_TEST_SIGNAL,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, e, e, e, e, e, e, h, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_CHANGE_STANDBY,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, x, x, x, x, x, x, x, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_LEAKAGE_TEST,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {e, e, e, e, e, e, h, e, e, e, e, e, eTo(ST_READY)}},
    {D_COMU_CMD_LIFT_REFERENCE,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {hTo(ST_LIFT_RR), e, e, e, e, e, e, e, e, e, e, e, hTo(ST_LIFT_RR)}},
    {D_COMU_CMD_ESM_OFF,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {e, e, e, e, e, e, e, e, e, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_ESM_ON,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {hTo(ST_ESM), hTo(ST_ESM), e, e, e, e, e, e, e, e, e, e, e}},
    {51, nullptr, nullptr, {x, x, x, x, x, x, x, x, x, x, x, x, x}},
    {D_COMU_CMD_PROGRAM_FINISHED,
     nullptr,
     nullptr,
     {l, l, l, lTo(ST_COOLING), lTo(ST_COOLING), l, l, l, l, l, l, l, l}},
    {D_COMU_CMD_LIFT_DISABLE_UPPER_SWITCH,
     &CoreApplication::forwardCommandKeepingIdle,
     &CoreApplication::Sig_Echo,
     {h, h, h, e, e, e, e, e, e, e, e, e, hTo(ST_READY)}},
    {D_COMU_CMD_INCREMENT_COUNTER,
     &CoreApplication::forwardCommand,
     &CoreApplication::Sig_Echo,
     {h, h, h, h, h, e, h, h, h, e, e, e, eTo(ST_READY)}},
};

// One row per state, in the same order as the matrix columns; the first bool puts the entry log on
// standard output and the second the exit log, and SHUTDOWN sets both. A null action only logs:
// SHUTDOWN, INIT, LIFT_RR and MOD_UPDATE have neither action, while READY, PREHEAT and COOLING
// have no exit action. Leaving RECOVER runs the RUN exit action, logged under the name
// coreStRecoverExit.
const Table::StateActions Table::mcStates[kCoreStateCount] = {
    {ST_READY, &CoreApplication::coreStReadyEntry, nullptr, "coreStReadyEntry", "coreStReadyExit", false, true},
    {ST_STANDBY, &CoreApplication::coreStStandbyEntry, &CoreApplication::coreStStandbyExit, "coreStStandbyEntry",
     "coreStStandbyExit", false, false},
    {ST_ERROR, &CoreApplication::coreStErrorEntry, &CoreApplication::coreStErrorExit, "coreStErrorEntry",
     "coreStErrorExit", false, false},
    {ST_RECOVER, &CoreApplication::coreStRecoverEntry, &CoreApplication::coreStRunExit, "coreStRecoverEntry",
     "coreStRecoverExit", false, false},
    {ST_RUN, &CoreApplication::coreStRunEntry, &CoreApplication::coreStRunExit, "coreStRunEntry", "coreStRunExit",
     false, false},
    {ST_SHUTDOWN, nullptr, nullptr, "coreStShutdownEntry", "coreStShutdownExit", true, true},
    {ST_VAC_CALIBRATE, &CoreApplication::coreStVacCalibrateEntry, &CoreApplication::coreStVacCalibrateExit,
     "coreStVacCalibrateEntry", "coreStVacCalibrateExit", false, false},
    {ST_PREHEAT, &CoreApplication::coreStPreheatEntry, nullptr, "coreStPreheatEntry", "coreStPreheatExit", false, true},
    {ST_COOLING, &CoreApplication::coreStCoolingEntry, nullptr, "coreStCoolingEntry", "coreStCoolingExit", false,
     false},
    {ST_INIT, nullptr, nullptr, "coreStInitEntry", "coreStInitExit", false, true},
    {ST_LIFT_RR, nullptr, nullptr, "coreStLiftRREntry", "coreStLiftRRExit", false, true},
    {ST_MOD_UPDATE, nullptr, nullptr, "coreStModUpdateEntry", "coreStModUpdateExit", false, true},
    {ST_ESM, &CoreApplication::coreStEsmEntry, &CoreApplication::coreStEsmExit, "coreStEsmEntry", "coreStEsmExit",
     false, false},
};

// Element i of the result is built from mcStates[i]. The array is meant to be indexed by state
// value, which holds only because mcStates is listed in that order.
CoreStateRows Table::build()
{
    CoreStateRows rows;
    for (std::size_t state = 0; state < kCoreStateCount; ++state)
        rows[state] = buildState(mcStates[state]);
    return rows;
}

CoreStateRow Table::buildState(const StateActions& actions)
{
    // The event list starts empty and is filled below; the actions, names and log flags are copied
    // unchanged from the state's row.
    CoreStateRow row{actions.state,
                     {},
                     actions.entry,
                     actions.exit,
                     actions.entryName,
                     actions.exitName,
                     actions.entryOnStandardOutput,
                     actions.exitOnStandardOutput};
    // Events keep the matrix's command order, one for each command the state lists.
    for (const CommandRow& command : mcCommands) {
        // The state value doubles as the column index; for example, ST_RUN picks the fifth cell.
        const Cell& cell = command.cells[actions.state];
        if (cell.event == Event::NotListed)
            continue;
        // kStay resolves to the state being built. For example, STOP_PROGRAM's h cell in READY
        // yields {code, ST_READY, forwardCommand}, while its hTo(ST_COOLING) cell in RUN yields
        // {code, ST_COOLING, forwardCommand}.
        const CoreStates next = cell.next == kStay ? actions.state : static_cast<CoreStates>(cell.next);
        // The 8-bit matrix code is widened into the event's 32-bit field, so listed codes stay
        // within 0 to 255.
        row.events.push_back({command.code, next, handlerOf(command, cell.event)});
    }
    return row;
}

// Handler and Echo pick the row's matching function, which may itself be null. Listed gets
// nullptr, so such an event carries only its next state.
CoreEventHandler Table::handlerOf(const CommandRow& command, Event event)
{
    switch (event) {
    case Event::Handler:
        return command.handler;
    case Event::Echo:
        return command.echo;
    // NotListed would also land here, but buildState skips those cells before calling.
    default:
        return nullptr;
    }
}

} // namespace OZR_BRX2
