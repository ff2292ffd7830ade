/*
 * Writes the board's interface report to standard output through three public entry points. Each
 * wraps a listing in a catch-all that reports an escaped exception with its own number. The MAC
 * listings open a datagram socket only as the handle for SIOCGIFHWADDR queries, and
 * printHardwareAddress numbers the Ethernet lines through a counter owned by the caller. The
 * address listing walks the getifaddrs list and prints each IPv4 or IPv6 entry through
 * printAddress and numericHost.
 */
#include "module_if/Net/NetworkConfiguration.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "platform/SystemPaths.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if_arp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const char* const mcszSourcePath = "module_if/Net/NetworkConfiguration";
const char* const mcszInterfaceList = "/proc/net/dev";
// Longest interface name taken from the interface list.
constexpr std::size_t kNameLimit = 16;
constexpr int kLineSize = 4096;
constexpr unsigned kHostSize = 1025;

void reportFailure(const char* call, int result, int error, const char* operation)
{
    // One line per failed call: the call, its result, errno with its text, and the public
    // operation it belongs to.
    std::fprintf(stderr, "Error: %s, %d errno %d ('%s') @ %s()\n", call, result, error, std::strerror(error),
                 operation);
}

} // namespace

void NetworkConfiguration::RetrieveIf()
{
    try {
        listProcInterfaces();
    } catch (...) {
        reportException(402);
    }
}

void NetworkConfiguration::RetrieveIfAssigned()
{
    try {
        listAssignedInterfaces();
    } catch (...) {
        reportException(280);
    }
}

void NetworkConfiguration::RetrieveIfConfig()
{
    try {
        listAddresses();
    } catch (...) {
        reportException(146);
    }
}

void NetworkConfiguration::reportException(unsigned number)
{
    ConsolePrintOut::printFatal(number, mcszSourcePath);
}

void NetworkConfiguration::listProcInterfaces()
{
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (descriptor < 0) {
        reportFailure("socket()", descriptor, errno, "RetrieveIf");
        return;
    }
    FILE* list = std::fopen(platform::SystemPaths::mapLocal(mcszInterfaceList).constData(), "r");
    if (!list) {
        // Without the interface list, the socket is closed first and the report comes from the
        // kernel's list of IPv4 interfaces instead.
        reportFailure("fopen()", descriptor, errno, "RetrieveIf");
        ::close(descriptor);
        RetrieveIfAssigned();
        return;
    }
    std::printf("Ethernet\n");
    unsigned number = 0;
    char line[kLineSize];
    while (std::fgets(line, sizeof line, list)) {
        const char* colon = std::strchr(line, ':');
        // Only lines holding a colon name an interface; blank lines and lines without a colon are
        // skipped.
        if (line[0] == '\n' || line[0] == '\r' || !colon)
            continue;
        // The name runs from the first non-blank character to the colon, so "  eth0: 1234 ..."
        // gives "eth0". The zeroed request keeps shorter names terminated, and longer names are
        // cut at kNameLimit bytes.
        const char* name = line + std::strspn(line, " \t");
        ifreq request{};
        std::memcpy(request.ifr_name, name, std::min<std::size_t>(colon - name, kNameLimit));
        const int result = ::ioctl(descriptor, SIOCGIFHWADDR, &request);
        if (result < 0) {
            const int error = errno;
            // A copy one byte longer, so a name of full length still prints terminated.
            char shown[kNameLimit + 1] = "";
            std::memcpy(shown, request.ifr_name, kNameLimit);
            std::fprintf(stderr, "Error: ioctl( SIOCGIFHWADDR, '%s' ), %d errno %d ('%s') @ RetrieveIf()\n", shown,
                         result, error, std::strerror(error));
            continue;
        }
        printHardwareAddress(request, number);
    }
    std::fclose(list);
    ::close(descriptor);
}

// The kernel's list of interfaces with an IPv4 address, asked with a buffer
// one entry larger each time until the list no longer grows.
void NetworkConfiguration::listAssignedInterfaces()
{
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (descriptor < 0) {
        reportFailure("socket()", descriptor, errno, "RetrieveIfAssigned");
        return;
    }
    std::printf("Ethernet\n");
    std::unique_ptr<char, decltype(&std::free)> buffer(nullptr, &std::free);
    ifconf interfaces{};
    int size = 0;
    int previous = 0;
    // The kernel writes only whole entries that fit and sets ifc_len to the bytes written. With
    // two interfaces, buffers of one, two and three entries return one, two and two entries, and
    // the equal lengths end the loop. With no interfaces, the first pass returns 0, which equals
    // previous and ends the loop at once.
    do {
        previous = interfaces.ifc_len;
        size += static_cast<int>(sizeof(ifreq));
        buffer.reset(static_cast<char*>(std::malloc(static_cast<std::size_t>(size))));
        if (!buffer) {
            reportFailure("malloc()", 0, errno, "RetrieveIfAssigned");
            ::close(descriptor);
            return;
        }
        interfaces.ifc_len = size;
        interfaces.ifc_buf = buffer.get();
        const int result = ::ioctl(descriptor, SIOCGIFCONF, &interfaces);
        if (result < 0) {
            reportFailure("ioctl(SIOCGIFCONF)", result, errno, "RetrieveIfAssigned");
            ::close(descriptor);
            return;
        }
    } while (interfaces.ifc_len != previous);

    unsigned number = 0;
    // The entries listed are those of the last, complete answer.
    const int count = interfaces.ifc_len / static_cast<int>(sizeof(ifreq));
    for (int entry = 0; entry < count; ++entry) {
        ifreq request{};
        // Only the name is taken from the listed entry; the hardware address is queried again.
        std::memcpy(request.ifr_name, interfaces.ifc_req[entry].ifr_name, sizeof request.ifr_name);
        if (::ioctl(descriptor, SIOCGIFHWADDR, &request) < 0)
            reportFailure("ioctl(SIOCGIFHWADDR)", 0, errno, "RetrieveIfAssigned");
        else
            printHardwareAddress(request, number);
    }
    ::close(descriptor);
}

void NetworkConfiguration::printHardwareAddress(const ifreq& request, unsigned& number)
{
    // Interfaces of any other hardware type print nothing and take no number.
    if (request.ifr_hwaddr.sa_family != ARPHRD_ETHER)
        return;
    const unsigned char* mac = reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data);
    char name[kNameLimit + 1] = "";
    std::memcpy(name, request.ifr_name, kNameLimit);
    // The caller's counter is raised before printing, so lines are numbered from [01].
    std::printf("\t[%02u] %-16s\tMAC\t%02X:%02X:%02X:%02X:%02X:%02X\n", ++number, name, mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
}

void NetworkConfiguration::listAddresses()
{
    ifaddrs* first = nullptr;
    const int result = ::getifaddrs(&first);
    if (result != 0) {
        reportFailure("getifaddrs()", result, errno, "RetrieveIfConfig");
        return;
    }
    // The list is freed on every return after this point.
    const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> addresses(first, &::freeifaddrs);
    std::printf("Network\n");
    unsigned printed = 0;
    unsigned counted = 0;
    for (const ifaddrs* entry = first; entry; entry = entry->ifa_next) {
        // Every entry counts, including those without an address or of other families, so the
        // summary can read "4 of 9".
        ++counted;
        if (!entry->ifa_addr || !entry->ifa_name)
            continue;
        const int family = entry->ifa_addr->sa_family;
        if (family == AF_INET || family == AF_INET6)
            printAddress(entry->ifa_name, family, entry->ifa_addr, entry->ifa_netmask, ++printed);
    }
    std::printf("%u of %u interfaces listed\n", printed, counted);
}

void NetworkConfiguration::printAddress(const char* name, int family, const sockaddr* address, const sockaddr* mask,
                                        unsigned number)
{
    char host[kHostSize] = "";
    char maskText[kHostSize] = "";
    numericHost(address, family, host, sizeof host);
    if (mask)
        numericHost(mask, family, maskText, sizeof maskText);
    std::printf(family == AF_INET ? "\t[%02u] %-16s\tIPv4\t%s\t%s\n" : "\t[%02u] %-16s\tIPv6\t%s\t%s\n", number, name,
                host, maskText);
}

void NetworkConfiguration::numericHost(const sockaddr* address, int family, char* text, unsigned size)
{
    // getnameinfo needs the size of the family's address structure; the mask is converted with the
    // same family as its address.
    const socklen_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    // NI_NUMERICHOST gives the numeric form without a name lookup.
    const int result = ::getnameinfo(address, length, text, size, nullptr, 0, NI_NUMERICHOST);
    if (result != 0) {
        std::fprintf(stderr, "Error: getnameinfo(), %d errno %d ('%s') @ RetrieveIfConfig()\n", result, errno,
                     ::gai_strerror(result));
        text[0] = '\0';
    }
}
