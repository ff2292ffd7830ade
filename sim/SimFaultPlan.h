#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace sim {

// An error that the simulated oven answers instead of doing its work.
struct SimFault
{
    static const unsigned long mcuAnyRequest = ~0ul;
    // Stands for the opening of the device.
    static const unsigned long mcuOpen = ~0ul - 1;

    std::string device; // empty: any device
    int address = -1;   // -1: any module (and none)
    unsigned long request = mcuAnyRequest;
    int error = 0;  // the error number, e.g. ETIME for a bus time-out
    int count = -1; // how many times; -1: until cleared
};

// The injected errors, matched in the order they were added.
class SimFaultPlan
{
public:
    void inject(const SimFault& fault);
    void clear();
    // The error for this call (0 for none); uses up one of its count.
    int take(const std::string& device, int address, unsigned long request);

private:
    static bool matches(const SimFault& fault, const std::string& device, int address, unsigned long request);

    std::mutex mMutex;
    std::vector<SimFault> mFaults;
};

} // namespace sim
