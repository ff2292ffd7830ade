/*
 * Opens a LoopbackSocket listener, closes it at once and returns the port it set. Nothing reserves
 * that port afterwards.
 */
#include "tests/support/FreePort.h"

#include "core_comp/LoopbackSocket.h"

#include <unistd.h>

namespace testsupport {

std::uint16_t freeLoopbackPort()
{
    std::uint16_t port = 0;
    const int socket = OZR_BRX2::LoopbackSocket::listenOn(port, 1);
    if (socket < 0)
        return 0;
    ::close(socket);
    return port;
}

} // namespace testsupport
