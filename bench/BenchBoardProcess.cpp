/*
 * Runs the simulated board as a child process. start() prepares the simulation root and launches
 * the board pointed at the panel's port, with stdout and stderr merged into board.out, which
 * output() reads back. terminate() ends the board with SIGTERM and reports its exit code; the
 * destructor kills a board that is still running.
 */
#include "bench/BenchBoardProcess.h"

#include <QDir>
#include <QFile>

#include <signal.h>

namespace bench {

namespace {

const char* const mcszOutputFile = "board.out";

} // namespace

BenchBoardProcess::BenchBoardProcess(const QString& root, const Options& options)
    : mRoot(root)
    , mOptions(options)
{}

// Waits without limit after the kill, so no board process outlives the object.
BenchBoardProcess::~BenchBoardProcess()
{
    if (mProcess.state() != QProcess::NotRunning) {
        mProcess.kill();
        mProcess.waitForFinished(-1);
    }
}

bool BenchBoardProcess::prepareRoot() const
{
    const QDir dir(mRoot);
    for (const char* folder : {"system", "ovendata", "etc", "data"})
        if (!dir.mkpath(QString::fromLatin1(folder)))
            return false;
    for (const char* file : {"system/factory.xml", "etc/cu.xml"}) {
        const QString target = dir.filePath(QString::fromLatin1(file));
        // QFile::copy does not overwrite, so an existing file is kept and a reused root keeps any
        // edited copy.
        if (!QFile::exists(target) &&
            !QFile::copy(QStringLiteral(KILN_OVENBOARD_DATA "/") + QString::fromLatin1(file), target))
            return false;
    }
    return true;
}

bool BenchBoardProcess::start(std::uint16_t panelPort)
{
    if (!prepareRoot())
        return false;
    QStringList arguments = mOptions.prefix;
    arguments << mOptions.executable << QStringLiteral("--sim-root=") + mRoot
              << QStringLiteral("--sim-timescale=") + QString::number(mOptions.timeScale)
              << QStringLiteral("--addr=127.0.0.1") << QStringLiteral("--port=") + QString::number(panelPort)
              << QStringLiteral("--pace=1")
              << QStringLiteral("--development=") + QString::number(mOptions.developmentLevel)
              << mOptions.boardArguments;
    // The first element becomes the program. With the prefix {valgrind, --leak-check=full},
    // valgrind runs with the executable and the board options as its arguments; with an empty
    // prefix the executable itself runs.
    const QString program = arguments.takeFirst();
    mProcess.setProcessChannelMode(QProcess::MergedChannels);
    mProcess.setStandardOutputFile(QDir(mRoot).filePath(QString::fromLatin1(mcszOutputFile)));
    mProcess.start(program, arguments);
    return mProcess.waitForStarted();
}

std::int64_t BenchBoardProcess::processId() const
{
    return mProcess.processId();
}

int BenchBoardProcess::terminate(int waitMs)
{
    if (mProcess.state() == QProcess::NotRunning)
        return -1;
    ::kill(static_cast<pid_t>(mProcess.processId()), SIGTERM);
    // The board gets waitMs to end after SIGTERM; past that it is killed and counts as not ending
    // normally.
    if (!mProcess.waitForFinished(waitMs)) {
        mProcess.kill();
        mProcess.waitForFinished(-1);
        return -1;
    }
    return mProcess.exitStatus() == QProcess::NormalExit ? mProcess.exitCode() : -1;
}

QByteArray BenchBoardProcess::output() const
{
    QFile file(QDir(mRoot).filePath(QString::fromLatin1(mcszOutputFile)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace bench
