/*
 * Builds the download's task data from a job data object and makes it sendable: withoutNul strips
 * zero bytes, blockSize counts each key and value with their terminators, and fitted shortens
 * values through shorten until the count fits the length byte.
 */
#include "panel/BurnTaskData.h"

#include "panel/oven/OvenBrandAdditionalInfos.h"

#include <algorithm>

namespace OZR_BRX2 {

namespace {

bool isContinuationByte(char byte)
{
    // UTF-8 continuation bytes have the bit pattern 10xxxxxx.
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

std::string text(const QString& value)
{
    return value.toUtf8().toStdString();
}

} // namespace

const char* const BurnTaskData::mcszFirstShortened = "job_comment";

BurnTaskData::Map BurnTaskData::fromJobData(const OvenBrandAdditionalInfos* jobData)
{
    if (!jobData)
        return Map{{"job_comment", ""},   {"job_name", ""},     {"job_number", ""},
                   {"material_name", ""}, {"program_name", ""}, {"user_name", ""}};
    return Map{{"job_comment", text(jobData->getJobComment())},   {"job_name", text(jobData->getJobName())},
               {"job_number", text(jobData->getJobNumber())},     {"material_name", text(jobData->getMaterialName())},
               {"program_name", text(jobData->getProgramName())}, {"user_name", text(jobData->getUserName())}};
}

std::uint8_t BurnTaskData::fastCoolDown(const OvenBrandAdditionalInfos* jobData)
{
    return jobData && jobData->getFastCooldown() ? 1 : 0;
}

std::uint8_t BurnTaskData::nightFiring(const OvenBrandAdditionalInfos* jobData)
{
    return jobData && jobData->getNightBrand() ? 1 : 0;
}

std::size_t BurnTaskData::blockSize(const Map& taskData)
{
    std::size_t size = 0;
    for (const auto& entry : taskData)
        size += entry.first.size() + entry.second.size() + 2;
    return size;
}

BurnTaskData::Map BurnTaskData::withoutNul(const Map& taskData)
{
    Map cleaned;
    for (const auto& entry : taskData) {
        std::string key = entry.first;
        std::string value = entry.second;
        key.erase(std::remove(key.begin(), key.end(), '\0'), key.end());
        value.erase(std::remove(value.begin(), value.end(), '\0'), value.end());
        // Keys that differ only by zero bytes become one entry; the one later in key order wins.
        cleaned[key] = value;
    }
    return cleaned;
}

BurnTaskData::Map BurnTaskData::fitted(const Map& taskData)
{
    Map result = taskData;
    std::size_t size = blockSize(result);
    if (size <= mciMaxBlockSize)
        return result;
    const auto first = result.find(mcszFirstShortened);
    if (first != result.end())
        size -= shorten(first->second, size - mciMaxBlockSize);
    for (auto entry = result.begin(); entry != result.end() && size > mciMaxBlockSize; ++entry)
        size -= shorten(entry->second, size - mciMaxBlockSize);
    return result;
}

// Cuts at least excess bytes off the end of value, or all of it, and never
// inside a multi-byte character; returns the bytes removed.
std::size_t BurnTaskData::shorten(std::string& value, std::size_t excess)
{
    const std::size_t before = value.size();
    // keep indexes the first byte to drop and moves left past continuation bytes onto a lead byte.
    // Example: "aé" is 61 C3 A9; an excess of 1 gives keep 2, a continuation byte, so keep becomes
    // 1 and "a" remains, with 2 bytes removed.
    std::size_t keep = before - std::min(excess, before);
    while (keep > 0 && isContinuationByte(value[keep]))
        --keep;
    value.resize(keep);
    return before - keep;
}

} // namespace OZR_BRX2
