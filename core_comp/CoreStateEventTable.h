#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CoreProtocol.h"
#include "core_comp/CoreStates.h"

#include <array>
#include <cstdint>
#include <vector>

namespace OZR_BRX2 {

class CoreApplication;

// A command handler or echo; it gets the whole request frame.
using CoreEventHandler = void (CoreApplication::*)(const ByteVector& frame);
// An entry or exit action.
using CoreStateAction = void (CoreApplication::*)();

// One command a state lists: its code, the state that follows and the
// handler, if any.
struct CoreEventRow
{
    std::uint32_t code;
    CoreStates next;
    CoreEventHandler handler;
};

// One state: its event list and the actions run when it is entered or left.
// Every action first logs its name with the current state, on the console
// log or, where marked, on the standard output; an action that only logs
// has no function.
struct CoreStateRow
{
    CoreStates state;
    std::vector<CoreEventRow> events;
    CoreStateAction entry;
    CoreStateAction exit;
    const char* entryName;
    const char* exitName;
    bool entryOnStandardOutput;
    bool exitOnStandardOutput;
};

// Indexed by state value.
using CoreStateRows = std::array<CoreStateRow, kCoreStateCount>;

// Builds the state-event table from the command matrix: one row per command
// with the kind of event it is in each state and the state that follows.
class CoreStateEventTable
{
public:
    static CoreStateRows build();

    // What a command is in one state.
    enum class Event : std::uint8_t
    {
        NotListed, // ignored, no reply
        Listed,    // listed without handler: no reply, only the state change
        Handler,   // the command's handler
        Echo,      // the command's echo
    };
    // An event and the state that follows; kStay keeps the state.
    struct Cell
    {
        Event event;
        int next;
    };
    static constexpr int kStay = -1;

    // One command: its handler, its echo and its cell in each state, in
    // state order.
    struct CommandRow
    {
        std::uint8_t code;
        CoreEventHandler handler;
        CoreEventHandler echo;
        Cell cells[kCoreStateCount];
    };

    // One state's actions and their logged names.
    struct StateActions
    {
        CoreStates state;
        CoreStateAction entry;
        CoreStateAction exit;
        const char* entryName;
        const char* exitName;
        bool entryOnStandardOutput;
        bool exitOnStandardOutput;
    };

private:
    static CoreStateRow buildState(const StateActions& actions);
    static CoreEventHandler handlerOf(const CommandRow& command, Event event);

    static const CommandRow mcCommands[kCoreCommandCount];
    static const StateActions mcStates[kCoreStateCount];
};

} // namespace OZR_BRX2
