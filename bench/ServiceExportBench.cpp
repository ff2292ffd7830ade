#include "Interfaces/UpdateInterface/KxFileArchiveThread.h"
#include "Interfaces/UpdateInterface/KxFileCopyThread.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"
#include "sim/panel/SimPanelPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// The service export's two jobs on a process-data folder of 2000 files of
// 50 KiB (100 MiB in all), side by side with the tools a script would run:
// the all-data archive of the folder's entries against GNU tar of the same
// entry list (-T), and the process-data copy against cp followed by "sync",
// which the copy job runs at its end. Everything runs on a simulated panel
// platform below the workspace, so "sync" is the platform's stand-in and
// the archive job's sync() is recorded, not made: nothing flushes the
// host's disks. All work happens in one temporary folder:
//   root/ovendata/processdata/pNNNN.dat   the process data
//   entries.txt                           the entry list for GNU tar
//   root/media/sda1/                      archive and copy targets

namespace {

constexpr int kFiles = 2000;
constexpr int kFileSize = 50 * 1024;
const QString kGnuTar = QStringLiteral("/bin/tar");
const QString kCp = QStringLiteral("/bin/cp");

class Workspace
{
public:
    static Workspace& instance()
    {
        static Workspace workspace;
        return workspace;
    }

    QString root(const QString& systemPath) const { return m_dir.filePath(QStringLiteral("root")) + systemPath; }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    const T_TAR_LIST& entries() const { return m_entries; }

    // An empty copy target on the stick.
    QString freshCopyTarget() const
    {
        const QString target = root(QStringLiteral("/media/sda1/processdata/"));
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        return target;
    }

    QString freshArchive() const
    {
        const QString archive = root(QStringLiteral("/media/sda1/qLumAllData.tar"));
        QFile::remove(archive);
        return archive;
    }

private:
    Workspace()
    {
        const sim::SimPanelPlatform platform(m_dir.filePath(QStringLiteral("root")));
        platform.layOut();
        platform.plugStick();
        platform.recordFileSystemSyncs();
        platform::SystemPaths::setRoot(platform.root());
        QFile list(path(QStringLiteral("entries.txt")));
        list.open(QIODevice::WriteOnly);
        QByteArray content(kFileSize, '\0');
        for (int file = 0; file < kFiles; ++file) {
            const QString name = QStringLiteral("p%1.dat").arg(file, 4, 10, QLatin1Char('0'));
            const QString source = root(QStringLiteral("/ovendata/processdata/") + name);
            content.fill(char('a' + file % 26));
            QFile out(source);
            out.open(QIODevice::WriteOnly);
            out.write(content);
            m_entries.append(qMakePair(source, QStringLiteral("processdata/") + name));
            list.write("processdata/" + name.toUtf8() + '\n');
        }
    }

    QTemporaryDir m_dir;
    T_TAR_LIST m_entries;
};

void runTool(benchmark::State& state, const QString& tool, const QStringList& arguments)
{
    if (!platform::ProcessRunner::run(tool, arguments, 120000).succeeded())
        state.SkipWithError("tool failed");
}

void AllDataArchive(benchmark::State& state)
{
    Workspace& workspace = Workspace::instance();
    KxFileArchiveThread thread;
    int last = 0;
    QObject::connect(
        &thread, &KxFileArchiveThread::updateProgress, &thread, [&last](int value) { last = value; },
        Qt::DirectConnection);
    for (auto _ : state) {
        state.PauseTiming();
        const QString archive = workspace.freshArchive();
        state.ResumeTiming();
        thread.start(archive, workspace.entries());
        thread.wait();
        if (last != 100)
            state.SkipWithError("archive job failed");
    }
}

void AllDataGnuTar(benchmark::State& state)
{
    Workspace& workspace = Workspace::instance();
    for (auto _ : state) {
        state.PauseTiming();
        const QString archive = workspace.freshArchive();
        state.ResumeTiming();
        runTool(state, kGnuTar,
                {QStringLiteral("cf"), archive, QStringLiteral("-C"), workspace.root(QStringLiteral("/ovendata")),
                 QStringLiteral("-T"), workspace.path(QStringLiteral("entries.txt"))});
    }
}

void ProcessDataCopy(benchmark::State& state)
{
    Workspace& workspace = Workspace::instance();
    KxFileCopyThread thread;
    int last = 0;
    QObject::connect(
        &thread, &KxFileCopyThread::updateProgress, &thread, [&last](int value) { last = value; },
        Qt::DirectConnection);
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = workspace.freshCopyTarget();
        state.ResumeTiming();
        thread.start(workspace.root(QStringLiteral("/ovendata/processdata/")), target, QStringList());
        thread.wait();
        if (last != 100)
            state.SkipWithError("copy job failed");
    }
}

// cp, and then the platform's sync, as the copy job ends with it.
void copyWithCp(benchmark::State& state, bool thenSync)
{
    Workspace& workspace = Workspace::instance();
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = workspace.freshCopyTarget();
        state.ResumeTiming();
        runTool(state, kCp, {QStringLiteral("-r"), workspace.root(QStringLiteral("/ovendata/processdata/.")), target});
        if (thenSync)
            runTool(state, workspace.root(QStringLiteral("/bin/sync")), QStringList());
    }
}

void ProcessDataCpAndSync(benchmark::State& state)
{
    copyWithCp(state, true);
}

void ProcessDataCp(benchmark::State& state)
{
    copyWithCp(state, false);
}

void silent(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

BENCHMARK(AllDataArchive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AllDataGnuTar)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ProcessDataCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ProcessDataCpAndSync)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ProcessDataCp)->Unit(benchmark::kMillisecond)->UseRealTime();

// The tar writer reports every archive on the debug channel; the benchmark
// output stays readable without it.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    qInstallMessageHandler(silent);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
