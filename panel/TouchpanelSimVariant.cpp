#include "panel/TouchpanelVariant.h"

#include "panel/PanelStartupSettings.h"
#include "platform/SystemPaths.h"
#include "sim/panel/SimPanelPlatform.h"

#include <QDir>
#include <QString>

#include <cstdio>
#include <cstring>

// The simulated panel, touchpanel-sim: "--sim-root=<folder>" puts every
// fixed path and platform tool below the folder, lays out there what the
// panel's platform lacks, keeps the system's sync() from flushing the host
// and takes the media below the folder as the mounted volumes, so that a
// run never changes the host; "--sim-port=<port>" chooses the port the oven
// link listens on, on the loopback address only, where discovery and the
// file share listen on free ports. Of two equal options the first one
// counts.

namespace {

const char mcszRootOption[] = "sim-root=";
const char mcszPortOption[] = "sim-port=";
const char mcszLoopback[] = "127.0.0.1";

struct SimOptions
{
    QString root;
    QString port = QStringLiteral("10822");
    bool rootGiven = false;
    bool portGiven = false;
    bool asksForHelp = false;
};

SimOptions simOptions;

const char* wordOf(const char* argument)
{
    while (*argument == '-')
        ++argument;
    return argument;
}

bool startsWith(const char* word, const char* prefix)
{
    return std::strncmp(word, prefix, std::strlen(prefix)) == 0;
}

void takeWord(const char* word, SimOptions& options)
{
    if (startsWith(word, mcszRootOption) && !options.rootGiven) {
        options.root = QString::fromUtf8(word + std::strlen(mcszRootOption));
        options.rootGiven = true;
    } else if (startsWith(word, mcszPortOption) && !options.portGiven) {
        options.port = QString::fromUtf8(word + std::strlen(mcszPortOption));
        options.portGiven = true;
    } else if (std::strcmp(word, "help") == 0) {
        options.asksForHelp = true;
    }
}

bool isPort(const QString& text)
{
    bool number = false;
    const uint value = text.toUInt(&number);
    return number && !text.startsWith(QLatin1Char('+')) && value <= 65535;
}

bool refuse(const QString& reason)
{
    std::fprintf(stderr, "touchpanel-sim: %s\n", reason.toLocal8Bit().constData());
    return false;
}

} // namespace

std::string TouchpanelVariant::usageAppendix()
{
    return "\nsimulated panel (touchpanel-sim only)\n"
           "  --sim-root=<folder>\n"
           "    <folder> stands for the panel's root file system: every fixed path and tool\n"
           "    of the panel is taken below it, and the folders and stand-in tools it lacks\n"
           "    are laid out there (required)\n"
           "  --sim-port=<port>\n"
           "    the oven link listens on <port> instead of 10822 (on 127.0.0.1 only); discovery\n"
           "    and the file share listen on free ports of 127.0.0.1\n";
}

bool TouchpanelVariant::prepare(int argc, const char* const* argv)
{
    for (int index = 1; index < argc; ++index)
        takeWord(wordOf(argv[index]), simOptions);
    if (simOptions.asksForHelp)
        return true;
    if (!isPort(simOptions.port))
        return refuse(QStringLiteral("port '%1' is not a port number").arg(simOptions.port));
    if (simOptions.root.isEmpty())
        return refuse(QStringLiteral("no simulation root: --sim-root=<folder> is needed"));
    if (!QDir(simOptions.root).exists())
        return refuse(QStringLiteral("simulation root '%1' is not a folder").arg(simOptions.root));
    const QString root = QDir(simOptions.root).absolutePath();
    const sim::SimPanelPlatform simPlatform(root);
    if (!simPlatform.layOut())
        return refuse(QStringLiteral("simulation root '%1' could not be laid out").arg(simOptions.root));
    simPlatform.recordFileSystemSyncs();
    simPlatform.simulateMountTable();
    platform::SystemPaths::setRoot(root);
    return true;
}

void TouchpanelVariant::complete(PanelStartupSettings& settings)
{
    settings.linkService = simOptions.port;
    settings.linkBindAddress = QString::fromLatin1(mcszLoopback);
    settings.discoveryNetwork.bindAddress = settings.linkBindAddress;
    // Discovery and the file share listen on free ports, so that simulated
    // panels side by side never meet; the responder prints its port.
    settings.discoveryNetwork.requestPort = 0;
    settings.discoveryNetwork.sharePort = 0;
}
