#pragma once

#include <cstdint>
#include <string>

namespace OZR_BRX2 {

// The board-support revision of the board's system image, read from
// "/etc/revision" ("01.02.345", or a plain number). Without a usable file
// the preset 123 stays.
class BoardSupportRevision
{
public:
    static constexpr std::uint64_t mcuPreset = 123;

    std::uint64_t number = mcuPreset;
    std::string text;

    // Reads the file through the system paths (at most 64 bytes; used only
    // when 1 to 63 were read).
    static BoardSupportRevision read();
    // Interprets the file's content; a trailing line end is not part of it.
    static BoardSupportRevision parse(std::string content);

private:
    // Reads decimal digits from position on; count receives how many.
    static std::uint64_t readDigits(const std::string& content, std::size_t position, std::size_t& count);
    static bool isDigit(const std::string& content, std::size_t position);
    // Two digits followed by a dot at position.
    static bool isTwoDigitGroup(const std::string& content, std::size_t position);
    static std::string numberText(std::uint64_t number);
};

} // namespace OZR_BRX2
