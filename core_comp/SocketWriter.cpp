/*
 * Calls send() until every byte is out, resuming after partial writes.
 */
#include "core_comp/SocketWriter.h"

#include <cerrno>

#include <sys/socket.h>

namespace OZR_BRX2 {

bool SocketWriter::writeAll(int fd, const ByteVector& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t sent = ::send(fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        // A zero return would otherwise loop forever, so it fails like any error other than EINTR.
        if (sent <= 0)
            return false;
        written += static_cast<std::size_t>(sent);
    }
    return true;
}

} // namespace OZR_BRX2
