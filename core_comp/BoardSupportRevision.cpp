/*
 * Turns the revision file's text into a number and a printable text. read() takes up to 64 bytes
 * through the mapped path and hands parse() an empty string when the file is missing or empty, or
 * fills the whole buffer. parse() then chooses among four results: the preset, a plain number, a
 * major with the preset, or major.minor.build.
 */
#include "core_comp/BoardSupportRevision.h"

#include "platform/SystemPaths.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace OZR_BRX2 {

namespace {

const char* const mcszRevisionFile = "/etc/revision";
const std::size_t mcuReadLimit = 64;
// More build digits than this move major and minor up by one byte.
const std::size_t mcuShortBuildDigits = 5;
// Digits beyond these would overflow the number; they are not read.
const std::size_t mcuMaximumDigits = 19;

} // namespace

BoardSupportRevision BoardSupportRevision::read()
{
    char buffer[mcuReadLimit];
    ssize_t count = -1;
    const int fd = ::open(platform::SystemPaths::mapLocal(mcszRevisionFile).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        count = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
    }
    // A read that fills all 64 bytes is refused, since the file may have been cut short.
    if (count < 1 || count >= static_cast<ssize_t>(mcuReadLimit))
        return parse(std::string());
    return parse(std::string(buffer, static_cast<std::size_t>(count)));
}

// Only a line end is dropped, so that a file without one keeps its last
// digit.
BoardSupportRevision BoardSupportRevision::parse(std::string content)
{
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r'))
        content.pop_back();
    BoardSupportRevision revision;
    // Without a leading digit the number stays 123 and the text is "00.00.123".
    if (!isDigit(content, 0)) {
        revision.text = numberText(revision.number);
        return revision;
    }
    std::size_t count = 0;
    // Example: "1234" has no dot after two digits, so the number is 1234 and the text is
    // "00.00.1234".
    if (!isTwoDigitGroup(content, 0)) {
        revision.number = readDigits(content, 0, count);
        revision.text = numberText(revision.number);
        return revision;
    }
    const std::uint64_t major = readDigits(content, 0, count);
    // Example: "01.02" has no second dot, so it gives (1 << 24) + 123 = 16777339 and the text
    // "01.00.123".
    if (!isTwoDigitGroup(content, 3)) {
        revision.number = (major << 24) + mcuPreset;
        revision.text = numberText(revision.number);
        return revision;
    }
    const std::uint64_t minor = readDigits(content, 3, count);
    // The build may have no digits: "01.02." gives build 0.
    const std::uint64_t build = readDigits(content, 6, count);
    // Example: "01.02.345" has three build digits and gives (1 << 24) + (2 << 16) + 345 =
    // 16908633. "01.02.123456" has six, so the fields move up to (1 << 32) + (2 << 24) + 123456.
    revision.number =
        count > mcuShortBuildDigits ? (major << 32) + (minor << 24) + build : (major << 24) + (minor << 16) + build;
    char text[64];
    std::snprintf(text, sizeof text, "%02u.%02u.%llu", static_cast<unsigned>(major), static_cast<unsigned>(minor),
                  static_cast<unsigned long long>(build));
    revision.text = text;
    return revision;
}

std::uint64_t BoardSupportRevision::readDigits(const std::string& content, std::size_t position, std::size_t& count)
{
    std::uint64_t number = 0;
    for (count = 0; isDigit(content, position + count); ++count) {
        // count keeps going past 19 digits, so callers see the full length of the run while the
        // value holds only the first 19 digits.
        if (count < mcuMaximumDigits)
            number = number * 10 + static_cast<unsigned>(content[position + count] - '0');
    }
    return number;
}

bool BoardSupportRevision::isDigit(const std::string& content, std::size_t position)
{
    return position < content.size() && content[position] >= '0' && content[position] <= '9';
}

bool BoardSupportRevision::isTwoDigitGroup(const std::string& content, std::size_t position)
{
    return isDigit(content, position) && isDigit(content, position + 1) && position + 2 < content.size() &&
           content[position + 2] == '.';
}

// A plain number prints as its top byte, bits 16 to 23 and bits 0 to 23.
std::string BoardSupportRevision::numberText(std::uint64_t number)
{
    char text[64];
    std::snprintf(text, sizeof text, "%02u.%02u.%u", static_cast<unsigned>(number >> 24),
                  static_cast<unsigned>((number >> 16) & 0xFF), static_cast<unsigned>(number & 0xFFFFFF));
    return text;
}

} // namespace OZR_BRX2
