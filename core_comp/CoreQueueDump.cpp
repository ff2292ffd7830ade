/*
 * Formats queued frames as a hexadecimal dump. Each byte becomes two hex digits and a blank, with
 * an extra blank after every 8 bytes. After every 16 bytes, appendLineEnd adds the line's bytes as
 * characters.
 */
#include "core_comp/CoreQueueDump.h"

#include <cstdio>

namespace OZR_BRX2 {

namespace {

constexpr std::size_t kBytesPerLine = 16;
constexpr std::size_t kBytesPerGroup = 8;
constexpr std::size_t kMaxBytes = 128;
const char* const kContinuation = "\n          ";

} // namespace

void CoreQueueDump::appendElement(std::string& out, int receipt, const ByteVector& data)
{
    out += std::to_string(receipt) + ": ";
    std::size_t index = 0;
    for (; index < data.size(); ++index) {
        // Stops at byte 128, so a 200-byte element shows its first 128 bytes followed by "..".
        if (index == kMaxBytes) {
            out += "..";
            break;
        }
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", data[index]);
        out += hex;
        const std::size_t written = index + 1;
        if (written % kBytesPerGroup == 0)
            out += ' ';
        if (written % kBytesPerLine == 0) {
            appendLineEnd(out, data, written - kBytesPerLine, kBytesPerLine, " |");
            // A continuation indent is added only when more bytes follow, so an element of exactly
            // 16 bytes ends on one line.
            if (written < data.size())
                out += kContinuation;
        }
    }
    // Pads a short last line: with 20 bytes, partial is 4 and 36 blanks stand in for the 12
    // missing byte columns. A cut element stops at index 128, a multiple of 16, so it gets no
    // padding.
    const std::size_t partial = index % kBytesPerLine;
    if (partial != 0) {
        out.append(3 * (kBytesPerLine - partial), ' ');
        appendLineEnd(out, data, index - partial, partial, "  |");
    }
    out += '\n';
}

void CoreQueueDump::appendLineEnd(std::string& out, const ByteVector& data, std::size_t lineStart, std::size_t count,
                                  const char* separator)
{
    out += separator;
    for (std::size_t index = lineStart; index < lineStart + count; ++index)
        out += data[index] < 32 ? '.' : static_cast<char>(data[index]);
    out += '|';
}

} // namespace OZR_BRX2
