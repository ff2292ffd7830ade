#pragma once

#include <net/if.h>

// Prints the board's network interfaces for the console log at start-up:
// the hardware address of every Ethernet interface and every IPv4 and IPv6
// address with its mask. It only reads the interface state. Lines go to
// standard output, failures of system calls to standard error; a failure
// ends or skips only the report.
class NetworkConfiguration
{
public:
    NetworkConfiguration() = delete;

    // "Ethernet" and one MAC line per Ethernet interface of /proc/net/dev;
    // without that file, RetrieveIfAssigned().
    static void RetrieveIf();
    // "Ethernet" and one MAC line per Ethernet interface that has an IPv4
    // address.
    static void RetrieveIfAssigned();
    // "Network", one line per IPv4 or IPv6 address and a summary.
    static void RetrieveIfConfig();

private:
    static void listProcInterfaces();
    static void listAssignedInterfaces();
    static void listAddresses();
    // Reports an exception that escaped an operation.
    static void reportException(unsigned number);

    // Prints the MAC line of an interface whose hardware address was
    // queried, when it is an Ethernet interface.
    static void printHardwareAddress(const ifreq& request, unsigned& number);
    static void printAddress(const char* name, int family, const sockaddr* address, const sockaddr* mask,
                             unsigned number);
    // Numeric text of an address; empty when it cannot be converted.
    static void numericHost(const sockaddr* address, int family, char* text, unsigned size);
};
