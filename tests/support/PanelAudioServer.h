#pragma once

#include "tests/support/HangBound.h"

#include <QString>

#include <sys/types.h>

namespace testsupport {

// The simulated panel's sound server (scripts/panel-audio-server.sh): a
// private PulseAudio daemon with a null sink below a root, for the life of
// the object. A process plays through it once libpulse's PULSE_SERVER holds
// address().
class PanelAudioServer
{
public:
    // Starts the daemon below the root (made when missing); waitForSocket()
    // tells whether it came up.
    explicit PanelAudioServer(const QString& root);
    // Ends the daemon with SIGTERM and waits for it.
    ~PanelAudioServer();

    PanelAudioServer(const PanelAudioServer&) = delete;
    PanelAudioServer& operator=(const PanelAudioServer&) = delete;

    // True once the daemon's socket exists; false when the daemon ended or
    // the wait passed.
    bool waitForSocket(int waitMs = hangBoundMs());
    // "unix:<root>/run/pulse/native"
    QString address() const;

private:
    const QString mSocket;
    pid_t mPid;
};

} // namespace testsupport
