#pragma once

#include <QString>

namespace platform {

// The network settings of the panel's discovery responder and file share.
// The production values are the defaults; the simulated panel binds to the
// loopback address and tests use free ports and short waits.
struct DiscoveryNetwork
{
    // Empty: any address.
    QString bindAddress;
    quint16 requestPort = 1500;
    quint16 replyPort = 1501;
    quint16 sharePort = 1502;
    // The file share's waits: for its lines to be written and for data.
    int shareWriteWaitMs = 3000;
    int shareReadWaitMs = 30000;
    // Receive cycles without data that are still waited out; the next one
    // fails the transfer.
    int shareStallLimit = 11;
};

} // namespace platform
