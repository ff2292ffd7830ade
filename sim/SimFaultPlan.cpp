/*
 * Holds the injected faults under a mutex, so tests and simulated devices can share one plan
 * across threads; take answers with the first matching fault.
 */
#include "sim/SimFaultPlan.h"

namespace sim {

void SimFaultPlan::inject(const SimFault& fault)
{
    std::lock_guard<std::mutex> locker(mMutex);
    mFaults.push_back(fault);
}

void SimFaultPlan::clear()
{
    std::lock_guard<std::mutex> locker(mMutex);
    mFaults.clear();
}

int SimFaultPlan::take(const std::string& device, int address, unsigned long request)
{
    std::lock_guard<std::mutex> locker(mMutex);
    for (auto fault = mFaults.begin(); fault != mFaults.end(); ++fault) {
        if (!matches(*fault, device, address, request))
            continue;
        const int error = fault->error;
        // Only positive counts are used up; a fault that reaches zero is removed, after its error
        // was copied.
        if (fault->count > 0 && --fault->count == 0)
            mFaults.erase(fault);
        return error;
    }
    return 0;
}

bool SimFaultPlan::matches(const SimFault& fault, const std::string& device, int address, unsigned long request)
{
    if (!fault.device.empty() && fault.device != device)
        return false;
    if (fault.address != -1 && fault.address != address)
        return false;
    // A wildcard request never matches the opening, which a fault must name with mcuOpen itself.
    if (fault.request == SimFault::mcuAnyRequest)
        return request != SimFault::mcuOpen;
    return fault.request == request;
}

} // namespace sim
