/*
 * Drives the ovenboard simulator as a child process for tests. prepare() builds the simulation
 * root: it creates the board folders, copies the scenario's shipped factory and control-unit
 * files, puts the setup's identity into the factory file's Ident node and writes the user and
 * run-time files. start() prepares the root, then launches the executable with the root, scenario,
 * time scale and the panel's loopback port, appending its merged output to the console file. Later
 * control goes through POSIX signals to the child, and the console file is polled to see what the
 * program reported.
 */
#include "tests/support/BoardSim.h"

#include "tests/support/HangBound.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <chrono>
#include <thread>
#include <vector>

#include <signal.h>

namespace testsupport {

namespace {

// Pause between two checks in waitUntil, in milliseconds.
const int mciPollMs = 20;
const char* const mcszFactoryFile = "system/factory.xml";

struct ShippedFile
{
    const char* source;
    const char* target;
};

// The scenario picks only the factory source; any other name takes the default file. The target is
// always system/factory.xml.
std::vector<ShippedFile> shippedFilesOf(const std::string& scenario)
{
    const char* factory = "system/factory.xml";
    if (scenario == "sintering")
        factory = "system/factory.sintering.xml";
    else if (scenario == "press")
        factory = "system/factory.press.xml";
    return {{factory, mcszFactoryFile}, {"etc/cu.xml", "etc/cu.xml"}, {"etc/cu.plorinax.xml", "etc/cu.plorinax.xml"}};
}

QString attribute(const char* name, const QString& value)
{
    // The value is escaped, so a name such as A&B gives ` Name="A&amp;B"` and cannot break the
    // attribute.
    return QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), value.toHtmlEscaped());
}

QString attribute(const char* name, int value)
{
    return attribute(name, QString::number(value));
}

QByteArray configFile(const char* root, const char* node, const QString& attributes)
{
    // configFile("User", "Config", attrs) gives an <ns:User> root holding one self-closing <Config
    // .../> element.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ns:%1>\n\t<%2%3 />\n</ns:%1>\n")
        .arg(QLatin1String(root), QLatin1String(node), attributes)
        .toUtf8();
}

} // namespace

const char* const BoardSim::mcszConsoleFile = "board.out";

BoardSim::BoardSim(const QString& root)
    : mRoot(root)
{}

BoardSim::~BoardSim()
{
    // kill() waits until the process is gone, so the child does not outlive this object.
    if (isRunning())
        kill();
}

bool BoardSim::prepare(const Setup& setup) const
{
    const QDir dir(mRoot);
    // The copy targets lie in system and etc, so the folders must exist first.
    for (const char* folder : {"system", "ovendata", "etc", "data"})
        if (!dir.mkpath(QString::fromLatin1(folder)))
            return false;
    // && stops at the first failure; writeIdentity needs the factory file that copyShippedFiles
    // put in place.
    return copyShippedFiles(setup.scenario) && writeIdentity(setup) && writeUserFile(setup) &&
           writeRunTimeFile(setup.counters);
}

bool BoardSim::copyShippedFiles(const std::string& scenario) const
{
    const QDir dir(mRoot);
    for (const ShippedFile& file : shippedFilesOf(scenario)) {
        const QString target = dir.filePath(QString::fromLatin1(file.target));
        // QFile::copy does not overwrite an existing file, so a copy left by an earlier prepare is
        // removed first.
        QFile::remove(target);
        if (!QFile::copy(QStringLiteral(KILN_OVENBOARD_DATA "/") + QString::fromLatin1(file.source), target))
            return false;
        // Owner read and write, so writeIdentity can open the copy for writing afterwards.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    return true;
}

// The serial number and the type code lie in the factory file's Ident node.
bool BoardSim::writeIdentity(const Setup& setup) const
{
    QFile file(QDir(mRoot).filePath(QString::fromLatin1(mcszFactoryFile)));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    // Matches the whole self-closing Ident element; without one, false is returned and the file is
    // left unchanged.
    const QRegularExpression ident(QStringLiteral("<Ident [^>]*/>"));
    if (!text.contains(ident))
        return false;
    // Every match is replaced by a new Ident with Rev 0 and the setup's serial number and type.
    text.replace(ident, QStringLiteral("<Ident") + attribute("Rev", 0) +
                            attribute("SN", QString::fromStdString(setup.serialNumber)) +
                            attribute("Type", setup.ovenType) + QStringLiteral(" />"));
    return writeFile(QString::fromLatin1(mcszFactoryFile), text.toUtf8());
}

// Keys the file leaves out take the board's defaults.
bool BoardSim::writeUserFile(const Setup& setup) const
{
    return writeFile(
        QStringLiteral("system/user.xml"),
        configFile("User", "Config",
                   attribute("Name", QString::fromStdString(setup.name)) + attribute("Pos", setup.position)));
}

bool BoardSim::writeRunTimeFile(const Counters& counters) const
{
    return writeFile(
        QStringLiteral("ovendata/rto.xml"),
        configFile("Op", "Run",
                   attribute("Clean", counters.burningMinutesClean) + attribute("Dev", counters.burningMinutesDevice) +
                       attribute("Muffle", counters.burningMinutesMuffle) + attribute("Online", counters.onlineTime) +
                       attribute("Pgms", counters.programs) + attribute("Time", counters.operatingMinutes)));
}

bool BoardSim::writeFile(const QString& relative, const QByteArray& content) const
{
    QFile file(QDir(mRoot).filePath(relative));
    // True only when all bytes were written; Truncate drops any earlier content.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

bool BoardSim::start(const Setup& setup, std::uint16_t panelPort)
{
    // A running board is not started twice, and a failed prepare starts nothing.
    if (isRunning() || !prepare(setup))
        return false;
    QStringList arguments{QStringLiteral("--sim-root=") + mRoot,
                          QStringLiteral("--sim-scenario=") + QString::fromStdString(setup.scenario),
                          QStringLiteral("--sim-timescale=") + QString::number(setup.timeScale),
                          QStringLiteral("--addr=127.0.0.1"),
                          QStringLiteral("--port=") + QString::number(panelPort),
                          QStringLiteral("--pace=1")};
    // The argument is passed only for a positive scale; 0 means no switch.
    if (setup.usr1TimeScale > 0.0)
        arguments << QStringLiteral("--sim-usr1-timescale=") + QString::number(setup.usr1TimeScale);
    mProcess = std::make_unique<QProcess>();
    mProcess->setProcessChannelMode(QProcess::MergedChannels);
    // Append keeps the output of earlier runs on this root in one file.
    mProcess->setStandardOutputFile(QDir(mRoot).filePath(QString::fromLatin1(mcszConsoleFile)), QIODevice::Append);
    mProcess->start(QStringLiteral(KILN_OVENBOARD_SIM), arguments);
    // False when the process did not start within the hang bound.
    return mProcess->waitForStarted(hangBoundMs());
}

bool BoardSim::isRunning() const
{
    return mProcess && mProcess->state() != QProcess::NotRunning;
}

int BoardSim::stop(int waitMs)
{
    if (!mProcess)
        return -1;
    signal(SIGTERM);
    // SIGCONT after SIGTERM, so a board paused with SIGSTOP can act on the termination.
    resume();
    // On timeout the process keeps running and -1 is returned; the destructor kills it later.
    if (isRunning() && !mProcess->waitForFinished(waitMs))
        return -1;
    // A process ended by a signal gives -1 instead of an exit code.
    return mProcess->exitStatus() == QProcess::NormalExit ? mProcess->exitCode() : -1;
}

void BoardSim::kill()
{
    signal(SIGKILL);
    // -1 waits without a time limit.
    if (mProcess)
        mProcess->waitForFinished(-1);
}

void BoardSim::pause() const
{
    signal(SIGSTOP);
}

void BoardSim::resume() const
{
    signal(SIGCONT);
}

bool BoardSim::switchTimeScale(int waitMs) const
{
    const QByteArray switched = "SIMULATION: time scale ";
    // Lines already printed are counted first, so only a new line after the signal counts as the
    // switch.
    const int before = console().count(switched);
    signal(SIGUSR1);
    return waitUntil([&] { return console().count(switched) > before; }, waitMs);
}

void BoardSim::signal(int signalNumber) const
{
    // No signal is sent when there is no running process, so the pid of a finished one is never
    // signalled.
    if (isRunning())
        ::kill(static_cast<pid_t>(mProcess->processId()), signalNumber);
}

QByteArray BoardSim::console() const
{
    QFile file(QDir(mRoot).filePath(QString::fromLatin1(mcszConsoleFile)));
    // Empty when the file does not exist yet, for example before the first start.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool BoardSim::waitForConsole(const QByteArray& text, int waitMs) const
{
    return waitUntil([&] { return console().contains(text); }, waitMs);
}

bool BoardSim::waitUntil(const std::function<bool()>& condition, int waitMs)
{
    // The condition is checked before the deadline, so a condition that already holds returns true
    // even with waitMs 0.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(mciPollMs));
    }
    return true;
}

} // namespace testsupport
