#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/XConstraintRule.h"
#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "bench/BenchDataParser.h"
#include "bench/ChildReport.h"
#include "bench/ChildRun.h"
#include "bench/DataSetWriter.h"
#include "platform/SystemPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QJsonObject>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVector>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

// The desktop service's work on a large desktops root, side by side with
// what it builds on:
//   the root:    20 desktops "D01" to "D20" of 500 links each and the
//                desktop "Big" of 2000 links, whose first 200 are pictures
//                of its folder (200 files of 512 KiB, 100 MiB), with
//                "DesktopCollection.xml"; the documents written by
//                bench/DataSetWriter with the engine's validated writes and
//                its XML writer, beside a settings folder (GUI type 0, so
//                the start-up selects no desktop) and an empty user root;
//   load:        DesktopAdmin::loadDesktopHierarchy of the root (the lists
//                and the link-list map) after the store's init over an
//                empty desktops folder, against the engine's importXmlFile
//                of the same files (target at most 1.5 x), both with
//                their minor page faults while timed, with
//                "xmllint --noout --schema Desktop.xsd" over the desktop
//                files beside it (one run, process start included);
//   select:      selecting "Big" from no selection and reading its
//                desktopLinkNames, against importXmlFile of its file
//                (target at most 2 x; the selection also writes the
//                collection file);
//   copy:        copyDesktop of "Big" with sync(), against "cp -r" of the
//                folder followed by "sync" (target at most 1.5 x; the copies
//                are deleted after each round).
// Each measurement runs in a process of its own, this program started again
// with --measure=engine, load, select or copy under child_rusage; the
// children time their work in-process and write the times into a report
// file.
//
// Options: --desktops=N --links=N (per desktop) --big-links=N
// --resources=N (the big desktop's files) --rounds=N (figures are the
// medians of the rounds, default 3) --dir=DIR (the folder of the temporary
// root, default the system's temporary folder).

namespace {

const QString kSchemaSet = QStringLiteral(KILN_SCHEMA_SET_DIR);
const QString kChildRusage = QStringLiteral(KILN_CHILD_RUSAGE);
const QString kBig = QStringLiteral("Big");
const QString kCopy = QStringLiteral("BigCopy");
constexpr int kResourceBytes = 512 * 1024;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kLoadTarget = 1.5;
constexpr double kSelectTarget = 2.0;
constexpr double kCopyTarget = 1.5;

struct Options
{
    DataSetWriter::DesktopSize size;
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
                                       {QStringLiteral("--big-links"), &options.size.bigLinks},
                                       {QStringLiteral("--resources"), &options.size.bigResources},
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
                         "usage: %s [--desktops=N] [--links=N] [--big-links=N] [--resources=N] [--rounds=N] "
                         "[--dir=DIR]\n",
                         argv[0]);
            return false;
        }
        *numbers.value(name) = number;
    }
    return true;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The minor page faults of this process so far: the first touches of the
// memory it took, each a trap into the kernel.
double minorFaults()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt);
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values.at(values.size() / 2);
}

// The children's folders below the data folder.
QString desktops(const QString& data)
{
    return data + QStringLiteral("/desktop");
}

// Error entries of the store's event log, as init and the operations flush
// them; the children count them and fail with them.
int gErrorEntries = 0;

void countingMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("[E] ")) || message.startsWith(QLatin1String("Difficulties detected")))
        ++gErrorEntries;
    if (type != QtDebugMsg || message.startsWith(QLatin1Char('[')))
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

// --measure=engine: importXmlFile of every desktop file and the collection,
// then of the big desktop's file alone.
int measureEngine(const Options& options)
{
    EventLog log(false);
    OZRIValidator validator(&log);
    BenchDataParser parser(&log, &validator);
    if (!parser.loadXsdCollection(kSchemaSet))
        return 1;
    XConstraintRule rule;
    const QDir root(desktops(options.data));
    const double faultsBefore = minorFaults();
    auto start = std::chrono::steady_clock::now();
    int files = 0;
    for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QJsonObject target;
        parser.importXmlFile(target, root.filePath(folder), QStringLiteral("Desktop.xml"), rule, QString());
        files += target.contains(QStringLiteral("Desktop")) ? 1 : 0;
    }
    QJsonObject collection;
    parser.importXmlFile(collection, root.path(), QStringLiteral("DesktopCollection.xml"), rule, QString());
    const double read = secondsSince(start);
    const double faults = minorFaults() - faultsBefore;

    start = std::chrono::steady_clock::now();
    QJsonObject big;
    parser.importXmlFile(big, root.filePath(kBig), QStringLiteral("Desktop.xml"), rule, QString());
    const double readBig = secondsSince(start);
    const int failures = gErrorEntries + log.entries().size() + (collection.isEmpty() || big.isEmpty() ? 1 : 0);
    return ChildReport::write(options.report, {{QStringLiteral("read"), read},
                                        {QStringLiteral("faults"), faults},
                                        {QStringLiteral("readBig"), readBig},
                                        {QStringLiteral("files"), double(files)},
                                        {QStringLiteral("failures"), double(failures)}})
               ? 0
               : 1;
}

// The store started over the settings, the empty user root and the given
// desktops folder, its fixed paths below the data folder's "root".
bool initStore(DataStoreAccess& store, const QString& data, const QString& desktopRoot)
{
    platform::SystemPaths::setRoot(data + QStringLiteral("/root"));
    return QDir().mkpath(platform::SystemPaths::map(QStringLiteral("/ovendata"))) &&
           store.init(kSchemaSet, QString(), QString(), data + QStringLiteral("/settings"),
                      data + QStringLiteral("/user"), desktopRoot, 0);
}

// --measure=load: the desktops root loaded into a service that started on
// an empty desktops folder.
int measureLoad(const Options& options)
{
    QQmlEngine engine;
    DataStoreAccess store(&engine);
    if (!initStore(store, options.data, options.data + QStringLiteral("/empty")))
        return 1;
    DesktopAdmin& admin = *store.getDesktopAdmin();
    const double faultsBefore = minorFaults();
    const auto start = std::chrono::steady_clock::now();
    admin.loadDesktopHierarchy(desktops(options.data));
    const double load = secondsSince(start);
    const double faults = minorFaults() - faultsBefore;
    return ChildReport::write(options.report,
                       {{QStringLiteral("load"), load},
                        {QStringLiteral("faults"), faults},
                        {QStringLiteral("desktops"), double(admin.property("desktopNames").toStringList().size())},
                        {QStringLiteral("bigLinks"), double(admin.getLinkListByDesktopCode(kBig).size())},
                        {QStringLiteral("errors"), double(gErrorEntries)}})
               ? 0
               : 1;
}

// --measure=select: "Big" selected from no selection, its link names read.
int measureSelect(const Options& options)
{
    QQmlEngine engine;
    DataStoreAccess store(&engine);
    if (!initStore(store, options.data, desktops(options.data)))
        return 1;
    DesktopAdmin& admin = *store.getDesktopAdmin();
    const bool noneSelected = admin.property("selectedDesktop").toString().isEmpty();
    const auto start = std::chrono::steady_clock::now();
    admin.setProperty("selectedDesktop", kBig);
    const QStringList links = admin.property("desktopLinkNames").toStringList();
    const double select = secondsSince(start);
    return ChildReport::write(options.report, {{QStringLiteral("select"), select},
                                        {QStringLiteral("noneSelected"), noneSelected ? 1.0 : 0.0},
                                        {QStringLiteral("links"), double(links.size())},
                                        {QStringLiteral("errors"), double(gErrorEntries)}})
               ? 0
               : 1;
}

// --measure=copy: copyDesktop of "Big", then sync().
int measureCopy(const Options& options)
{
    QQmlEngine engine;
    DataStoreAccess store(&engine);
    if (!initStore(store, options.data, desktops(options.data)))
        return 1;
    DesktopAdmin& admin = *store.getDesktopAdmin();
    ::sync();
    const auto start = std::chrono::steady_clock::now();
    const bool copied = admin.copyDesktop(kCopy, kBig);
    const double copy = secondsSince(start);
    ::sync();
    const double copySync = secondsSince(start);
    return ChildReport::write(options.report, {{QStringLiteral("copy"), copy},
                                        {QStringLiteral("copySync"), copySync},
                                        {QStringLiteral("copied"), copied ? 1.0 : 0.0},
                                        {QStringLiteral("errors"), double(gErrorEntries)}})
               ? 0
               : 1;
}

struct Round
{
    QHash<QString, double> engine, load, select, copy; // the children's reports
    ChildRun::Result loadRun, selectRun, copyRun, lint, cp;
};

ChildRun::Result runChild(const QString& self, const QString& measure, const QString& data, QHash<QString, double>& report)
{
    const QString file = data + QStringLiteral("/") + measure + QStringLiteral(".report");
    QFile::remove(file);
    const ChildRun::Result result = ChildRun::measured(
        kChildRusage, self,
        {QStringLiteral("--measure=") + measure, QStringLiteral("--data=") + data, QStringLiteral("--report=") + file},
        data + QStringLiteral("/") + measure + QStringLiteral(".out"),
        data + QStringLiteral("/") + measure + QStringLiteral(".log"));
    report = ChildReport::read(file);
    return result;
}

bool failed(const char* what, const QString& data, const QString& log)
{
    std::fprintf(stderr, "%s failed; see %s/%s\n", what, qUtf8Printable(data), qUtf8Printable(log));
    return false;
}

bool runRound(const QString& self, const QString& data, const DataSetWriter::DesktopSize& size, Round& round)
{
    const QString copy = desktops(data) + QLatin1Char('/') + kCopy;
    if (runChild(self, QStringLiteral("engine"), data, round.engine).exitCode != 0 ||
        round.engine.value(QStringLiteral("failures"), 1.0) != 0.0 ||
        round.engine.value(QStringLiteral("files")) != double(size.desktops + 1))
        return failed("the engine's reads", data, QStringLiteral("engine.log"));
    round.loadRun = runChild(self, QStringLiteral("load"), data, round.load);
    if (round.loadRun.exitCode != 0 ||
        round.load.value(QStringLiteral("desktops")) != double(size.desktops + 1) ||
        round.load.value(QStringLiteral("bigLinks")) != double(size.bigLinks) ||
        round.load.value(QStringLiteral("errors"), 1.0) != 0.0)
        return failed("the load", data, QStringLiteral("load.log"));
    round.selectRun = runChild(self, QStringLiteral("select"), data, round.select);
    if (round.selectRun.exitCode != 0 ||
        round.select.value(QStringLiteral("noneSelected")) != 1.0 ||
        round.select.value(QStringLiteral("links")) != double(size.bigLinks) ||
        round.select.value(QStringLiteral("errors"), 1.0) != 0.0)
        return failed("the selection", data, QStringLiteral("select.log"));
    round.copyRun = runChild(self, QStringLiteral("copy"), data, round.copy);
    if (round.copyRun.exitCode != 0 ||
        round.copy.value(QStringLiteral("copied")) != 1.0 || round.copy.value(QStringLiteral("errors"), 1.0) != 0.0)
        return failed("copyDesktop", data, QStringLiteral("copy.log"));
    if (!QDir(copy).removeRecursively())
        return failed("removing the copy", data, kCopy);

    round.cp = ChildRun::run(QStringLiteral("/bin/sh"),
                             {QStringLiteral("-c"), QStringLiteral("cp -r \"$0\" \"$1\" && sync"),
                              desktops(data) + QLatin1Char('/') + kBig, data + QStringLiteral("/cp-copy")},
                             data + QStringLiteral("/cp.out"), data + QStringLiteral("/cp.log"));
    if (round.cp.exitCode != 0 || !QDir(data + QStringLiteral("/cp-copy")).removeRecursively())
        return failed("cp -r", data, QStringLiteral("cp.log"));

    QStringList arguments{QStringLiteral("--noout"), QStringLiteral("--schema"),
                          kSchemaSet + QStringLiteral("/Desktop.xsd")};
    const QDir root(desktops(data));
    for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        arguments.append(root.filePath(folder) + QStringLiteral("/Desktop.xml"));
    round.lint = ChildRun::measured(kChildRusage, QStringLiteral("xmllint"), arguments,
                                    data + QStringLiteral("/xmllint.out"), data + QStringLiteral("/xmllint.log"));
    if (round.lint.exitCode != 0)
        return failed("xmllint", data, QStringLiteral("xmllint.log"));
    return true;
}

void printResults(const QVector<Round>& rounds)
{
    const auto medianOf = [&rounds](const std::function<double(const Round&)>& value) {
        QVector<double> values;
        for (const Round& round : rounds)
            values.append(value(round));
        return median(values);
    };
    const auto ratioLine = [](const char* name, double ours, const char* reference, double theirs, double target) {
        const double ratio = ours / theirs;
        std::printf("%-34s %8.1f ms   %-28s %8.1f ms   %.2f x (target at most %.1f): %s\n", name, ours * 1e3,
                    reference, theirs * 1e3, ratio, target, ratio <= target ? "met" : "MISSED");
    };
    const double read = medianOf([](const Round& r) { return r.engine.value(QStringLiteral("read")); });
    const double readBig = medianOf([](const Round& r) { return r.engine.value(QStringLiteral("readBig")); });
    const double load = medianOf([](const Round& r) { return r.load.value(QStringLiteral("load")); });
    const double select = medianOf([](const Round& r) { return r.select.value(QStringLiteral("select")); });
    const double copy = medianOf([](const Round& r) { return r.copy.value(QStringLiteral("copy")); });
    const double copySync = medianOf([](const Round& r) { return r.copy.value(QStringLiteral("copySync")); });
    const double cp = medianOf([](const Round& r) { return r.cp.wallSeconds; });
    const double lint = medianOf([](const Round& r) { return r.lint.wallSeconds; });
    std::printf("\nmedians of %d rounds\n", int(rounds.size()));
    ratioLine("loadDesktopHierarchy", load, "importXmlFile of the files", read, kLoadTarget);
    std::printf("%-34s %8.0f        %-28s %8.0f\n", "  minor page faults while timed",
                medianOf([](const Round& r) { return r.load.value(QStringLiteral("faults")); }), "",
                medianOf([](const Round& r) { return r.engine.value(QStringLiteral("faults")); }));
    std::printf("%-34s %8.1f ms   (the load takes %.2f x; one run, process start included)\n",
                "xmllint --schema Desktop.xsd", lint * 1e3, lint > 0 ? load / lint : 0.0);
    ratioLine("select Big, read desktopLinkNames", select, "importXmlFile of its file", readBig, kSelectTarget);
    ratioLine("copyDesktop Big, sync", copySync, "cp -r, sync", cp, kCopyTarget);
    std::printf("%-34s %8.1f ms\n", "copyDesktop Big alone", copy * 1e3);
    std::printf("peak RSS: load child %.1f MiB, select child %.1f MiB, copy child %.1f MiB, xmllint %.1f MiB\n",
                medianOf([](const Round& r) { return double(r.loadRun.maxResidentKiB); }) / 1024.0,
                medianOf([](const Round& r) { return double(r.selectRun.maxResidentKiB); }) / 1024.0,
                medianOf([](const Round& r) { return double(r.copyRun.maxResidentKiB); }) / 1024.0,
                medianOf([](const Round& r) { return double(r.lint.maxResidentKiB); }) / 1024.0);
}

// The picture files of the big desktop: 512 KiB each of varying bytes.
bool writeResources(const QString& folder, int count)
{
    QByteArray bytes(kResourceBytes, '\0');
    for (int index = 0; index < count; ++index) {
        for (int at = 0; at < bytes.size(); ++at)
            bytes[at] = char((at * 131 + index * 7919) % 251);
        QFile file(folder + QStringLiteral("/R%1.png").arg(index + 1, 3, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

// The settings folder with the preset settings (GUI type 0) and the empty
// user and desktops folders beside the desktops root.
bool writeStoreFolders(const QString& data)
{
    DataSetWriter::Size size;
    size.users = 0;
    QVector<DataSetWriter::File> files;
    return DataSetWriter::writeWithSchemaSet(kSchemaSet, data, size, DataSetWriter::Layout::Store, files) &&
           QDir().mkpath(data + QStringLiteral("/user")) && QDir().mkpath(data + QStringLiteral("/empty"));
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
        const QHash<QString, std::function<int(const Options&)>> measures{
            {QStringLiteral("engine"), measureEngine},
            {QStringLiteral("load"), measureLoad},
            {QStringLiteral("select"), measureSelect},
            {QStringLiteral("copy"), measureCopy}};
        return measures.contains(options.measure) ? measures.value(options.measure)(options) : 2;
    }

    QCoreApplication application(argc, argv);
    QTemporaryDir temp(options.dir + QStringLiteral("/desktop_bench-XXXXXX"));
    if (!temp.isValid())
        return 1;
    const QString data = temp.filePath(QStringLiteral("data"));
    const DataSetWriter::DesktopSize& size = options.size;
    QVector<DataSetWriter::File> files;
    const auto writeStart = std::chrono::steady_clock::now();
    if (!writeStoreFolders(data) ||
        !DataSetWriter::writeDesktopsWithSchemaSet(kSchemaSet, desktops(data), size, files) ||
        !writeResources(desktops(data) + QLatin1Char('/') + kBig, size.bigResources))
        return 1;
    qint64 bytes = 0;
    for (const DataSetWriter::File& file : files)
        bytes += file.bytes;
    std::printf("desktops: %d of %d links and \"%s\" of %d links with %d files of %d KiB: %d documents, %.2f MiB "
                "(written in %.2f s)\n",
                size.desktops, size.linksPerDesktop, qUtf8Printable(kBig), size.bigLinks, size.bigResources,
                kResourceBytes / 1024, int(files.size()), bytes / kMiB, secondsSince(writeStart));
    std::fflush(stdout);

    const QString self = QCoreApplication::applicationFilePath();
    QVector<Round> rounds;
    for (int index = 0; index < options.rounds; ++index) {
        Round round;
        if (!runRound(self, data, size, round)) {
            // The logs stay for a look.
            temp.setAutoRemove(false);
            return 1;
        }
        rounds.append(round);
    }
    printResults(rounds);
    return 0;
}
