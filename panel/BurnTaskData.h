#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

class OvenBrandAdditionalInfos;

namespace OZR_BRX2 {

// The task data of a program download: key and value texts in ascending
// key order, sent as one block of zero-terminated texts whose length
// travels in one byte. The block is made to fit: zero bytes inside a text
// would shift every pair after it on the oven, and a block above 255 bytes
// would wrap its length, so both are mended before a download is built.
class BurnTaskData
{
public:
    BurnTaskData() = delete;

    using Map = std::map<std::string, std::string>;

    static constexpr std::size_t mciMaxBlockSize = 255;
    // The text shortened first when the block is too long.
    static const char* const mcszFirstShortened;

    // The six entries of a firing's job data (UTF-8), all empty without a
    // job data object.
    static Map fromJobData(const OvenBrandAdditionalInfos* jobData);
    // The two flags beside the task data, 0 without a job data object.
    static std::uint8_t fastCoolDown(const OvenBrandAdditionalInfos* jobData);
    static std::uint8_t nightFiring(const OvenBrandAdditionalInfos* jobData);

    // Every key and value with its terminating zero byte.
    static std::size_t blockSize(const Map& taskData);
    // The zero bytes taken out of every key and value.
    static Map withoutNul(const Map& taskData);
    // Values shortened until the block fits its length byte: the job
    // comment first, then the others in key order, each cut at a UTF-8
    // character boundary. A block of keys alone beyond the limit stays too
    // long.
    static Map fitted(const Map& taskData);

private:
    static std::size_t shorten(std::string& value, std::size_t excess);
};

} // namespace OZR_BRX2
