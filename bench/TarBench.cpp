#include "SystemAccess/FSLib/ArchiveIn.h"
#include "SystemAccess/FSLib/ArchiveOut.h"
#include "SystemAccess/FSLib/DummyArchiveOwner.h"
#include "platform/ProcessRunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Writing and extracting a tar of 1000 small files, against GNU tar. All
// work happens in one temporary folder:
//   tree/dNN/fNNN.xml   the source tree (10 folders of 100 files)
//   source.tar          the tree as our writer archives it
//   out.tar, dest/      what each iteration writes

namespace {

constexpr int kFolders = 10;
constexpr int kFilesPerFolder = 100;
const QString kGnuTar = QStringLiteral("/bin/tar");

class Workspace
{
public:
    static Workspace& instance()
    {
        static Workspace workspace;
        return workspace;
    }

    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    QByteArray local(const QString& relative) const { return QFile::encodeName(path(relative)); }

    // An empty destination folder.
    QByteArray freshDestination() const
    {
        QDir(path("dest")).removeRecursively();
        QDir().mkpath(path("dest"));
        return local("dest");
    }

private:
    Workspace()
    {
        for (int folder = 0; folder < kFolders; ++folder) {
            const QString name = path(QStringLiteral("tree/d%1").arg(folder, 2, 10, QLatin1Char('0')));
            QDir().mkpath(name);
            for (int file = 0; file < kFilesPerFolder; ++file)
                writeFile(QStringLiteral("%1/f%2.xml").arg(name).arg(file, 3, 10, QLatin1Char('0')), folder, file);
        }
        DummyArchiveOwner owner;
        ArchiveOut out(&owner);
        out.Create(local("source.tar"));
        out.AppendAs(local("tree"), "tree");
    }

    // 200 to 2200 bytes of text.
    static void writeFile(const QString& name, int folder, int file)
    {
        QFile out(name);
        out.open(QIODevice::WriteOnly);
        const QByteArray line = QByteArray("<value folder=\"") + QByteArray::number(folder) + "\" file=\"" +
                                QByteArray::number(file) + "\"/>\n";
        const int size = 200 + (folder * kFilesPerFolder + file) * 2;
        while (out.size() < size)
            out.write(line);
    }

    QTemporaryDir m_dir;
};

void runGnuTar(benchmark::State& state, const QStringList& arguments)
{
    const platform::ProcessResult result = platform::ProcessRunner::run(kGnuTar, arguments, 60000);
    if (!result.succeeded())
        state.SkipWithError("GNU tar failed");
}

void WriteArchiveOut(benchmark::State& state)
{
    Workspace& workspace = Workspace::instance();
    DummyArchiveOwner owner;
    for (auto _ : state) {
        ArchiveOut out(&owner);
        if (!out.Create(workspace.local("out.tar")) || !out.AppendAs(workspace.local("tree"), "tree"))
            state.SkipWithError("ArchiveOut failed");
    }
}

void WriteGnuTar(benchmark::State& state)
{
    Workspace& workspace = Workspace::instance();
    for (auto _ : state)
        runGnuTar(state, {"cf", workspace.path("out.tar"), "-C", workspace.path(""), "tree"});
}

void ExtractArchiveIn(benchmark::State& state)
{
    Workspace& workspace = Workspace::instance();
    DummyArchiveOwner owner;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray destination = workspace.freshDestination();
        state.ResumeTiming();
        ArchiveIn in(&owner);
        if (!in.Open(workspace.local("source.tar")) || !in.Read("*", nullptr, destination))
            state.SkipWithError("ArchiveIn failed");
    }
}

void ExtractGnuTar(benchmark::State& state)
{
    Workspace& workspace = Workspace::instance();
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray destination = workspace.freshDestination();
        state.ResumeTiming();
        runGnuTar(state, {"xf", workspace.path("source.tar"), "-C", QFile::decodeName(destination)});
    }
}

void silent(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

BENCHMARK(WriteArchiveOut)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WriteGnuTar)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExtractArchiveIn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExtractGnuTar)->Unit(benchmark::kMillisecond)->UseRealTime();

// The tar classes report every archive on the debug channel; the benchmark
// output stays readable without it.
int main(int argc, char** argv)
{
    qInstallMessageHandler(silent);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
