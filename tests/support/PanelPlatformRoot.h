#pragma once

#include "platform/MountTable.h"
#include "sim/panel/SimPanelPlatform.h"
#include "tests/support/TempDir.h"

#include <QString>
#include <QStringList>

namespace testsupport {

// The simulated panel's platform on a temporary root ("<temp>/root"), laid
// out by sim::SimPanelPlatform and set as the root of
// platform::SystemPaths, with its simulated mount table in place of the
// system's, for the life of the object (the previous root and mount table
// come back at the end). Beside the root, the temporary folder takes whatever a
// test keeps outside the panel's file system. At its end it stops the
// wpa_supplicant and the DHCP client that the Wi-Fi stand-ins started below
// the root, so that none outlives the test.
class PanelPlatformRoot
{
public:
    PanelPlatformRoot();
    ~PanelPlatformRoot();

    PanelPlatformRoot(const PanelPlatformRoot&) = delete;
    PanelPlatformRoot& operator=(const PanelPlatformRoot&) = delete;

    // Whether the layout succeeded.
    bool isLaidOut() const { return mLaidOut; }
    const sim::SimPanelPlatform& platform() const { return mPlatform; }
    QString root() const { return mPlatform.root(); }
    // root + the absolute system path
    QString path(const QString& systemPath) const;
    // The temporary folder that holds the root.
    const TempDir& dir() const { return mDir; }

    // The platform log's lines without their line ends; empty while there
    // is no log.
    QStringList logLines() const;

    // Empty when the real wpa_supplicant that the Wi-Fi stand-ins start is
    // installed; otherwise what is missing, for a test's failure message.
    static QString missingWlanDaemon();

private:
    TempDir mDir;
    const QString mPreviousRoot;
    sim::SimPanelPlatform mPlatform;
    bool mLaidOut;
    const platform::MountTable::Functions mPreviousMountTable;
};

} // namespace testsupport
