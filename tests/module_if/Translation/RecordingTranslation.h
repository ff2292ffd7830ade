#pragma once

#include "module_if/Translation/ILegacyRequestTranslation.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <ostream>
#include <vector>

// A translation layer that records the legacy requests it is given and
// answers them as the test says: a result per request code (0 unless set)
// and, for reading requests, the values written through the argument.
class RecordingTranslation final : public ILegacyRequestTranslation
{
public:
    // Stands for the output pointer of a reading request.
    static constexpr std::intptr_t mciOutput = INTPTR_MIN;

    struct Request
    {
        int deviceCode = 0;
        unsigned long code = 0;
        std::intptr_t argument = 0;

        bool operator==(const Request& other) const;
    };

    int translateIoctl(int deviceCode, unsigned long request, std::intptr_t argument) override;

    // Every later request with the code answers the result.
    void answer(unsigned long code, int result);
    // The values written by the next requests with the code, one each; the
    // last one stays for the requests after them.
    void output(unsigned long code, std::vector<int> values);
    // The requests so far, output pointers recorded as mciOutput.
    std::vector<Request> takeRequests();

private:
    std::mutex mMutex;
    std::map<unsigned long, int> mResults;
    std::map<unsigned long, std::deque<int>> mOutputs;
    std::vector<Request> mRequests;
};

// Readable failures: the device code, the request code in hex and the
// argument.
void PrintTo(const RecordingTranslation::Request& request, std::ostream* out);
