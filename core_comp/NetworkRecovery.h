#pragma once

#include <sys/types.h>

namespace OZR_BRX2 {

// Asks the platform to refresh eth0 when the counterpart stays unreachable:
// the DHCP client named in its pid file gets SIGUSR1; without one, the
// interface is taken down and up again.
class NetworkRecovery
{
public:
    static void trigger();

private:
    // The DHCP client's process id; 0 when the pid file holds none.
    static pid_t dhcpClientPid();
    static void restartInterface();
};

} // namespace OZR_BRX2
