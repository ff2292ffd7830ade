#include "sim/panel/SimPanelPlatform.h"

#include "platform/FileSystemSync.h"
#include "sim/panel/PidFileProcess.h"
#include "sim/panel/SimMountTable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// The stand-ins and the plain files are resources of this library; a
// static library registers them only when asked.
static void registerResources()
{
    // Each name is the base name of a resource file. Registration happens in the constructor,
    // before any layOut() reads from the resource paths.
    Q_INIT_RESOURCE(panel_standins);
    Q_INIT_RESOURCE(panel_files);
}

namespace sim {

namespace {

// A copied resource keeps its path below these prefixes: a resource at prefix + "/x" lands at root
// + "/x".
const char* const mcszStandIns = ":/sim/panel/standins";
const char* const mcszFiles = ":/sim/panel/files";
const char* const mcszProc = "/proc";
const char* const mcszMessages = "/tmp/messages";

// The host's tools that the panel runs as they are, by their name on the
// host's PATH and their place below the root.
const struct
{
    const char* name;
    const char* systemPath;
} mcaHostTools[] = {{"unzip", "/usr/bin/unzip"}, {"df", "/bin/df"}};

// The folders of the panel's services: the stick's mount folder, the
// temporary files with the folder of the Wi-Fi stick's marker, the boards'
// process-data uploads and the device log, the local archives with the
// update downloads, the desktop packages, the pictures and the PDF files of
// the storage areas, the run-time files of the daemons, and the
// simulation's own files.
const char* const mcszFolders[] = {"/media",
                                   "/tmp/wlanInfo",
                                   "/ovendata/processdata",
                                   "/data/downloads/zip",
                                   "/data/desktop_updates",
                                   "/data/photos/screensaver",
                                   "/data/photos/background",
                                   "/data/pdf/user",
                                   "/data/pdf/process",
                                   "/run",
                                   "/simulation"};

// Time each Wi-Fi process gets after SIGTERM before it is sent SIGKILL.
const int mciStopGraceMs = 5000;

// The accepted Wi-Fi words are these five, plus "fail:" or "crash:" joined to one of the four
// tools, such as "crash:udhcp"; that makes 13 in all.
const char* const mcszScenarioWords[] = {"no-daemon", "daemon-fails", "ifup-without-dhcp", "no-lease",
                                         "ifdown-keeps-daemon"};
const char* const mcszScenarioEnds[] = {"fail:", "crash:"};
const char* const mcszScenarioTools[] = {"ifup", "ifdown", "wlan", "udhcp"};
// The devices scenario accepts these three failures and "read-only:" joined to one of
// SimMountTable's three media; SimMountTable::isReadOnly() reads the latter back.
const char* const mcszDeviceFailures[] = {"fail:ntpdate", "fail:fixJffs2.sh", "fail:fixJffs2CopyBackup.sh"};
const char* const mcszReadOnly = "read-only:";
const char* const mcszUpdateExit = "exit:";
const int mciHighestExitCode = 255;

const QFileDevice::Permissions mcExecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
// rw-r--r--, given to the plain files.
const QFileDevice::Permissions mcPlain = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                         QFileDevice::ReadOther;

// Whether anything, a dangling symbolic link included, has the path.
bool isTaken(const QString& path)
{
    // exists() follows links, so a dangling link reads as missing; isSymLink() catches it, so such
    // a link is never replaced.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool isScenarioWord(const QString& word)
{
    for (const char* known : mcszScenarioWords) {
        if (word == QLatin1String(known))
            return true;
    }
    for (const char* end : mcszScenarioEnds) {
        for (const char* tool : mcszScenarioTools) {
            if (word == QLatin1String(end) + QLatin1String(tool))
                return true;
        }
    }
    return false;
}

bool isDevicesScenarioWord(const QString& word)
{
    for (const char* failure : mcszDeviceFailures) {
        if (word == QLatin1String(failure))
            return true;
    }
    for (const char* medium : SimMountTable::mcszMedia) {
        if (word == QLatin1String(mcszReadOnly) + QLatin1String(medium))
            return true;
    }
    return false;
}

// "exit:" and a code of 0 to 255 in plain decimal digits.
bool isUpdateScenarioWord(const QString& word)
{
    if (!word.startsWith(QLatin1String(mcszUpdateExit)))
        return false;
    const QString code = word.mid(int(qstrlen(mcszUpdateExit)));
    bool number = false;
    const int value = code.toInt(&number);
    // The round trip through QString::number rejects forms that toInt() accepts, such as
    // "exit:007"; "exit:256" fails the range check.
    return number && code == QString::number(value) && value >= 0 && value <= mciHighestExitCode;
}

bool writeWords(const QString& path, const QStringList& words)
{
    QFile file(path);
    // An empty list gives an empty file, not a lone newline. Otherwise each word sits on its own
    // newline-terminated line, the form that SimMountTable splits and compares.
    const QByteArray content = words.isEmpty() ? QByteArray() : (words.join(QLatin1Char('\n')) + '\n').toUtf8();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

bool copyResource(const QString& resource, const QString& target, QFileDevice::Permissions permissions)
{
    QFile source(resource);
    // The target's folder is made first, since resources can sit in subfolders.
    if (!source.open(QIODevice::ReadOnly) || !QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    const QByteArray content = source.readAll();
    QFile file(target);
    // NewOnly fails if the target exists by now, so no file is overwritten; the permissions are
    // set after the content is written.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(content) == content.size() &&
           file.setPermissions(permissions);
}

// Each resource below the folder goes to the same path below the root,
// unless something has that path.
bool copyResources(const QString& base, const QString& root, QFileDevice::Permissions permissions)
{
    bool written = true;
    QDirIterator resources(base, QDir::Files, QDirIterator::Subdirectories);
    while (resources.hasNext()) {
        const QString resource = resources.next();
        // The target is the resource path with the resource prefix swapped for the root.
        const QString target = root + resource.mid(base.size());
        if (!isTaken(target))
            written = copyResource(resource, target, permissions) && written;
    }
    return written;
}

} // namespace

const char* const SimPanelPlatform::mcszLog = "/simulation/platform.log";
const char* const SimPanelPlatform::mcszStick = "/media/sda1";
const char* const SimPanelPlatform::mcszWlanStick = "/tmp/wlanInfo/wlanStickDetect";
const char* const SimPanelPlatform::mcszWlanScenario = "/simulation/wlan.scenario";
const char* const SimPanelPlatform::mcszWlanControl = "/run/wpa_supplicant/wlan0";
const char* const SimPanelPlatform::mcszWlanDaemonPidFile = "/run/wpa_supplicant.pid";
const char* const SimPanelPlatform::mcszDhcpPidFile = "/run/udhcpc.wlan0.pid";
const char* const SimPanelPlatform::mcszDevicesScenario = "/simulation/devices.scenario";
const char* const SimPanelPlatform::mcszFixMarker = "/data/jffs2FixInProgress";
const char* const SimPanelPlatform::mcszUpdateScenario = "/simulation/update.scenario";
const char* const SimPanelPlatform::mcszUpdateMarker = "/tmp/update_done";

SimPanelPlatform::SimPanelPlatform(const QString& root)
    : mRoot(root)
{
    registerResources();
}

QString SimPanelPlatform::path(const char* systemPath) const
{
    // The system path must start with "/" for the plain concatenation to form a path below the
    // root.
    return mRoot + QString::fromLatin1(systemPath);
}

bool SimPanelPlatform::layOut() const
{
    const bool folders = makeFolders();
    const bool proc = linkProc();
    const bool files = writeFiles();
    const bool messages = writeMessages();
    const bool tools = linkHostTools();
    // The other steps already ran into locals, and writeStandIns() is the leftmost operand, so
    // every step runs even when an earlier one fails.
    return writeStandIns() && folders && proc && files && messages && tools;
}

bool SimPanelPlatform::makeFolders() const
{
    bool made = true;
    for (const char* folder : mcszFolders)
        made = QDir().mkpath(path(folder)) && made;
    return made;
}

bool SimPanelPlatform::linkProc() const
{
    const QString link = path(mcszProc);
    // The root's /proc is a link to the host's, so paths below the root reach the host's process
    // entries; an existing entry is kept.
    return isTaken(link) || QFile::link(QString::fromLatin1(mcszProc), link);
}

bool SimPanelPlatform::writeStandIns() const
{
    return copyResources(QString::fromLatin1(mcszStandIns), mRoot, mcExecutable);
}

bool SimPanelPlatform::writeFiles() const
{
    return copyResources(QString::fromLatin1(mcszFiles), mRoot, mcPlain);
}

bool SimPanelPlatform::writeMessages() const
{
    QFile messages(path(mcszMessages));
    // An existing file or link is kept; otherwise an empty file is created.
    return isTaken(messages.fileName()) || messages.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

// A tool the host lacks gets no link: the panel then finds no tool, as on a
// platform without it.
bool SimPanelPlatform::linkHostTools() const
{
    bool linked = true;
    for (const auto& tool : mcaHostTools) {
        const QString hostTool = QStandardPaths::findExecutable(QLatin1String(tool.name));
        const QString link = path(tool.systemPath);
        if (hostTool.isEmpty() || isTaken(link))
            continue;
        // The parent folders, such as "/usr/bin" below the root, may not exist yet, so they are
        // made before linking.
        linked = QDir().mkpath(QFileInfo(link).absolutePath()) && QFile::link(hostTool, link) && linked;
    }
    return linked;
}

bool SimPanelPlatform::plugStick() const
{
    // A stick counts as mounted while this folder exists. Once an unmount of "/media/sda1" is
    // logged, though, SimMountTable keeps it unlisted even after it is plugged again.
    return QDir().mkpath(path(mcszStick));
}

bool SimPanelPlatform::pullStick() const
{
    const QString stick = path(mcszStick);
    const QFileInfo info(stick);
    // A symbolic link is removed as a link rather than emptied through.
    if (info.isSymLink())
        return QFile::remove(stick);
    return !info.exists() || QDir(stick).removeRecursively();
}

bool SimPanelPlatform::plugWlanStick() const
{
    const QString marker = path(mcszWlanStick);
    QFile file(marker);
    // The marker's folder is made here too, so plugging works on a root that has not been laid
    // out.
    return QDir().mkpath(QFileInfo(marker).absolutePath()) &&
           (file.exists() || file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
}

bool SimPanelPlatform::pullWlanStick() const
{
    const QString marker = path(mcszWlanStick);
    // isTaken() covers a dangling link, so a broken marker is also removed.
    return !isTaken(marker) || QFile::remove(marker);
}

bool SimPanelPlatform::setWlanScenario(const QStringList& words) const
{
    // One unknown word rejects the whole list, and the scenario file is left unchanged.
    for (const QString& word : words) {
        if (!isScenarioWord(word))
            return false;
    }
    return writeWords(path(mcszWlanScenario), words);
}

bool SimPanelPlatform::setDevicesScenario(const QStringList& words) const
{
    for (const QString& word : words) {
        if (!isDevicesScenarioWord(word))
            return false;
    }
    return writeWords(path(mcszDevicesScenario), words);
}

bool SimPanelPlatform::setUpdateScenario(const QStringList& words) const
{
    for (const QString& word : words) {
        if (!isUpdateScenarioWord(word))
            return false;
    }
    return writeWords(path(mcszUpdateScenario), words);
}

bool SimPanelPlatform::stopWlanProcesses() const
{
    // Both stops run, even when the first fails. Each checks the process name, so a reused pid is
    // not signalled.
    const bool daemon = PidFileProcess(path(mcszWlanDaemonPidFile), "wpa_supplicant").stop(mciStopGraceMs);
    const bool client = PidFileProcess(path(mcszDhcpPidFile), "udhcpc").stop(mciStopGraceMs);
    return daemon && client;
}

void SimPanelPlatform::recordFileSystemSyncs() const
{
    const QString log = path(mcszLog);
    // The path is captured by value. Each sync appends "sync()" to the same log that records
    // unmounts; a log that cannot be opened is skipped silently.
    platform::FileSystemSync::setFunction([log] {
        QFile file(log);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write("sync()\n");
    });
}

platform::MountTable::Functions SimPanelPlatform::simulateMountTable() const
{
    // The hooks read files below this root on each call, so changes to the media folders or the
    // log take effect without reinstalling them.
    return platform::MountTable::setFunctions(SimMountTable(mRoot).functions());
}

} // namespace sim
