/*
 * Implements the scripted translation behind the Pressure tests. Each translateIoctl call records
 * the request under the mutex and answers the result set for its code, or 0. Codes with scripted
 * outputs count as readings: their pointer is recorded as mciOutput, and on success the next value
 * is written through it.
 */
#include "tests/module_if/Translation/RecordingTranslation.h"

#include <ios>

bool RecordingTranslation::Request::operator==(const Request& other) const
{
    return deviceCode == other.deviceCode && code == other.code && argument == other.argument;
}

int RecordingTranslation::translateIoctl(int deviceCode, unsigned long request, std::intptr_t argument)
{
    std::lock_guard<std::mutex> locker(mMutex);
    auto output = mOutputs.find(request);
    const bool reading = output != mOutputs.end();
    // Recording mciOutput instead of the pointer keeps expected request lists independent of stack
    // addresses.
    mRequests.push_back({deviceCode, request, reading ? mciOutput : argument});
    const auto result = mResults.find(request);
    const int answer = result != mResults.end() ? result->second : 0;
    // A failing reading writes nothing and consumes no value. The last value is never popped, so
    // it answers every later reading.
    if (reading && answer == 0) {
        *reinterpret_cast<int*>(argument) = output->second.front();
        if (output->second.size() > 1)
            output->second.pop_front();
    }
    return answer;
}

void RecordingTranslation::answer(unsigned long code, int result)
{
    std::lock_guard<std::mutex> locker(mMutex);
    mResults[code] = result;
}

void RecordingTranslation::output(unsigned long code, std::vector<int> values)
{
    std::lock_guard<std::mutex> locker(mMutex);
    // A new script replaces any values left from the previous one for that code.
    mOutputs[code] = std::deque<int>(values.begin(), values.end());
}

std::vector<RecordingTranslation::Request> RecordingTranslation::takeRequests()
{
    std::lock_guard<std::mutex> locker(mMutex);
    std::vector<Request> taken;
    // Swapping hands over the recording and leaves it empty for the next step.
    taken.swap(mRequests);
    return taken;
}

// googletest calls PrintTo to show Request values in failure messages.
void PrintTo(const RecordingTranslation::Request& request, std::ostream* out)
{
    *out << "{device " << request.deviceCode << ", 0x" << std::hex << request.code << std::dec << ", ";
    if (request.argument == RecordingTranslation::mciOutput)
        *out << "output}";
    else
        *out << request.argument << "}";
}
