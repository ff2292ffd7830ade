#pragma once

#include "platform/DiscoveryNetwork.h"

#include <QByteArray>
#include <QString>

#include <atomic>

// The discovery responder: answers the request "qLumIdent" on the request
// port with the panel's kind and serial number, sent to the reply port of
// the requester's address. It runs on one thread until stop(); a failure
// while answering one request is printed and the loop goes on.
class DiscoveryResponder
{
public:
    explicit DiscoveryResponder(const platform::DiscoveryNetwork& network);
    ~DiscoveryResponder();

    DiscoveryResponder(const DiscoveryResponder&) = delete;
    DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

    // Creates and binds the request socket; false, with the failure printed,
    // when that is not possible.
    bool open();
    // The port the request socket is bound to (the configured one unless
    // that was 0); 0 until open() has bound it. Any thread may ask.
    quint16 boundPort() const { return mBoundPort.load(); }

    // Answers requests until stop(); the serial goes out as UTF-8.
    void run(const QString& serial, int guiType);
    // Ends run() from any thread.
    void stop();

    // Sends the reply for the GUI type to the reply port of the dotted
    // address; another GUI type sends nothing. False when a step failed.
    bool sendWord(const char* address, const char* serial, int guiType) const;

    // The request a datagram holds: its bytes up to the first NUL.
    static QByteArray requestOf(const char* datagram, int length);

    static constexpr int mciMaxRequest = 100;

private:
    void answer(const QByteArray& address, quint16 port, const QByteArray& request, const QByteArray& serial,
                int guiType) const;

    const platform::DiscoveryNetwork mNetwork;
    int mSocket = -1;
    std::atomic<quint16> mBoundPort{0};
    std::atomic<bool> mStopping{false};
};
