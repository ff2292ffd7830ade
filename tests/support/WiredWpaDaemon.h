#pragma once

#include "tests/support/HangBound.h"

#include <QByteArray>
#include <QString>

#include <string>

#include <sys/types.h>

namespace testsupport {

// A real wpa_supplicant with the wired driver on the loopback interface
// ("-Dwired -ilo"), for the life of the object. Its configuration
// (ctrl_interface in the control folder, update_config=1, ap_scan=0) and
// its control folder "<root>/run/wpa_supplicant" lie below the given root,
// so daemons of different roots run side by side. Once the daemon's socket
// "lo" is there, "wlan0" beside it links to it, so the panel's control path
// "/run/wpa_supplicant/wlan0" reaches the daemon. The daemon needs root
// with CAP_NET_RAW; without it, it ends at once and start() fails.
class WiredWpaDaemon
{
public:
    // Empty when wpa_supplicant is installed, else what is missing.
    static std::string missingPackages();

    explicit WiredWpaDaemon(const QString& root);
    ~WiredWpaDaemon();

    WiredWpaDaemon(const WiredWpaDaemon&) = delete;
    WiredWpaDaemon& operator=(const WiredWpaDaemon&) = delete;

    // Writes the configuration, starts the daemon and waits for its socket
    // and the link; false when it could not be started or ended, with the
    // reason in log().
    bool start(int waitMs = hangBoundMs());
    // SIGTERM, then SIGKILL after waitMs; the daemon removes its socket.
    void stop(int waitMs = hangBoundMs());

    QString controlFolder() const;
    // The linked control path "<root>/run/wpa_supplicant/wlan0".
    QString socketPath() const;
    QString configFile() const;
    // The configuration file as the daemon saved it last.
    QByteArray config() const;
    // The daemon's output, and why start() failed.
    QByteArray log() const;

private:
    bool writeConfig() const;
    bool spawn();
    bool waitForSocket(int waitMs);
    bool hasEnded();

    const QString mRoot;
    pid_t mPid;
    QByteArray mFailure;
};

} // namespace testsupport
