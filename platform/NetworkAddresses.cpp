/*
 * Lists the addresses of all interfaces as text, from an installed function when one is set, else
 * from getifaddrs(3). all() copies the shared function under the mutex and calls it after the lock
 * is released, so an installed function may itself call setFunction without blocking.
 */
#include "platform/NetworkAddresses.h"

#include <QMutex>
#include <QMutexLocker>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace platform {

namespace {
QMutex& functionMutex()
{
    static QMutex mutex;
    return mutex;
}

NetworkAddresses::Function& installedFunction()
{
    static NetworkAddresses::Function function;
    return function;
}

QString addressText(const sockaddr* address)
{
    // INET6_ADDRSTRLEN fits the longest IPv6 text, and so any IPv4 text too.
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = nullptr;
    if (address->sa_family == AF_INET)
        raw = &reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
    else if (address->sa_family == AF_INET6)
        raw = &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    // Families other than IPv4 and IPv6 give an empty string, which systemAddresses drops.
    if (!raw || !inet_ntop(address->sa_family, raw, text, sizeof(text)))
        return QString();
    return QString::fromLatin1(text);
}

QStringList systemAddresses()
{
    QStringList addresses;
    ifaddrs* list = nullptr;
    // A failing getifaddrs gives an empty list, the same as a system with no addresses.
    if (getifaddrs(&list) != 0)
        return addresses;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // Entries can come without an address and are skipped.
        if (!entry->ifa_addr)
            continue;
        const QString text = addressText(entry->ifa_addr);
        if (!text.isEmpty())
            addresses.append(text);
    }
    // Freed only after every entry's text has been copied into the list.
    freeifaddrs(list);
    return addresses;
}
} // namespace

QStringList NetworkAddresses::all()
{
    Function function;
    {
        QMutexLocker locker(&functionMutex());
        function = installedFunction();
    }
    return function ? function() : systemAddresses();
}

NetworkAddresses::Function NetworkAddresses::setFunction(Function function)
{
    QMutexLocker locker(&functionMutex());
    Function previous = std::move(installedFunction());
    installedFunction() = std::move(function);
    return previous;
}

} // namespace platform
