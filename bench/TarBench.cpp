#include "SystemAccess/FSLib/ArchiveIn.h"
#include "SystemAccess/FSLib/ArchiveOut.h"
#include "SystemAccess/FSLib/DummyArchiveOwner.h"
#include "platform/ProcessRunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>

// Writing and extracting a tar of 1000 small files, against GNU tar, whose
// times include starting its process (GnuTarStart measures that start
// alone: `tar --version`), and the extraction against libarchive's own
// read-and-extract loop with ArchiveIn's flags, in-process as ours. All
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

// `tar --version`: starting and ending GNU tar's process, with no archive.
void GnuTarStart(benchmark::State& state)
{
    for (auto _ : state)
        runGnuTar(state, {"--version"});
}

// The flags ArchiveIn extracts a file with below a destination folder.
constexpr int kArchiveInFlags = ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                ARCHIVE_EXTRACT_SPARSE | ARCHIVE_EXTRACT_NO_HFS_COMPRESSION;

// libarchive alone: every entry extracted below the destination with
// ArchiveIn's flags and block size, without its checks and reports.
bool extractWithLibarchive(const QByteArray& archivePath, const QByteArray& destination)
{
    struct archive* reader = archive_read_new();
    archive_read_support_filter_none(reader);
    archive_read_support_format_tar(reader);
    archive_read_support_format_gnutar(reader);
    bool ok = archive_read_open_filename(reader, archivePath.constData(), ArchiveIn::kBlockSize) == ARCHIVE_OK;
    struct archive_entry* entry = nullptr;
    int result = ARCHIVE_OK;
    while (ok && (result = archive_read_next_header(reader, &entry)) == ARCHIVE_OK) {
        const QByteArray target = destination + '/' + archive_entry_pathname(entry);
        archive_entry_set_pathname(entry, target.constData());
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
        const int extracted = archive_read_extract(reader, entry, kArchiveInFlags);
        ok = extracted == ARCHIVE_OK || extracted == ARCHIVE_WARN;
    }
    ok = ok && result == ARCHIVE_EOF;
    archive_read_free(reader);
    return ok;
}

void ExtractLibarchive(benchmark::State& state)
{
    Workspace& workspace = Workspace::instance();
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray destination = workspace.freshDestination();
        state.ResumeTiming();
        if (!extractWithLibarchive(workspace.local("source.tar"), destination))
            state.SkipWithError("libarchive failed");
    }
}

void silent(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

BENCHMARK(WriteArchiveOut)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WriteGnuTar)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExtractArchiveIn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExtractGnuTar)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExtractLibarchive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GnuTarStart)->Unit(benchmark::kMillisecond)->UseRealTime();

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
