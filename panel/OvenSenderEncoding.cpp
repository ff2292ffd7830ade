/*
 * Holds pure functions that reshape sender arguments into the ranges, bit layouts and text form
 * the board keeps, so the panel's copy of the record can be updated without reading it back.
 */
#include "panel/OvenSenderEncoding.h"

#include "core_comp/CoreProtocol.h"

#include <cstdio>

namespace {

constexpr int kLowestOffset = -40;
constexpr unsigned kOffsetSpan = 240;
constexpr unsigned kHighestWarningLimit = 255;
constexpr int kSoundGroupMask = 0x7;
constexpr int kStartSoundBit = 0x8;
constexpr int kStopSoundBit = 0x10;
constexpr int kErrorSoundBit = 0x20;
// One byte short of the board's field size.
constexpr std::size_t kStoredTextLimit = OZR_BRX2::kTextFieldSize - 1;
constexpr int kSinteringStandbyFallback = 200;
constexpr int kOvenStandbyFallback = 500;
constexpr int kLongWarningMinutes = 180000;
constexpr int kShortWarningMinutes = 600;

bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The bytes a UTF-8 character takes, from its first byte.
std::size_t characterSize(char first)
{
    const unsigned char byte = static_cast<unsigned char>(first);
    // A stray continuation byte (0x80..0xBF) counts as 1.
    return byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
}

// The length of the text's head that ends with a whole character.
std::size_t wholeCharacters(const std::string& text)
{
    // Steps back over trailing continuation bytes to the last lead byte. For "ab\xC3" (size 3),
    // lead stays 3, drops to 2, and 3-2=1 is less than the 2 bytes 0xC3 needs, so the result is 2.
    std::size_t lead = text.size();
    while (lead > 0 && isContinuationByte(text[lead - 1]))
        --lead;
    // Only continuation bytes are left, so nothing can be cut and the text is kept whole.
    if (lead == 0)
        return text.size();
    --lead;
    return text.size() - lead < characterSize(text[lead]) ? lead : text.size();
}

} // namespace

int OvenSenderEncoding::checkedOffset(int offset)
{
    // The unsigned difference tests both bounds at once. -40 gives 0 and 200 gives 240, both kept.
    // -41 gives -1, which wraps to a huge value and is rejected.
    if (static_cast<unsigned>(offset - kLowestOffset) <= kOffsetSpan)
        return offset;
    std::fprintf(stderr, "Temperature offset out of range. Set to 0.\n");
    return 0;
}

int OvenSenderEncoding::checkedWarningLimit(int limit)
{
    // A negative limit such as -1 wraps above 255 and becomes 0.
    return static_cast<unsigned>(limit) > kHighestWarningLimit ? 0 : limit;
}

int OvenSenderEncoding::soundWord(int group, bool start, bool stop, int error)
{
    // Group bits above the lowest three are dropped, so group 9 gives 1.
    int word = group & kSoundGroupMask;
    if (start)
        word |= kStartSoundBit;
    if (stop)
        word |= kStopSoundBit;
    // Only the lowest byte counts: error 0x100 sets no error bit.
    if ((error & 0xFF) != 0)
        word |= kErrorSoundBit;
    return word;
}

std::string OvenSenderEncoding::storedText(const std::string& text)
{
    // With no zero byte, find gives npos and the whole text is kept.
    std::string stored = text.substr(0, text.find('\0'));
    if (stored.size() < kStoredTextLimit)
        return stored;
    // Cut to the limit first, then back to the last whole character.
    stored.resize(kStoredTextLimit);
    stored.resize(wholeCharacters(stored));
    return stored;
}

int OvenSenderEncoding::storedStandbyTemperature(int temperature, int minimum, int maximum, int ovenType)
{
    // A negative temperature such as -1 becomes 4294967295 here, above any int maximum, so it gets
    // the fallback.
    const long long value = static_cast<std::uint32_t>(temperature);
    if (value >= minimum && value <= maximum)
        return temperature;
    return (ovenType == 2 || ovenType == 5) ? kSinteringStandbyFallback : kOvenStandbyFallback;
}

int OvenSenderEncoding::warningIncrement(int limit)
{
    return limit == 1 ? kLongWarningMinutes : kShortWarningMinutes;
}
