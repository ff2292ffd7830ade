#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "bench/DataSetWriter.h"
#include "platform/SystemPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVector>

#include <algorithm>
#include <chrono>
#include <cstdio>

// One program save of the data store against the file library's atomic
// save of the same bytes, side by side:
//   the store:     the large store of data_store_bench (bench/DataSetWriter,
//                  the data store's layout: 50 users of 10 material files of
//                  20 programs each), started with DataStoreAccess::init;
//   the save:      saveSelectedProgram with the first program of the first
//                  material of the first user selected: the whole material
//                  file serialised and replaced atomically;
//   the reference: SaveFileAtomicHelper of the bytes of that file into a
//                  file beside it.
// The two alternate, one of each per round; the figures are the medians.
// The store is written below each folder given, one on a disk and one on
// tmpfs, where only the work in memory counts.
//
// Options: --disk=DIR (default: the current folder) --tmpfs=DIR (default
// /dev/shm; empty: left out) --users=N --rounds=N (default 30).

namespace {

const QString kSchemaSet = QStringLiteral(KILN_SCHEMA_SET_DIR);
// The store's save, at most this many times the reference save on disk.
constexpr double kTarget = 2.0;

struct Options
{
    QString disk = QDir::currentPath();
    QString tmpfs = QStringLiteral("/dev/shm");
    DataSetWriter::Size size;
    int rounds = 30;
};

bool parseOptions(const QStringList& arguments, Options& options)
{
    for (const QString& argument : arguments.mid(1)) {
        const QString name = argument.section(QLatin1Char('='), 0, 0);
        const QString value = argument.section(QLatin1Char('='), 1);
        bool ok = argument.contains(QLatin1Char('='));
        if (ok && name == QLatin1String("--disk"))
            options.disk = value;
        else if (ok && name == QLatin1String("--tmpfs"))
            options.tmpfs = value;
        else if (ok && name == QLatin1String("--users"))
            options.size.users = value.toInt(&ok);
        else if (ok && name == QLatin1String("--rounds"))
            options.rounds = value.toInt(&ok);
        else
            ok = false;
        if (!ok || options.size.users < 1 || options.rounds < 1)
            return false;
    }
    return true;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values.at(values.size() / 2);
}

template <class Work> double timed(Work work, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = work() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Figures
{
    double store = 0.0;
    double reference = 0.0;
    qint64 bytes = 0;
};

// Selects the first program of the first material of the first user; the
// path of the material file.
QString selectProgram(DataStoreParser& store)
{
    const QStringList users = store.getUserNames();
    if (users.isEmpty() || !store.setSelectedUser(users.first()) || store.getMaterialNames().isEmpty())
        return QString();
    const QString material = store.getMaterialNames().first();
    if (!store.setSelectedMaterial(material) || store.getProgramNames().isEmpty() ||
        !store.setSelectedProgram(store.getProgramNames().first()))
        return QString();
    return store.getMaterialProperties(material)->getContextPath();
}

bool measureIn(const QString& folder, const Options& options, Figures& figures)
{
    QTemporaryDir temp(folder + QStringLiteral("/data_store_save_bench-XXXXXX"));
    if (!temp.isValid())
        return false;
    const QString data = temp.path();
    QVector<DataSetWriter::File> files;
    if (!DataSetWriter::writeWithSchemaSet(kSchemaSet, data, options.size, DataSetWriter::Layout::Store, files))
        return false;
    platform::SystemPaths::setRoot(data + QStringLiteral("/root"));
    if (!QDir().mkpath(platform::SystemPaths::map(QStringLiteral("/ovendata"))))
        return false;
    QQmlEngine engine;
    DataStoreAccess access(&engine);
    if (!access.init(kSchemaSet, QString(), QString(), data + QStringLiteral("/settings"),
                     data + QStringLiteral("/user"), data + QStringLiteral("/desktop"), 0))
        return false;
    DataStoreParser& store = *access.getDataStoreParser();
    const QString path = selectProgram(store);
    if (path.isEmpty() || store.getProgramNames().size() != options.size.programsPerMaterial)
        return false;
    QVector<double> saves;
    QVector<double> references;
    bool ok = true;
    for (int round = 0; round < options.rounds && ok; ++round) {
        saves.append(timed([&store] { return store.saveSelectedProgram(); }, ok));
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        figures.bytes = bytes.size();
        references.append(timed(
            [&bytes, &path] {
                return !bytes.isEmpty() &&
                       SaveFileAtomicHelper(path + QStringLiteral(".ref"), bytes.constData(), bytes.size(), false) == 0;
            },
            ok));
    }
    store.cleanupStoredLog(true);
    figures.store = median(saves);
    figures.reference = median(references);
    return ok;
}

void discardDebug(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    Options options;
    if (!parseOptions(application.arguments(), options)) {
        std::fprintf(stderr, "usage: %s [--disk=DIR] [--tmpfs=DIR] [--users=N] [--rounds=N]\n", argv[0]);
        return 2;
    }
    qInstallMessageHandler(discardDebug);
    std::printf("store: %d users of %d materials of %d programs; medians of %d rounds\n", options.size.users,
                options.size.materialsPerUser, options.size.programsPerMaterial, options.rounds);
    std::printf("%-8s %10s %14s %16s %7s\n", "medium", "file KiB", "program save", "atomic save", "ratio");
    for (const QString& folder : {options.disk, options.tmpfs}) {
        if (folder.isEmpty())
            continue;
        Figures figures;
        if (!measureIn(folder, options, figures)) {
            std::fprintf(stderr, "the measurement in %s failed\n", qUtf8Printable(folder));
            return 1;
        }
        const double ratio = figures.store / figures.reference;
        std::printf("%-8s %10.1f %11.2f ms %13.2f ms %7.2f%s\n", folder == options.disk ? "disk" : "tmpfs",
                    figures.bytes / 1024.0, figures.store * 1e3, figures.reference * 1e3, ratio,
                    folder == options.disk ? (ratio <= kTarget ? "  (target <= 2: met)" : "  (target <= 2: MISSED)")
                                           : "");
    }
    return 0;
}
