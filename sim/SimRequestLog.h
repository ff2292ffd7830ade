#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// One request that reached the simulated oven.
struct SimRequestEntry
{
    std::uint64_t timeMs = 0;
    std::string device;
    int address = -1; // the module's bus address, -1 for none
    unsigned long request = 0;
    std::intptr_t argument = 0;
    std::optional<int> output; // what the request wrote to its argument
    int answer = 0;            // the call's result when it succeeded
    int error = 0;             // its error number when it failed
};

// The requests in the order they came, for tests to check. A log that is
// not kept takes no entries, so that a simulated board running for days
// stays at the same memory; a new log is kept.
class SimRequestLog
{
public:
    void setKept(bool kept);
    // Adds the entry while the log is kept.
    void append(const SimRequestEntry& entry);
    std::vector<SimRequestEntry> entries() const;
    // The request codes sent to one module, in order.
    std::vector<unsigned long> requestsTo(int address) const;
    // The entries of one request code sent to one module.
    std::vector<SimRequestEntry> entriesOf(int address, unsigned long request) const;
    void clear();

private:
    mutable std::mutex mMutex;
    bool mbKept = true;
    std::vector<SimRequestEntry> mEntries;
};

} // namespace sim
