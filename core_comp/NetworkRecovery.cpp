/*
 * Recovers the link to the counterpart at platform level. trigger first reads the DHCP client's
 * process id from its pid file and sends that process SIGUSR1. Only when no id is found, or the
 * signal cannot be delivered, does it run ifdown and then ifup on the interface, waiting up to a
 * minute for each. trigger reports no result to its caller.
 */
#include "core_comp/NetworkRecovery.h"

#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"

#include <cctype>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace OZR_BRX2 {

namespace {

const char* const kDhcpPidFile = "/var/run/udhcpc.eth0.pid";
const char* const kIfdown = "/sbin/ifdown";
const char* const kIfup = "/sbin/ifup";
const char* const kInterface = "eth0";
// ifup may wait for the DHCP client's first lease.
constexpr int kInterfaceToolWaitMs = 60000;
// A pid file this long or longer is rejected outright rather than parsed from a possibly truncated
// read.
constexpr ssize_t kPidFileLimit = 64;

// A plain positive decimal number, optionally followed by white space.
pid_t parsePid(const char* text)
{
    // Returns 0 when there is no leading digit, when a non-space character follows the digits, or
    // when the value exceeds INT_MAX; for example "1234\n" gives 1234, while "12a" and "" give 0.
    long value = 0;
    const char* cursor = text;
    for (; std::isdigit(static_cast<unsigned char>(*cursor)); ++cursor) {
        value = value * 10 + (*cursor - '0');
        if (value > INT_MAX)
            return 0;
    }
    for (const char* rest = cursor; *rest; ++rest) {
        if (!std::isspace(static_cast<unsigned char>(*rest)))
            return 0;
    }
    return cursor == text ? 0 : static_cast<pid_t>(value);
}

} // namespace

void NetworkRecovery::trigger()
{
    const pid_t pid = dhcpClientPid();
    // The pid > 0 test keeps a missing id away from kill, where 0 would signal the whole process
    // group; a kill that fails also falls through to the interface restart.
    if (pid > 0 && ::kill(pid, SIGUSR1) == 0) {
        std::printf("ETH RECOVERY: udhcp [PID %lu] triggered to refresh...\n", static_cast<unsigned long>(pid));
        return;
    }
    std::fprintf(stderr, "ERROR: UDHCPC PID DETECTION FAILED!\n");
    std::fprintf(stderr, "Trying ifup eth0 ...\n");
    restartInterface();
}

pid_t NetworkRecovery::dhcpClientPid()
{
    const int fd = ::open(platform::SystemPaths::mapLocal(kDhcpPidFile).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    // The extra zeroed byte past the read limit guarantees that parsePid gets a terminated string;
    // got < 1 below covers both a failed read and an empty file.
    char text[kPidFileLimit + 1] = {};
    const ssize_t got = ::read(fd, text, kPidFileLimit);
    ::close(fd);
    if (got < 1 || got >= kPidFileLimit)
        return 0;
    return parsePid(text);
}

void NetworkRecovery::restartInterface()
{
    const QStringList arguments{QString::fromLatin1(kInterface)};
    platform::ProcessRunner::run(platform::SystemPaths::map(QString::fromLatin1(kIfdown)), arguments,
                                 kInterfaceToolWaitMs);
    platform::ProcessRunner::run(platform::SystemPaths::map(QString::fromLatin1(kIfup)), arguments,
                                 kInterfaceToolWaitMs);
}

} // namespace OZR_BRX2
