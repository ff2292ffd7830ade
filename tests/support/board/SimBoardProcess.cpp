/*
 * Runs the ovenboard-sim program as a QProcess on a root prepared with the scenario's shipped
 * files and follows it through its output file. start() launches it at the start-up time scale.
 * goOnAtTimeScale() then measures the start-up, which feeds hangBoundMs(), and switches to the
 * wanted scale with SIGUSR1, confirmed by a new line in the output. Waits poll the output file
 * rather than reading the process's pipes.
 */
#include "tests/support/board/SimBoardProcess.h"

#include "tests/support/HangBound.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <csignal>
#include <thread>

#include <signal.h>

namespace boardtest {

namespace {

const int mciPollMs = 20;
const char* const mcszUsr1Option = "--sim-usr1-timescale=";
const char* const mcszSwitched = "SIMULATION: time scale ";

struct ShippedFile
{
    const char* source;
    const char* target;
};

std::vector<ShippedFile> shippedFilesOf(const std::string& scenario)
{
    if (scenario == "sintering")
        return {{"system/factory.sintering.xml", "system/factory.xml"},
                {"etc/cu.xml", "etc/cu.xml"},
                {"etc/cu.plorinax.xml", "etc/cu.plorinax.xml"}};
    if (scenario == "press")
        return {{"system/factory.press.xml", "system/factory.xml"}, {"etc/cu.xml", "etc/cu.xml"}};
    // Any other scenario name, the default included, gets the plain factory file.
    return {{"system/factory.xml", "system/factory.xml"}, {"etc/cu.xml", "etc/cu.xml"}};
}

} // namespace

const char* const SimBoardProcess::mcszOutputFile = "board.out";

SimBoardProcess::SimBoardProcess(const QString& root)
    : mRoot(root)
{}

SimBoardProcess::~SimBoardProcess()
{
    if (isRunning())
        kill();
}

bool SimBoardProcess::prepareRoot(const QString& root, const std::string& scenario)
{
    const QDir dir(root);
    for (const char* folder : {"system", "ovendata", "etc", "data"})
        if (!dir.mkpath(QString::fromLatin1(folder)))
            return false;
    for (const ShippedFile& file : shippedFilesOf(scenario)) {
        const QString target = dir.filePath(QString::fromLatin1(file.target));
        // An existing target is kept, so a restart on the same root keeps files the board or the
        // test changed.
        if (QFile::exists(target))
            continue;
        if (!QFile::copy(QStringLiteral(KILN_OVENBOARD_DATA "/") + QString::fromLatin1(file.source), target))
            return false;
    }
    return true;
}

QString SimBoardProcess::executablePath()
{
    return QStringLiteral(KILN_OVENBOARD_SIM);
}

bool SimBoardProcess::start(const Options& options, std::uint16_t panelPort)
{
    if (!prepareRoot(mRoot, options.scenario))
        return false;
    QStringList arguments{QStringLiteral("--sim-root=") + mRoot,
                          QStringLiteral("--sim-scenario=") + QString::fromStdString(options.scenario),
                          QStringLiteral("--sim-timescale=") + QString::number(mcdStartUpTimeScale),
                          QStringLiteral("--addr=127.0.0.1"),
                          QStringLiteral("--port=") + QString::number(panelPort),
                          QStringLiteral("--pace=1")};
    // The USR1 option is passed, and the switch armed, only when the wanted scale differs. For
    // example, 30 adds --sim-usr1-timescale=30, while 15 adds nothing.
    mSwitchPending = options.timeScale != mcdStartUpTimeScale;
    if (mSwitchPending)
        arguments << QString::fromLatin1(mcszUsr1Option) + QString::number(options.timeScale);
    for (const std::string& argument : options.arguments)
        arguments << QString::fromStdString(argument);
    mProcess = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const std::string& variable : options.environment) {
        const QString text = QString::fromStdString(variable);
        // The text is split at the first '='. The value keeps any later '=' signs, and a text
        // without one sets an empty value.
        environment.insert(text.section(QLatin1Char('='), 0, 0), text.section(QLatin1Char('='), 1));
    }
    mProcess->setProcessEnvironment(environment);
    mProcess->setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps the output of earlier runs, so output() spans all runs on this root.
    mProcess->setStandardOutputFile(QDir(mRoot).filePath(QString::fromLatin1(mcszOutputFile)), QIODevice::Append);
    // Taken just before the launch, so the start-up measured later includes process creation.
    mStartedAt = std::chrono::steady_clock::now();
    mProcess->start(executablePath(), arguments);
    // The start wait uses the bound from the previous start-up, or the default before the first
    // goOnAtTimeScale().
    return mProcess->waitForStarted(hangBoundMs());
}

bool SimBoardProcess::goOnAtTimeScale()
{
    // Recorded on every call, even without a pending switch, so the hang bound follows each run's
    // start-up.
    mStartUpMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - mStartedAt).count();
    if (!mSwitchPending)
        return true;
    // The switch line is counted before the signal because earlier runs' output may already hold
    // it; only a new one confirms this switch.
    const int before = output().count(mcszSwitched);
    signal(SIGUSR1);
    // Cleared before the wait, so a second call in the same run measures again but sends no second
    // signal.
    mSwitchPending = false;
    return waitUntil([&] { return output().count(mcszSwitched) > before; }, hangBoundMs());
}

int SimBoardProcess::hangBoundMs() const
{
    return testsupport::hangBoundMs(mStartUpMs);
}

bool SimBoardProcess::isRunning() const
{
    return mProcess && mProcess->state() != QProcess::NotRunning;
}

std::int64_t SimBoardProcess::processId() const
{
    return mProcess ? mProcess->processId() : 0;
}

void SimBoardProcess::signal(int signalNumber) const
{
    // The global ::kill sends the signal; nothing is sent when no program runs.
    if (isRunning())
        ::kill(static_cast<pid_t>(mProcess->processId()), signalNumber);
}

int SimBoardProcess::waitForExit(int waitMs)
{
    if (!mProcess)
        return -1;
    // A process that has already ended is not waited for. The result is -1 when none was started,
    // the wait times out, or the program ended by a signal.
    if (isRunning() && !mProcess->waitForFinished(waitMs))
        return -1;
    return mProcess->exitStatus() == QProcess::NormalExit ? mProcess->exitCode() : -1;
}

void SimBoardProcess::kill()
{
    signal(SIGKILL);
    // Waits without a bound after SIGKILL, which the program cannot ignore.
    if (mProcess)
        mProcess->waitForFinished(-1);
}

QByteArray SimBoardProcess::output() const
{
    QFile file(QDir(mRoot).filePath(QString::fromLatin1(mcszOutputFile)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool SimBoardProcess::waitForOutput(const QByteArray& text, int waitMs) const
{
    return waitUntil([&] { return output().contains(text); }, waitMs);
}

bool SimBoardProcess::waitUntil(const std::function<bool()>& condition, int waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // The condition is tested before the clock, so a condition already true succeeds even with
    // waitMs 0; otherwise it is retried every 20 ms.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(mciPollMs));
    }
    return true;
}

} // namespace boardtest
