/*
 * Tests CoreQueueDump::appendElement, which appends one queue element to a string as text. The
 * text is the receipt number, a colon and a hexadecimal dump with 16 bytes per line, grouped 8 and
 * 8, followed by a character column between bars. Continuation lines start with a 10-space indent,
 * and an element longer than 128 bytes is cut off with "..".
 */
#include "core_comp/CoreQueueDump.h"

#include <gtest/gtest.h>

#include <string>

using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreQueueDump;

namespace {

// Bytes 0, 1, 2, ... as many as asked for, with the letters from 'A' on
// from the 11th byte on.
ByteVector counting(std::size_t count)
{
    // Byte i is i for i below 10 and 'A' + i - 10 after that, e.g. index 16 gives 0x47 ('G') and
    // index 127 gives 0xB6; the tests use these values to find where a dump stops.
    ByteVector data;
    for (std::size_t index = 0; index < count; ++index)
        data.push_back(static_cast<std::uint8_t>(index < 10 ? index : 'A' + index - 10));
    return data;
}

// One full line of counting(16): a double space after the 8th byte and the character column, where
// bytes 0 to 9 show as '.' and the letters as themselves.
const std::string kFullLine = "00 01 02 03 04 05 06 07  08 09 41 42 43 44 45 46   |..........ABCDEF|";
const std::string kIndent(10, ' ');

TEST(CoreQueueDump, RendersAnElementAsAHexadecimalDump)
{
    // Each case gives a receipt, the element bytes and the exact text expected; an empty element
    // yields only "3: " and a newline, without a character column.
    const struct
    {
        const char* name;
        int receipt;
        ByteVector data;
        std::string text;
    } cases[] = {
        {"empty", 3, {}, "3: \n"},
        {"reply", 7, {0x05, 0xFF, 0x00, 0x05, 0x00},
         "7: 05 FF 00 05 00 " + std::string(33, ' ') + "  |.\xFF...|\n"},
        {"half a line and more", 12, counting(9),
         "12: 00 01 02 03 04 05 06 07  08 " + std::string(21, ' ') + "  |.........|\n"},
        {"one line", 1, counting(16), "1: " + kFullLine + "\n"},
        {"a line and a byte", 2, counting(17),
         "2: " + kFullLine + "\n" + kIndent + "47 " + std::string(45, ' ') + "  |G|\n"},
    };
    for (const auto& entry : cases) {
        // The "before" prefix checks that appendElement appends to the string instead of replacing
        // it.
        std::string text = "before\n";
        CoreQueueDump::appendElement(text, entry.receipt, entry.data);
        EXPECT_EQ(text, "before\n" + entry.text) << entry.name;
    }
}

// After 128 bytes the element ends with "..".
TEST(CoreQueueDump, CutsAnElementAfter128Bytes)
{
    // 128 bytes fill exactly 8 lines; 129 and 600 bytes both give a 9th line ending in "..".
    for (const std::size_t size : {128u, 129u, 600u}) {
        std::string text;
        CoreQueueDump::appendElement(text, 4, counting(size));
        const std::size_t lines = size == 128 ? 8 : 9;
        std::size_t count = 0;
        for (const char character : text)
            count += character == '\n' ? 1 : 0;
        EXPECT_EQ(count, lines) << size;
        EXPECT_EQ(text.substr(text.size() - 3), size == 128 ? "\xB6|\n" : "..\n") << size;
        // Byte 127 (0xB6) must appear and byte 128 (0xB7) must not, so exactly the first 128 bytes
        // are dumped.
        EXPECT_NE(text.find("B6 "), std::string::npos) << size;
        EXPECT_EQ(text.find("B7 "), std::string::npos) << size;
    }
}

} // namespace
