#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/UpdateInterface/UpdateHelper.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"
#include "tests/support/FileTree.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

// One update file of 256 MiB less one byte (the update-file check takes
// only files below 256 MiB) from the scripted loopback HTTP server (on a
// thread of its own, 256 KiB per write): the update service's
// startUpdateDownload, from the call to downloadFinished (the file checked
// and made executable), against `wget -q -O` of the same URL, its process
// start included. Both write into the same temporary folder and remove the
// older file first. The service runs on the panel's data store over the
// schema set and a copy of the sample data, as at start-up.

namespace {

constexpr int kFileSize = 256 * 1024 * 1024 - 1;
const char* const kWget = "/usr/bin/wget";

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 2)
                                          : QStringLiteral("unknown");
}

// The panel's data store and the update service below a temporary root.
struct Bench
{
    QTemporaryDir root;
    QQmlEngine engine;
    DataStoreAccess store{&engine};
    std::unique_ptr<UpdateHelper> helper;
    testsupport::LoopbackHttpServer server;

    bool start()
    {
        platform::SystemPaths::setRoot(root.path());
        const QString system = root.path() + QStringLiteral("/system");
        if (!testsupport::copyTree(QStringLiteral(KILN_SCHEMA_SET_DIR), root.path() + QStringLiteral("/schemes")) ||
            !testsupport::copyTree(QStringLiteral(KILN_SAMPLE_DATA_DIR "/system"), system) ||
            !QDir().mkpath(root.path() + QStringLiteral("/data/desktop")) ||
            !QDir().mkpath(root.path() + QStringLiteral("/data/downloads/zip")) ||
            !store.init(root.path() + QStringLiteral("/schemes"), QString(), QString(),
                        system + QStringLiteral("/settings"), system + QStringLiteral("/user"),
                        root.path() + QStringLiteral("/data/desktop"), 0))
            return false;
        helper = std::make_unique<UpdateHelper>(&engine, store.getDataStoreParser(), store.getDesktopAdmin());
        QByteArray body(kFileSize, '\0');
        for (int i = 0; i < kFileSize; i += 4096)
            body[i] = char(i / 4096);
        server.setFile("/pkg.bin", body);
        return true;
    }

    QString target() const { return root.path() + QStringLiteral("/data/downloads/zip/pkg.bin"); }
};

Bench* gBench = nullptr;

// The service's debug lines are dropped; warnings and worse reach stderr.
void dropDebugLines(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

void UpdateHelperDownload(benchmark::State& state)
{
    UpdateHelper& helper = *gBench->helper;
    const QString url = gBench->server.url(QStringLiteral("/"));
    for (auto _ : state) {
        QFile::remove(gBench->target());
        QEventLoop loop;
        bool finished = false;
        const auto stop = [&](bool success) {
            finished = success;
            loop.quit();
        };
        const QMetaObject::Connection done =
            QObject::connect(&helper, &UpdateHelper::downloadFinished, &loop, [&] { stop(true); });
        const QMetaObject::Connection failed =
            QObject::connect(&helper, &UpdateHelper::downloadFailed, &loop, [&] { stop(false); });
        helper.startUpdateDownload(url, QStringLiteral("pkg.bin"));
        loop.exec();
        QObject::disconnect(done);
        QObject::disconnect(failed);
        if (!finished || QFileInfo(gBench->target()).size() != kFileSize) {
            state.SkipWithError("the download failed");
            break;
        }
    }
}

void Wget(benchmark::State& state)
{
    const QString url = gBench->server.url(QStringLiteral("/pkg.bin"));
    for (auto _ : state) {
        QFile::remove(gBench->target());
        const platform::ProcessResult result = platform::ProcessRunner::run(
            QString::fromLatin1(kWget), {QStringLiteral("-q"), QStringLiteral("-O"), gBench->target(), url}, 120000);
        if (result.exitCode != 0 || QFileInfo(gBench->target()).size() != kFileSize) {
            state.SkipWithError("wget failed");
            break;
        }
    }
}

BENCHMARK(UpdateHelperDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(Wget)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropDebugLines);
    QGuiApplication application(argc, argv);
    Bench bench;
    if (!bench.start()) {
        std::fprintf(stderr, "the data store could not be started\n");
        return 1;
    }
    gBench = &bench;
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("load average before", loadAverage().toStdString());
    benchmark::RunSpecifiedBenchmarks();
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    benchmark::Shutdown();
    gBench = nullptr;
    return 0;
}
