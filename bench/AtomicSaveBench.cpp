// Cost of an atomic save against the bare system calls it is built from
// (open, write, fdatasync, close, rename) for the same bytes.
//
//   atomic_save_bench [benchmark options] [folder]
//
// The files are written into the folder given, or into a fresh folder below
// /tmp that is removed afterwards.

#include "SystemAccess/FSLib/AtomicFileHelpers.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

std::string g_folder;

void discardMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

QByteArray payload(std::int64_t size)
{
    QByteArray data(static_cast<int>(size), Qt::Uninitialized);
    for (int index = 0; index < data.size(); ++index)
        data[index] = static_cast<char>('a' + index % 26);
    return data;
}

bool bareSave(const std::string& target, const QByteArray& data)
{
    const std::string temp = target + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, data.constData(), static_cast<size_t>(data.size())) == data.size();
    const bool synced = ::fdatasync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    return written && synced && closed && ::rename(temp.c_str(), target.c_str()) == 0;
}

void BM_BareSave(benchmark::State& state)
{
    const QByteArray data = payload(state.range(0));
    const std::string target = g_folder + "/bare.dat";
    for (auto _ : state) {
        if (!bareSave(target, data))
            state.SkipWithError("bare save failed");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_AtomicSave(benchmark::State& state)
{
    const QByteArray data = payload(state.range(0));
    const QString target = QString::fromStdString(g_folder + "/atomic.dat");
    for (auto _ : state) {
        if (SaveFileAtomicHelper(target, data.constData(), data.size(), false) != 0)
            state.SkipWithError("atomic save failed");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_BareSave)->Arg(4096)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_AtomicSave)->Arg(4096)->Arg(1 << 20)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Slow saves are reported by the library's timer; keep the table clean.
    qInstallMessageHandler(discardMessages);

    char pattern[] = "/tmp/atomic-save-bench-XXXXXX";
    const bool ownFolder = argc < 2;
    if (ownFolder) {
        if (!::mkdtemp(pattern)) {
            std::perror("mkdtemp");
            return 1;
        }
        g_folder = pattern;
    } else {
        g_folder = argv[1];
    }

    benchmark::RunSpecifiedBenchmarks();

    std::remove((g_folder + "/bare.dat").c_str());
    std::remove((g_folder + "/atomic.dat").c_str());
    if (ownFolder)
        QDir().rmdir(QString::fromStdString(g_folder));
    benchmark::Shutdown();
    return 0;
}
