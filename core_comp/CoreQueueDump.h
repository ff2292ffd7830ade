#pragma once

#include "core_comp/ByteVector.h"

#include <string>

namespace OZR_BRX2 {

// The diagnostic text of a transport's queued frames: per element its
// receipt number, ": " and its bytes as a hexadecimal dump, 16 bytes a
// line with the bytes as characters beside them (bytes below 32 as "."),
// continuation lines indented by 10 blanks; an element is cut with ".."
// after 128 bytes.
class CoreQueueDump
{
public:
    CoreQueueDump() = delete;

    // Appends one element, ending with a line end.
    static void appendElement(std::string& out, int receipt, const ByteVector& data);

private:
    static void appendLineEnd(std::string& out, const ByteVector& data, std::size_t lineStart, std::size_t count,
                              const char* separator);
};

} // namespace OZR_BRX2
