#pragma once

#include <array>
#include <cstdint>

// What a state does with the core state it reads in a poll: stay, switch to
// a new state of the named class, or one of the states' own actions.
enum class KxOvenAction : std::uint8_t
{
    Stay,
    Ready,
    Standby,
    Error,
    Shutdown,
    Calibrate,
    Heat,
    StCooling,
    Init,
    LiftRR,
    ModUp,
    ESM,
    BurnPress,
    Burn,              // the burn state of the running program's kind
    Recover,           // the same choice, on RECOVER
    Restore,           // take up a running firing after a restart
    RestoreRecover,    // the same, on RECOVER
    ShutdownTimeOut,   // count the shutdown time-out
    ErrorRegistry,     // record the oven's error code
    DeleteThenReady,   // delete the stored program file, then Ready
    DeleteThenError,   // delete the stored program file, then Error
    BoxReadyThenReady, // interface-box message 5, then Ready
    RunningStep,       // the burn state's phase hooks, no switch
};

// The rows of the table: one per state class, the four burn states of
// Single, Double, Press and Dry sharing one.
enum class KxOvenStateKind : std::uint8_t
{
    Shutdown,
    Ready,
    Standby,
    Error,
    Heat,
    Calibrate,
    Burn,
    BurnSinter,
    StCooling,
    Update,
    Init,
    LiftRR,
    ModUp,
    ESM,
    Count,
};

// One state class: whether its poll relays the interface box's requests
// first, whether it takes the update event, what its enter and exit do
// besides the state's own work, and the action for each core state.
struct KxOvenStateRow
{
    bool relay;
    bool takesUpdateEvent;
    bool enterLine;        // debug line "entering <class>"
    bool connectedOnEnter; // the facade's connectedOvenChaged
    bool publishTypeOnExit;
    // Core states 0 (READY) to 12 (ESM), then every value above 12.
    std::array<KxOvenAction, 14> cells;
};

class KxOvenTransitionTable
{
public:
    static const KxOvenStateRow& row(KxOvenStateKind kind);
    // The cell of a core state: the state itself for 0 to 12, the last
    // cell for every other value.
    static KxOvenAction action(const KxOvenStateRow& row, int coreState);
};
