#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "bench/ChildReport.h"
#include "bench/ChildRun.h"
#include "bench/DataSetWriter.h"
#include "platform/SystemPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVector>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>

// The desktop service's package of a user with the user's desktops
// (exportUserAndDesktops) and its import into an empty panel
// (importUserAndDesktops), side by side with GNU tar making and extracting
// the same packages:
//   the data:    the user "U01" of 10 materials of 20 programs in the
//                store's user root, and the desktops "D01" to "D10" of 200
//                links each, the first 40 of them pictures of the
//                desktop's folder (40 files of 256 KiB per desktop, 100 MiB
//                in all); the documents written by bench/DataSetWriter (a
//                desktop "Big" of one link lies beside them, not in the
//                user's list);
//   export:      exportUserAndDesktops of "U01" into an output folder, its
//                desktop list set to the ten desktops beforehand, the store
//                started in a process of its own under child_rusage (peak
//                resident set of that process);
//   GNU tar:     a shell script that makes the same packages as plain
//                ustar archives: the user's package, one package per
//                desktop, the outer package of them, each followed by
//                "sync", as the archive service syncs each package it
//                writes (target at most 1.5 x);
//   import:      importUserAndDesktops of the export's package (made once,
//                not timed) into an empty panel: a fresh settings folder,
//                user root, desktops root and staging root per round, the
//                store started as the panel starts it, in a process of its
//                own under child_rusage; the imported user and desktops
//                checked after the timing; timed alone, and once more
//                with a sync() after it (the import fsyncs the documents
//                it saves, not the files it extracts and copies);
//   GNU tar:     a shell script that extracts the outer package and every
//                inner package, copies each desktop folder into a desktops
//                root with "cp -r", removes its staging folder and syncs
//                once (target at most 2 x for the import alone; the import
//                also validates and saves).
// Export rounds: the two outer packages must list the same members; figures
// are the medians of the rounds. Import rounds: the import and the script
// take turns in which goes first; figures are the minimum and the median.
//
// Options: --desktops=N --links=N (per desktop) --resources=N (files per
// desktop) --resource-kib=N --rounds=N (default 3) --mode=export|import|both
// (default both) --dir=DIR (the folder of the temporary root, default the
// system's temporary folder).

namespace {

const QString kSchemaSet = QStringLiteral(KILN_SCHEMA_SET_DIR);
const QString kChildRusage = QStringLiteral(KILN_CHILD_RUSAGE);
const QString kUser = QStringLiteral("U01");
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kTarget = 1.5;
constexpr double kImportTarget = 2.0;

// Makes the packages that exportUserAndDesktops makes, with GNU tar:
// $1 staging folder, $2 output folder, $3 user folder, $4 desktops root,
// $5 the package name, then the desktop folders.
const char* const kTarScript = R"(set -e
stage=$1 out=$2 user=$3 desktops=$4 name=$5
shift 5
mkdir -p "$stage"
(cd "$user" && tar --format=ustar -cf "$stage/$name.2kxu" -- *)
sync
for desktop in "$@"; do
    (cd "$desktops/$desktop" && tar --format=ustar -cf "$stage/$desktop.2kxd" -- *)
    sync
done
(cd "$stage" && tar --format=ustar -cf "$out/$name.2kxud" -- *)
sync
rm -rf "$stage"
)";

// Extracts what importUserAndDesktops reads, with GNU tar: $1 staging
// folder, $2 user root, $3 desktops root, $4 the package. The user's
// package goes straight into its folder of the user root; each desktop's
// package is extracted into the staging folder and copied from there. The
// staging folder goes before the sync, as the import removes its staging
// root at its end.
const char* const kUntarScript = R"(set -e
stage=$1 users=$2 desktops=$3 package=$4
mkdir -p "$stage"
tar -xf "$package" -C "$stage"
for inner in "$stage"/*.2kxu; do
    name=${inner##*/}
    mkdir "$users/${name%.2kxu}"
    tar -xf "$inner" -C "$users/${name%.2kxu}"
done
for inner in "$stage"/*.2kxd; do
    name=${inner##*/}
    mkdir "$stage/${name%.2kxd}"
    tar -xf "$inner" -C "$stage/${name%.2kxd}"
    cp -r "$stage/${name%.2kxd}" "$desktops/${name%.2kxd}"
done
rm -rf "$stage"
sync
)";

struct Options
{
    DataSetWriter::DesktopSize size{10, 200, 1, 0, 40};
    int resourceKiB = 256;
    int rounds = 3;
    QString mode = QStringLiteral("both");
    QString dir = QDir::tempPath();
    QString measure; // empty in the driver
    QString data;    // the data folder (children)
    QString report;  // the report file (children)
};

bool parseOptions(int argc, char** argv, Options& options)
{
    const QHash<QString, int*> numbers{{QStringLiteral("--desktops"), &options.size.desktops},
                                       {QStringLiteral("--links"), &options.size.linksPerDesktop},
                                       {QStringLiteral("--resources"), &options.size.resourcesPerDesktop},
                                       {QStringLiteral("--resource-kib"), &options.resourceKiB},
                                       {QStringLiteral("--rounds"), &options.rounds}};
    const QHash<QString, QString*> texts{{QStringLiteral("--measure"), &options.measure},
                                         {QStringLiteral("--data"), &options.data},
                                         {QStringLiteral("--report"), &options.report},
                                         {QStringLiteral("--mode"), &options.mode},
                                         {QStringLiteral("--dir"), &options.dir}};
    for (int index = 1; index < argc; ++index) {
        const QString argument = QString::fromLocal8Bit(argv[index]);
        const QString name = argument.section(QLatin1Char('='), 0, 0);
        const QString value = argument.section(QLatin1Char('='), 1);
        bool ok = argument.contains(QLatin1Char('='));
        if (ok && texts.contains(name)) {
            *texts.value(name) = value;
            continue;
        }
        const int number = ok && numbers.contains(name) ? value.toInt(&ok) : 0;
        if (!ok || number < 1) {
            std::fprintf(stderr,
                         "usage: %s [--desktops=N] [--links=N] [--resources=N] [--resource-kib=N] [--rounds=N] "
                         "[--mode=export|import|both] [--dir=DIR]\n",
                         argv[0]);
            return false;
        }
        *numbers.value(name) = number;
    }
    const QStringList modes{QStringLiteral("export"), QStringLiteral("import"), QStringLiteral("both")};
    return options.size.resourcesPerDesktop <= options.size.linksPerDesktop && modes.contains(options.mode);
}

// The data's size for a measuring child.
QStringList sizeArguments(const Options& options)
{
    return {QStringLiteral("--desktops=%1").arg(options.size.desktops),
            QStringLiteral("--links=%1").arg(options.size.linksPerDesktop),
            QStringLiteral("--resources=%1").arg(options.size.resourcesPerDesktop),
            QStringLiteral("--resource-kib=%1").arg(options.resourceKiB)};
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values.at(values.size() / 2);
}

double minimum(const QVector<double>& values)
{
    return values.isEmpty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

QString desktopCode(int desktop)
{
    return QStringLiteral("D%1").arg(desktop, 2, 10, QLatin1Char('0'));
}

QStringList desktopCodes(int desktops)
{
    QStringList codes;
    for (int desktop = 1; desktop <= desktops; ++desktop)
        codes.append(desktopCode(desktop));
    return codes;
}

QString desktopsRoot(const QString& data)
{
    return data + QStringLiteral("/desktop");
}

QString ourOutput(const QString& data)
{
    return data + QStringLiteral("/out-export");
}

QString tarOutput(const QString& data)
{
    return data + QStringLiteral("/out-tar");
}

// The package the import rounds read.
QString importPackage(const QString& data)
{
    return data + QStringLiteral("/package/") + kUser + QStringLiteral(".2kxud");
}

// The empty panel of an import round: settings, user root, desktops root
// and the root of its fixed paths (the staging root among them).
QString panelFolder(const QString& data)
{
    return data + QStringLiteral("/panel");
}

// The user root, desktops root and staging folder of the GNU tar script.
QString untarFolder(const QString& data)
{
    return data + QStringLiteral("/untar");
}

// Error entries of the store's event log, as init and the operations flush
// them; the child counts them and fails with them. Warnings are printed,
// not counted: the import's search for a free desktop folder warns of each
// folder name that is not taken yet.
int gErrorEntries = 0;

void countingMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("[E] ")))
        ++gErrorEntries;
    if (type != QtDebugMsg || message.startsWith(QLatin1Char('[')))
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

// The user's desktop list made exactly the given codes.
bool setUserDesktops(DesktopAdmin& admin, const QStringList& codes)
{
    for (const QString& code : admin.getDesktopsFromUser(kUser))
        admin.removeDesktopFromUser(kUser, code);
    for (const QString& code : codes)
        admin.addDesktopToUser(kUser, code);
    return admin.getDesktopsFromUser(kUser) == codes;
}

// --measure=export: the store started over the data folder (its fixed
// paths, the staging root among them, below "root"), the user's list set,
// then exportUserAndDesktops timed.
int measureExport(const Options& options)
{
    platform::SystemPaths::setRoot(options.data + QStringLiteral("/root"));
    QQmlEngine engine;
    DataStoreAccess store(&engine);
    if (!QDir().mkpath(platform::SystemPaths::map(QStringLiteral("/ovendata"))) ||
        !store.init(kSchemaSet, QString(), QString(), options.data + QStringLiteral("/settings"),
                    options.data + QStringLiteral("/user"), desktopsRoot(options.data), 0))
        return 1;
    DesktopAdmin& admin = *store.getDesktopAdmin();
    if (!setUserDesktops(admin, desktopCodes(options.size.desktops)))
        return 1;
    ::sync();
    const auto start = std::chrono::steady_clock::now();
    const bool exported = admin.exportUserAndDesktops(ourOutput(options.data), kUser);
    const double seconds = secondsSince(start);
    return ChildReport::write(options.report, {{QStringLiteral("export"), seconds},
                                               {QStringLiteral("exported"), exported ? 1.0 : 0.0},
                                               {QStringLiteral("errors"), double(gErrorEntries)}})
               ? 0
               : 1;
}

// The process's resident high-water mark (VmHWM) in KiB; 0 when unknown.
double peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0.0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).simplified().split(' ').first().toDouble();
    }
    return 0.0;
}

// The imported user with its materials, and each desktop of the user's
// list listed with its links and its picture files at their full size.
bool importComplete(DataStoreAccess& store, const Options& options, const QString& desktops)
{
    DataStoreParser& parser = *store.getDataStoreParser();
    DesktopAdmin& admin = *store.getDesktopAdmin();
    const QStringList codes = desktopCodes(options.size.desktops);
    if (!parser.getUserNames().contains(kUser) || admin.getDesktopsFromUser(kUser) != codes ||
        !parser.setSelectedUser(kUser) || parser.getMaterialNames().size() != DataSetWriter::Size().materialsPerUser)
        return false;
    for (const QString& code : codes) {
        const QString node = admin.getDesktopNode(code);
        const QFileInfoList pictures =
            QDir(desktops + QLatin1Char('/') + node).entryInfoList({QStringLiteral("R*.png")}, QDir::Files);
        if (node.isEmpty() || admin.getLinkListByDesktopCode(code).size() != options.size.linksPerDesktop ||
            pictures.size() != options.size.resourcesPerDesktop)
            return false;
        for (const QFileInfo& picture : pictures) {
            if (picture.size() != options.resourceKiB * 1024)
                return false;
        }
    }
    return true;
}

// --measure=import: the store started over the empty panel folder as the
// panel starts it, a sync(), then importUserAndDesktops of the package
// timed, alone and with a sync() after it (the import fsyncs the documents
// it saves, not the files it extracts and copies); the result checked
// afterwards.
int measureImport(const Options& options)
{
    const QString panel = panelFolder(options.data);
    platform::SystemPaths::setRoot(panel + QStringLiteral("/root"));
    QQmlEngine engine;
    DataStoreAccess store(&engine);
    if (!QDir().mkpath(platform::SystemPaths::map(QStringLiteral("/ovendata"))) ||
        !store.init(kSchemaSet, QString(), QString(), panel + QStringLiteral("/settings"),
                    panel + QStringLiteral("/user"), desktopsRoot(panel), 0))
        return 1;
    const double startedKiB = peakResidentKiB();
    ::sync();
    const auto start = std::chrono::steady_clock::now();
    const DesktopAdmin::OvenImportResult result =
        store.getDesktopAdmin()->importUserAndDesktops(importPackage(options.data));
    const double seconds = secondsSince(start);
    ::sync();
    const double syncedSeconds = secondsSince(start);
    const bool imported = result == DesktopAdmin::OIR_Success && importComplete(store, options, desktopsRoot(panel));
    return ChildReport::write(options.report, {{QStringLiteral("import"), seconds},
                                               {QStringLiteral("importSynced"), syncedSeconds},
                                               {QStringLiteral("imported"), imported ? 1.0 : 0.0},
                                               {QStringLiteral("errors"), double(gErrorEntries)},
                                               {QStringLiteral("startedKiB"), startedKiB}})
               ? 0
               : 1;
}

struct Round
{
    QHash<QString, double> report;
    ChildRun::Result exportRun, tar;
    qint64 ourBytes = 0, tarBytes = 0;
};

bool failed(const char* what, const QString& data, const QString& log)
{
    std::fprintf(stderr, "%s failed; see %s/%s\n", what, qUtf8Printable(data), qUtf8Printable(log));
    return false;
}

// The members of a package as GNU tar lists them.
QStringList tarMembers(const QString& data, const QString& package)
{
    const QString listing = data + QStringLiteral("/members.out");
    if (ChildRun::run(QStringLiteral("tar"), {QStringLiteral("-tf"), package}, listing,
                      data + QStringLiteral("/members.log"))
            .exitCode != 0)
        return {QStringLiteral("unreadable")};
    QFile file(listing);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("unreadable")};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The measuring child of the mode ("export" or "import") under
// child_rusage; false unless it did its operation without an error entry.
bool runMeasured(const QString& self, const Options& options, const QString& data, const QString& mode,
                 ChildRun::Result& run, QHash<QString, double>& report)
{
    const QString reportFile = data + QLatin1Char('/') + mode + QStringLiteral(".report");
    QFile::remove(reportFile);
    run = ChildRun::measured(kChildRusage, self,
                             QStringList{QStringLiteral("--measure=") + mode, QStringLiteral("--data=") + data,
                                         QStringLiteral("--report=") + reportFile} +
                                 sizeArguments(options),
                             data + QLatin1Char('/') + mode + QStringLiteral(".out"),
                             data + QLatin1Char('/') + mode + QStringLiteral(".log"));
    report = ChildReport::read(reportFile);
    if (run.exitCode != 0 || report.value(mode + QStringLiteral("ed")) != 1.0 ||
        report.value(QStringLiteral("errors"), 1.0) != 0.0)
        return failed(mode == QLatin1String("export") ? "exportUserAndDesktops" : "importUserAndDesktops", data,
                      mode + QStringLiteral(".log"));
    return true;
}

bool runRound(const QString& self, const Options& options, const QString& data, Round& round)
{
    const QString package = QStringLiteral("/") + kUser + QStringLiteral(".2kxud");
    if (!runMeasured(self, options, data, QStringLiteral("export"), round.exportRun, round.report))
        return false;

    QStringList arguments{QStringLiteral("-c"),
                          QString::fromUtf8(kTarScript),
                          QStringLiteral("tar-script"),
                          data + QStringLiteral("/tar-stage"),
                          tarOutput(data),
                          data + QStringLiteral("/user/") + kUser,
                          desktopsRoot(data),
                          kUser};
    arguments += desktopCodes(options.size.desktops);
    round.tar = ChildRun::run(QStringLiteral("/bin/sh"), arguments, data + QStringLiteral("/tar.out"),
                              data + QStringLiteral("/tar.log"));
    if (round.tar.exitCode != 0)
        return failed("the GNU tar script", data, QStringLiteral("tar.log"));

    const QStringList ours = tarMembers(data, ourOutput(data) + package);
    const QStringList theirs = tarMembers(data, tarOutput(data) + package);
    if (ours != theirs || ours.size() != options.size.desktops + 1) {
        std::fprintf(stderr, "the packages differ: %s | %s\n", qUtf8Printable(ours.join(QLatin1Char(','))),
                     qUtf8Printable(theirs.join(QLatin1Char(','))));
        return false;
    }
    round.ourBytes = QFileInfo(ourOutput(data) + package).size();
    round.tarBytes = QFileInfo(tarOutput(data) + package).size();
    return QFile::remove(ourOutput(data) + package) && QFile::remove(tarOutput(data) + package);
}

// One figure of each round.
template <typename R, typename F> QVector<double> valuesOf(const QVector<R>& rounds, F value)
{
    QVector<double> values;
    for (const R& round : rounds)
        values.append(value(round));
    return values;
}

void printResults(const QVector<Round>& rounds)
{
    const double ours =
        median(valuesOf(rounds, [](const Round& r) { return r.report.value(QStringLiteral("export")); }));
    const double tar = median(valuesOf(rounds, [](const Round& r) { return r.tar.wallSeconds; }));
    const double ratio = ours / tar;
    std::printf("\nmedians of %d rounds\n", int(rounds.size()));
    std::printf("%-34s %8.1f ms   %-24s %8.1f ms   %.2f x (target at most %.1f): %s\n", "exportUserAndDesktops",
                ours * 1e3, "GNU tar script, sync", tar * 1e3, ratio, kTarget, ratio <= kTarget ? "met" : "MISSED");
    std::printf("package: %.1f MiB (GNU tar's %.1f MiB); peak RSS of the export child %.1f MiB\n",
                median(valuesOf(rounds, [](const Round& r) { return double(r.ourBytes); })) / kMiB,
                median(valuesOf(rounds, [](const Round& r) { return double(r.tarBytes); })) / kMiB,
                median(valuesOf(rounds, [](const Round& r) { return double(r.exportRun.maxResidentKiB); })) / 1024.0);
}

struct ImportRound
{
    QHash<QString, double> report;
    ChildRun::Result importRun, untar;
};

// The import rounds' package, made once by the export child.
bool makeImportPackage(const QString& self, const Options& options, const QString& data)
{
    ChildRun::Result run;
    QHash<QString, double> report;
    const QString made = ourOutput(data) + QLatin1Char('/') + kUser + QStringLiteral(".2kxud");
    return runMeasured(self, options, data, QStringLiteral("export"), run, report) &&
           QDir().mkpath(QFileInfo(importPackage(data)).path()) && QFile::rename(made, importPackage(data));
}

// A fresh empty panel (the settings copied beside an empty user root,
// desktops root and root of its fixed paths) and fresh roots for the
// script.
bool prepareEmptyPanels(const QString& data)
{
    const QString panel = panelFolder(data);
    const QString untar = untarFolder(data);
    if (!QDir(panel).removeRecursively() || !QDir(untar).removeRecursively())
        return false;
    for (const QString& folder :
         {panel + QStringLiteral("/settings"), panel + QStringLiteral("/user"), desktopsRoot(panel),
          panel + QStringLiteral("/root"), untar + QStringLiteral("/user"), desktopsRoot(untar)}) {
        if (!QDir().mkpath(folder))
            return false;
    }
    const QString settings = data + QStringLiteral("/settings/");
    for (const QString& name : QDir(settings).entryList(QDir::Files)) {
        if (!QFile::copy(settings + name, panel + QStringLiteral("/settings/") + name))
            return false;
    }
    return true;
}

// The import and the script take turns in going first.
bool runImportRound(const QString& self, const Options& options, const QString& data, int index, ImportRound& round)
{
    const auto importPanel = [&] {
        return runMeasured(self, options, data, QStringLiteral("import"), round.importRun, round.report);
    };
    const auto untarPackage = [&] {
        const QString root = untarFolder(data);
        round.untar = ChildRun::run(QStringLiteral("/bin/sh"),
                                    {QStringLiteral("-c"), QString::fromUtf8(kUntarScript),
                                     QStringLiteral("untar-script"), root + QStringLiteral("/stage"),
                                     root + QStringLiteral("/user"), desktopsRoot(root), importPackage(data)},
                                    data + QStringLiteral("/untar.out"), data + QStringLiteral("/untar.log"));
        return round.untar.exitCode == 0 || failed("the GNU tar script", data, QStringLiteral("untar.log"));
    };
    if (!prepareEmptyPanels(data))
        return false;
    // The removals of the round before are no part of either measurement.
    ::sync();
    return index % 2 == 0 ? importPanel() && untarPackage() : untarPackage() && importPanel();
}

void printImportResults(const QVector<ImportRound>& rounds)
{
    const QVector<double> ours =
        valuesOf(rounds, [](const ImportRound& r) { return r.report.value(QStringLiteral("import")); });
    const QVector<double> tar = valuesOf(rounds, [](const ImportRound& r) { return r.untar.wallSeconds; });
    const QVector<double> synced =
        valuesOf(rounds, [](const ImportRound& r) { return r.report.value(QStringLiteral("importSynced")); });
    const double ratio = median(ours) / median(tar);
    std::printf("\nminimum and median of %d rounds\n", int(rounds.size()));
    std::printf("%-26s %7.1f %7.1f ms   %-20s %7.1f %7.1f ms   %.2f x (minima %.2f x; target at most %.1f): %s\n",
                "importUserAndDesktops", minimum(ours) * 1e3, median(ours) * 1e3, "GNU tar, cp -r, sync",
                minimum(tar) * 1e3, median(tar) * 1e3, ratio, minimum(ours) / minimum(tar), kImportTarget,
                ratio <= kImportTarget ? "met" : "MISSED");
    std::printf("%-26s %7.1f %7.1f ms   %-20s %7.1f %7.1f ms   %.2f x (minima %.2f x)\n", "importUserAndDesktops, sync",
                minimum(synced) * 1e3, median(synced) * 1e3, "", minimum(tar) * 1e3, median(tar) * 1e3,
                median(synced) / median(tar), minimum(synced) / minimum(tar));
    const QVector<double> peak =
        valuesOf(rounds, [](const ImportRound& r) { return double(r.importRun.maxResidentKiB); });
    const QVector<double> started =
        valuesOf(rounds, [](const ImportRound& r) { return r.report.value(QStringLiteral("startedKiB")); });
    std::printf("peak RSS of the import child: minimum %.1f MiB, median %.1f MiB (after the store's start: %.1f "
                "and %.1f MiB)\n",
                minimum(peak) / 1024.0, median(peak) / 1024.0, minimum(started) / 1024.0, median(started) / 1024.0);
}

bool runExportRounds(const QString& self, const Options& options, const QString& data)
{
    QVector<Round> rounds;
    for (int index = 0; index < options.rounds; ++index) {
        Round round;
        if (!runRound(self, options, data, round))
            return false;
        rounds.append(round);
    }
    printResults(rounds);
    return true;
}

bool runImportRounds(const QString& self, const Options& options, const QString& data)
{
    if (!makeImportPackage(self, options, data))
        return false;
    QVector<ImportRound> rounds;
    for (int index = 0; index < options.rounds; ++index) {
        ImportRound round;
        if (!runImportRound(self, options, data, index, round))
            return false;
        rounds.append(round);
    }
    printImportResults(rounds);
    return QDir(panelFolder(data)).removeRecursively() && QDir(untarFolder(data)).removeRecursively();
}

// The picture files of each desktop: resourceKiB each of varying bytes.
bool writeResources(const QString& root, const Options& options)
{
    QByteArray bytes(options.resourceKiB * 1024, '\0');
    for (int desktop = 1; desktop <= options.size.desktops; ++desktop) {
        for (int index = 0; index < options.size.resourcesPerDesktop; ++index) {
            for (int at = 0; at < bytes.size(); ++at)
                bytes[at] = char((at * 131 + index * 7919 + desktop * 31) % 251);
            QFile file(root + QLatin1Char('/') + desktopCode(desktop) +
                       QStringLiteral("/R%1.png").arg(index + 1, 3, 10, QLatin1Char('0')));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return false;
        }
    }
    return true;
}

// The settings (GUI type 0, so the start-up selects no desktop), the user
// and the desktops root; the bytes of all files.
bool writeData(const QString& data, const Options& options, qint64& bytes)
{
    DataSetWriter::Size size;
    size.users = 1;
    QVector<DataSetWriter::File> files;
    if (!DataSetWriter::writeWithSchemaSet(kSchemaSet, data, size, DataSetWriter::Layout::Store, files) ||
        !DataSetWriter::writeDesktopsWithSchemaSet(kSchemaSet, desktopsRoot(data), options.size, files) ||
        !writeResources(desktopsRoot(data), options) || !QDir().mkpath(ourOutput(data)) ||
        !QDir().mkpath(tarOutput(data)))
        return false;
    bytes = 0;
    QDirIterator it(data, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
        return 2;
    if (!options.measure.isEmpty()) {
        qInstallMessageHandler(countingMessageHandler);
        // child_rusage reports on the child's standard output: keep it free.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication application(argc, argv);
        if (options.measure == QLatin1String("export"))
            return measureExport(options);
        return options.measure == QLatin1String("import") ? measureImport(options) : 2;
    }

    QCoreApplication application(argc, argv);
    QTemporaryDir temp(options.dir + QStringLiteral("/desktop_export_bench-XXXXXX"));
    if (!temp.isValid())
        return 1;
    const QString data = temp.filePath(QStringLiteral("data"));
    qint64 bytes = 0;
    const auto writeStart = std::chrono::steady_clock::now();
    if (!writeData(data, options, bytes))
        return 1;
    std::printf("user %s with desktops: %d of %d links with %d files of %d KiB each; %.1f MiB of data "
                "(written in %.2f s)\n",
                qUtf8Printable(kUser), options.size.desktops, options.size.linksPerDesktop,
                options.size.resourcesPerDesktop, options.resourceKiB, bytes / kMiB, secondsSince(writeStart));
    std::fflush(stdout);

    const QString self = QCoreApplication::applicationFilePath();
    const bool done = (options.mode == QLatin1String("import") || runExportRounds(self, options, data)) &&
                      (options.mode == QLatin1String("export") || runImportRounds(self, options, data));
    // The logs of a failed round stay for a look.
    temp.setAutoRemove(done);
    return done ? 0 : 1;
}
