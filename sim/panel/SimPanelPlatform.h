#pragma once

#include "platform/MountTable.h"

#include <QString>
#include <QStringList>

namespace sim {

// The panel's platform below a simulation root: the folders the panel's
// services use, "<root>/proc" linked to the host's /proc, and stand-ins for
// the platform tools. Each stand-in is an executable script that appends
// its name and arguments as one line to the platform log
// "<root>/simulation/platform.log". Beside them lie the platform's plain
// files: the signal sounds "/usr/share/ozri/sounds/Gruppe1" to "Gruppe6"
// (the tones of the panel's sound bundle), the language catalogues
// "/usr/share/ozri/localisation/ozri.en.qm" and "ozri.de.qm", and the
// backlight file "/sys/class/backlight/backlight/brightness", which holds
// the highest level, 7. The USB stick is the folder "<root>/media/sda1":
// the panel counts it as present when it exists.
//
// The devices' stand-ins: "/usr/sbin/ntpdate" never touches the network
// and succeeds; "/sbin/hwclock" only records; the flash repair
// "/usr/bin/fixJffs2.sh" creates and removes the marker
// "/data/jffs2FixInProgress", and its copy-back
// "/usr/bin/fixJffs2CopyBackup.sh" removes it; the system message log
// "/tmp/messages" starts empty. The panel's update scripts
// "/usr/bin/start-ozri-update.sh" and "/usr/bin/start-ozri-update2.sh"
// install nothing: each records its call with every argument in single
// quotes ("/usr/bin/start-ozri-update.sh ''" for one empty argument) and
// ends as the update scenario says, leaving "/tmp/update_done" when it ends
// with 0. "/sbin/poweroff" and "/sbin/reboot" only record "poweroff" and
// "reboot" with their arguments; the panel keeps running. "/usr/bin/unzip" and "/bin/df" are links to
// the host's tools, and "/usr/bin/wget" runs the host's wget without its
// configuration files and HSTS store: they write nothing of the host but
// the paths they are given, and unzip unpacks into the working folder,
// which for touchpanel-sim lies below the root. The simulated mount table
// (SimMountTable) counts the media folders below the root as mounted.
//
// The Wi-Fi stand-ins drive the real wpa_supplicant: "/sbin/ifup -f wlan0"
// starts it with the wired driver on the loopback interface, its control
// socket "lo" in "<root>/run/wpa_supplicant" linked as "wlan0", and starts
// the DHCP client stand-in "/sbin/udhcpc", which prints
// "Lease of 10.0.0.5 obtained", writes "<root>/run/udhcpc.wlan0.pid" and
// records each SIGUSR1 and SIGUSR2 as "/sbin/udhcpc received SIGUSR1".
// "/sbin/ifdown -f wlan0" stops the daemon and removes the link;
// "/etc/init.d/wlan status|kill" and "/etc/init.d/udhcp start|stop" act on
// the daemon and the client that the stand-ins started, by their pid files.
class SimPanelPlatform
{
public:
    static const char* const mcszLog;
    static const char* const mcszStick;
    static const char* const mcszWlanStick;
    static const char* const mcszWlanScenario;
    static const char* const mcszWlanControl;
    static const char* const mcszWlanDaemonPidFile;
    static const char* const mcszDhcpPidFile;
    static const char* const mcszDevicesScenario;
    static const char* const mcszFixMarker;
    static const char* const mcszUpdateScenario;
    static const char* const mcszUpdateMarker;

    explicit SimPanelPlatform(const QString& root);

    // Makes what is missing and leaves what exists; false when a part could
    // not be made.
    bool layOut() const;

    // Creates and removes the stick's folder with its content (a stick that
    // is a symbolic link loses only the link); true when the folder exists,
    // or is gone, afterwards.
    bool plugStick() const;
    bool pullStick() const;

    // Creates and removes the Wi-Fi stick's marker
    // "<root>/tmp/wlanInfo/wlanStickDetect"; true when it exists, or is gone,
    // afterwards.
    bool plugWlanStick() const;
    bool pullWlanStick() const;

    // Chooses the Wi-Fi stand-ins' variants and failures for this root; no
    // word is the normal platform. The words:
    //   "no-daemon"           ifup starts no daemon and no DHCP client, so a
    //                         test's own daemon can sit at the control path;
    //   "daemon-fails"        the daemon ends at once (it prints its start
    //                         line all the same), and ifup exits with 1;
    //   "ifup-without-dhcp"   ifup starts no DHCP client;
    //   "no-lease"            the DHCP client runs but obtains no lease;
    //   "ifdown-keeps-daemon" ifdown leaves the daemon running;
    //   "fail:<tool>"         the tool does its work and exits with 1;
    //   "crash:<tool>"        the tool records its call and ends by SIGSEGV,
    // where <tool> is "ifup", "ifdown", "wlan" or "udhcp". False for an
    // unknown word, which changes nothing, or a file that cannot be written.
    bool setWlanScenario(const QStringList& words) const;

    // Chooses the devices' stand-ins' failures and the read-only media for
    // this root; no word is the normal platform. The words:
    //   "fail:<tool>"       the tool does its work and exits with 1, where
    //                       <tool> is "ntpdate", "fixJffs2.sh" or
    //                       "fixJffs2CopyBackup.sh";
    //   "read-only:<media>" the medium is mounted read-only, where <media>
    //                       is "/media/sda1", "/media/sdb1" or "/media/mmc".
    // False for an unknown word, which changes nothing, or a file that
    // cannot be written.
    bool setDevicesScenario(const QStringList& words) const;

    // Chooses how the update scripts end for this root; no word is a
    // successful update. The word "exit:<code>", with a code from 0 to 255
    // in decimal, makes them end with that code. False for an unknown word,
    // which changes nothing, or a file that cannot be written.
    bool setUpdateScenario(const QStringList& words) const;

    // Ends the wpa_supplicant and the DHCP client that the stand-ins started
    // below this root, each known by its pid file and its process name, and
    // waits for their end; true when neither runs afterwards.
    bool stopWlanProcesses() const;

    // Puts a function in place of the system's sync() for this process that
    // records "sync()" in the platform log instead of flushing the host's
    // file systems.
    void recordFileSystemSyncs() const;

    // Puts this root's simulated mount table in place of the system's for
    // this process; returns the functions installed before.
    platform::MountTable::Functions simulateMountTable() const;

    QString root() const { return mRoot; }
    // root + the absolute system path
    QString path(const char* systemPath) const;

private:
    bool makeFolders() const;
    bool linkProc() const;
    bool writeStandIns() const;
    bool writeFiles() const;
    bool writeMessages() const;
    bool linkHostTools() const;

    QString mRoot;
};

} // namespace sim
