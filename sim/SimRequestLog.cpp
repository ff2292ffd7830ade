/*
 * One mutex guards the entry list and the kept flag; the queries copy a snapshot through entries()
 * and filter it outside the lock.
 */
#include "sim/SimRequestLog.h"

namespace sim {

void SimRequestLog::setKept(bool kept)
{
    std::lock_guard<std::mutex> locker(mMutex);
    // Turning the log off keeps the entries already taken.
    mbKept = kept;
}

void SimRequestLog::append(const SimRequestEntry& entry)
{
    std::lock_guard<std::mutex> locker(mMutex);
    if (mbKept)
        mEntries.push_back(entry);
}

std::vector<SimRequestEntry> SimRequestLog::entries() const
{
    std::lock_guard<std::mutex> locker(mMutex);
    return mEntries;
}

std::vector<unsigned long> SimRequestLog::requestsTo(int address) const
{
    std::vector<unsigned long> requests;
    // Each query takes its own snapshot, so entries appended meanwhile are not seen.
    for (const SimRequestEntry& entry : entries()) {
        if (entry.address == address)
            requests.push_back(entry.request);
    }
    return requests;
}

std::vector<SimRequestEntry> SimRequestLog::entriesOf(int address, unsigned long request) const
{
    std::vector<SimRequestEntry> found;
    for (const SimRequestEntry& entry : entries()) {
        if (entry.address == address && entry.request == request)
            found.push_back(entry);
    }
    return found;
}

void SimRequestLog::clear()
{
    std::lock_guard<std::mutex> locker(mMutex);
    // The kept flag stays as it was.
    mEntries.clear();
}

} // namespace sim
