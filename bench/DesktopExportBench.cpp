#include "Interfaces/DataInterface/DataStoreAccess.h"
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
#include <functional>
#include <unistd.h>

// The desktop service's package of a user with the user's desktops
// (exportUserAndDesktops), side by side with GNU tar making the same
// packages:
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
//                writes (target at most 1.5 x).
// The two outer packages must list the same members. Figures are the
// medians of the rounds.
//
// Options: --desktops=N --links=N (per desktop) --resources=N (files per
// desktop) --resource-kib=N --rounds=N (default 3) --dir=DIR (the folder of
// the temporary root, default the system's temporary folder).

namespace {

const QString kSchemaSet = QStringLiteral(KILN_SCHEMA_SET_DIR);
const QString kChildRusage = QStringLiteral(KILN_CHILD_RUSAGE);
const QString kUser = QStringLiteral("U01");
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kTarget = 1.5;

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

struct Options
{
    DataSetWriter::DesktopSize size{10, 200, 1, 0, 40};
    int resourceKiB = 256;
    int rounds = 3;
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
                         "[--dir=DIR]\n",
                         argv[0]);
            return false;
        }
        *numbers.value(name) = number;
    }
    return options.size.resourcesPerDesktop <= options.size.linksPerDesktop;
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

// Error entries of the store's event log, as init and the operations flush
// them; the child counts them and fails with them.
int gErrorEntries = 0;

void countingMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("[E] ")) || message.startsWith(QLatin1String("Difficulties detected")))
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

bool runRound(const QString& self, const Options& options, const QString& data, Round& round)
{
    const QString package = QStringLiteral("/") + kUser + QStringLiteral(".2kxud");
    const QString reportFile = data + QStringLiteral("/export.report");
    QFile::remove(reportFile);
    round.exportRun = ChildRun::measured(kChildRusage, self,
                                         {QStringLiteral("--measure=export"), QStringLiteral("--data=") + data,
                                          QStringLiteral("--report=") + reportFile,
                                          QStringLiteral("--desktops=%1").arg(options.size.desktops)},
                                         data + QStringLiteral("/export.out"), data + QStringLiteral("/export.log"));
    round.report = ChildReport::read(reportFile);
    if (round.exportRun.exitCode != 0 || round.report.value(QStringLiteral("exported")) != 1.0 ||
        round.report.value(QStringLiteral("errors"), 1.0) != 0.0)
        return failed("exportUserAndDesktops", data, QStringLiteral("export.log"));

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

void printResults(const QVector<Round>& rounds)
{
    const auto medianOf = [&rounds](const std::function<double(const Round&)>& value) {
        QVector<double> values;
        for (const Round& round : rounds)
            values.append(value(round));
        return median(values);
    };
    const double ours = medianOf([](const Round& r) { return r.report.value(QStringLiteral("export")); });
    const double tar = medianOf([](const Round& r) { return r.tar.wallSeconds; });
    const double ratio = ours / tar;
    std::printf("\nmedians of %d rounds\n", int(rounds.size()));
    std::printf("%-34s %8.1f ms   %-24s %8.1f ms   %.2f x (target at most %.1f): %s\n", "exportUserAndDesktops",
                ours * 1e3, "GNU tar script, sync", tar * 1e3, ratio, kTarget, ratio <= kTarget ? "met" : "MISSED");
    std::printf("package: %.1f MiB (GNU tar's %.1f MiB); peak RSS of the export child %.1f MiB\n",
                medianOf([](const Round& r) { return double(r.ourBytes); }) / kMiB,
                medianOf([](const Round& r) { return double(r.tarBytes); }) / kMiB,
                medianOf([](const Round& r) { return double(r.exportRun.maxResidentKiB); }) / 1024.0);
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
        return options.measure == QLatin1String("export") ? measureExport(options) : 2;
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
    QVector<Round> rounds;
    for (int index = 0; index < options.rounds; ++index) {
        Round round;
        if (!runRound(self, options, data, round)) {
            // The logs stay for a look.
            temp.setAutoRemove(false);
            return 1;
        }
        rounds.append(round);
    }
    printResults(rounds);
    return 0;
}
