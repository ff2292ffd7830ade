#pragma once

#include "core_comp/ByteVector.h"

namespace OZR_BRX2 {

// Writes bytes whole to a blocking stream socket: partial writes go on with
// the rest, an interrupted call is repeated, and a peer that has gone away
// gives a failure instead of SIGPIPE.
class SocketWriter
{
public:
    SocketWriter() = delete;

    // False when the socket failed before every byte was written.
    static bool writeAll(int fd, const ByteVector& bytes);
};

} // namespace OZR_BRX2
