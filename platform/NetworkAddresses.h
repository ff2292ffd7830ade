#pragma once

#include <QStringList>

#include <functional>

namespace platform {

// The addresses of all network interfaces as text, interface by interface
// (getifaddrs(3), the list QNetworkInterface::allAddresses() gives, without
// Qt Network below the panel's services). Tests put a function in its place.
class NetworkAddresses
{
public:
    using Function = std::function<QStringList()>;

    static QStringList all();

    // An empty function restores the system's list. Returns the function
    // installed before.
    static Function setFunction(Function function);
};

} // namespace platform
