#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace sim {

// A simulated bus module. It answers the requests every module knows
// (identity, state, start, init, stop) and leaves its own requests to the
// module kind. A stopped module comes back available when a node sends it
// its identity again, as after a bus reset. Answers are 0 or a positive value on success and the negated
// error number on failure; `output` receives what a request wrote.
class SimModule
{
public:
    explicit SimModule(unsigned char address);
    virtual ~SimModule();

    SimModule(const SimModule&) = delete;
    SimModule& operator=(const SimModule&) = delete;

    unsigned char getAddress() const { return mucAddress; }
    int getState() const;
    bool isInitialised() const { return mInitialised; }

    // The module reports this state whatever it is asked to do; a module
    // held "not connected" answers nothing but its state (bus time-outs).
    void forceState(int state);
    void releaseState();
    // A module that needs new firmware reports "update required" until it
    // is loaded (outside a stop).
    void setUpdateRequired(bool required);
    bool isUpdateRequired() const { return mUpdateRequired; }
    // The module answers this value to a reading request.
    void overrideReading(unsigned long request, int value);

    int handleRequest(unsigned long request, std::intptr_t argument, std::optional<int>& output);

    // The lock of the oven the module belongs to, which its request path
    // holds; a test hook that changes the module from another thread takes it.
    void setGuard(std::recursive_mutex* guard) { mpGuard = guard; }

protected:
    // The requests of the module kind; -EINVAL for an unknown one.
    virtual int handleKindRequest(unsigned long request, std::intptr_t argument, std::optional<int>& output) = 0;

    // Writes value to the int the argument points to; -EFAULT without one.
    static int writeOutput(std::intptr_t argument, int value, std::optional<int>& output);

    // Holds the oven's lock, or nothing for a module outside an oven.
    std::unique_lock<std::recursive_mutex> guard() const;

private:
    const unsigned char mucAddress;
    int miState;
    std::optional<int> mForcedState;
    bool mInitialised;
    bool mUpdateRequired;
    std::map<unsigned long, int> mReadings;
    std::recursive_mutex* mpGuard;
};

} // namespace sim
