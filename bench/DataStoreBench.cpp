#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/EventLogEntry.h"
#include "DataKeeping/Access/XConstraintRule.h"
#include "Interfaces/DataInterface/DataStoreAccess.h"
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
#include <QTextStream>
#include <QVector>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <unistd.h>

// The data engine's reads of a large store in the data store's own folder
// layout and the data store's start-up load of it, against xmllint over the
// same files:
//   the store:   a user root of 50 users (one folder each, flat: User.xml,
//                10 material files of 20 programs, the five kinds in turn,
//                one template file) and a settings folder, written by
//                bench/DataSetWriter in the store's layout;
//   the engine:  what data_model_bench takes: loadXsdCollection of the
//                schema set, importXmlFile of every file and validateKey of
//                every tree read;
//   init:        DataStoreAccess::init over the schema set, the settings
//                folder and the user root; its own share is init minus the
//                engine's reads;
//   xmllint:     "xmllint --noout --schema <root>.xsd <files>", one run per
//                document root, process start included.
// Each measurement runs in a process of its own, this program started again
// with --measure=engine or --measure=store, under child_rusage, which
// reports the child's own maximum resident set; a further child
// (--measure=idle) starts, builds its application and ends, the floor of the
// resident sets. The children time their work in-process and write the
// times into a report file.
//
// Options: --users=N --materials=N (per user) --programs=N (per material)
// --rounds=N (figures are the medians of the rounds, default 3).

namespace {

const QString kSchemaSet = QStringLiteral(KILN_SCHEMA_SET_DIR);
const QString kXmllint = QStringLiteral("xmllint");
const QString kChildRusage = QStringLiteral(KILN_CHILD_RUSAGE);
const QStringList kRoots{QStringLiteral("User"), QStringLiteral("Material"), QStringLiteral("MaterialTemplate"),
                         QStringLiteral("Settings")};
constexpr double kMiB = 1024.0 * 1024.0;
// The store's own share of init, at most this part of the engine's reads.
constexpr double kTarget = 0.3;

struct Options
{
    DataSetWriter::Size size;
    int rounds = 3;
    QString measure; // empty in the driver
    QString data;    // the data folder (children)
    QString report;  // the report file (children)
};

bool parseOptions(int argc, char** argv, Options& options)
{
    const QHash<QString, int*> numbers{{QStringLiteral("--users"), &options.size.users},
                                       {QStringLiteral("--materials"), &options.size.materialsPerUser},
                                       {QStringLiteral("--programs"), &options.size.programsPerMaterial},
                                       {QStringLiteral("--rounds"), &options.rounds}};
    const QHash<QString, QString*> texts{{QStringLiteral("--measure"), &options.measure},
                                         {QStringLiteral("--data"), &options.data},
                                         {QStringLiteral("--report"), &options.report}};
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
            std::fprintf(stderr, "usage: %s [--users=N] [--materials=N] [--programs=N] [--rounds=N]\n", argv[0]);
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

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values.at(values.size() / 2);
}

// The list of written files that the engine's child reads: one line per
// file, "<root>\t<folder>\t<name>".
QString manifestPath(const QString& data)
{
    return data + QStringLiteral("/files.txt");
}

bool writeManifest(const QString& data, const QVector<DataSetWriter::File>& files)
{
    QFile manifest(manifestPath(data));
    if (!manifest.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&manifest);
    for (const DataSetWriter::File& file : files)
        out << file.root << '\t' << file.dir << '\t' << file.name << '\n';
    return true;
}

QVector<DataSetWriter::File> readManifest(const QString& data)
{
    QVector<DataSetWriter::File> files;
    QFile manifest(manifestPath(data));
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text))
        return files;
    while (!manifest.atEnd()) {
        const QStringList fields = QString::fromUtf8(manifest.readLine()).trimmed().split(QLatin1Char('\t'));
        if (fields.size() == 3)
            files.append({fields.at(1), fields.at(2), fields.at(0), 0});
    }
    return files;
}

// Reports of the engine reach the debug log when an operation flushes its
// collector, the store's event log entries when init flushes its messages;
// the children count them, the entries by level 'E' and 'W'.
int gFlushedReports = 0;
int gErrorEntries = 0;
int gWarningEntries = 0;

void countingMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("Difficulties detected")))
        ++gFlushedReports;
    else if (message.startsWith(QLatin1String("[E] ")))
        ++gErrorEntries;
    else if (message.startsWith(QLatin1String("[W] ")))
        ++gWarningEntries;
    if (type != QtDebugMsg || message.startsWith(QLatin1Char('[')))
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

// --measure=engine: the engine's reads of every file, timed as
// data_model_bench times them.
int measureEngine(const Options& options)
{
    const QVector<DataSetWriter::File> files = readManifest(options.data);
    if (files.isEmpty())
        return 1;
    EventLog log(false);
    OZRIValidator validator(&log);
    BenchDataParser parser(&log, &validator);
    auto start = std::chrono::steady_clock::now();
    const bool loaded = parser.loadXsdCollection(kSchemaSet);
    const double load = secondsSince(start);

    start = std::chrono::steady_clock::now();
    QVector<QJsonObject> trees;
    QStringList treeRoots;
    trees.reserve(files.size());
    XConstraintRule rule;
    for (const QString& root : kRoots) {
        for (const DataSetWriter::File& file : files) {
            if (file.root != root)
                continue;
            QJsonObject target;
            parser.importXmlFile(target, file.dir, file.name, rule, QString());
            trees.append(target);
            treeRoots.append(root);
        }
    }
    const double read = secondsSince(start);

    start = std::chrono::steady_clock::now();
    int failures = loaded ? 0 : 1;
    for (int index = 0; index < trees.size(); ++index) {
        if (!trees.at(index).contains(treeRoots.at(index)) ||
            !parser.validateKey(trees.at(index), validator.root(), treeRoots.at(index)))
            ++failures;
    }
    const double validate = secondsSince(start);
    failures += gFlushedReports + log.entries().size();
    return ChildReport::write(options.report, {{QStringLiteral("load"), load},
                                        {QStringLiteral("read"), read},
                                        {QStringLiteral("validate"), validate},
                                        {QStringLiteral("files"), double(trees.size())},
                                        {QStringLiteral("failures"), double(failures)}})
               ? 0
               : 1;
}

// --measure=store: the store's start-up load of the same folders. The
// store's fixed paths (the stored programs' "/ovendata/log/" among them) lie
// below the data folder's "root", which has the panel's "/ovendata".
int measureStore(const Options& options)
{
    platform::SystemPaths::setRoot(options.data + QStringLiteral("/root"));
    if (!QDir().mkpath(platform::SystemPaths::map(QStringLiteral("/ovendata"))))
        return 1;
    QQmlEngine engine;
    DataStoreAccess store(&engine);
    const auto start = std::chrono::steady_clock::now();
    const bool loaded =
        store.init(kSchemaSet, QString(), QString(), options.data + QStringLiteral("/settings"),
                   options.data + QStringLiteral("/user"), options.data + QStringLiteral("/desktop"), 0);
    const double init = secondsSince(start);
    const int users = store.getDataStoreParser()->userList().mqslOrder.size();
    return ChildReport::write(options.report, {{QStringLiteral("init"), init},
                                        {QStringLiteral("loaded"), loaded ? 1.0 : 0.0},
                                        {QStringLiteral("users"), double(users)},
                                        {QStringLiteral("errors"), double(gErrorEntries)},
                                        {QStringLiteral("warnings"), double(gWarningEntries)}})
               ? 0
               : 1;
}

// One round: the four children and the four xmllint runs.
struct Round
{
    QHash<QString, double> engine; // the engine child's report
    QHash<QString, double> store;  // the store child's report
    ChildRun::Result engineRun, idleRun, storeRun;
    QHash<QString, ChildRun::Result> lint; // by root
};

ChildRun::Result runChild(const QString& self, const QString& measure, const QString& data, const QString& report)
{
    return ChildRun::measured(kChildRusage, self,
                              {QStringLiteral("--measure=") + measure, QStringLiteral("--data=") + data,
                               QStringLiteral("--report=") + report},
                              data + QStringLiteral("/") + measure + QStringLiteral(".out"),
                              data + QStringLiteral("/") + measure + QStringLiteral(".log"));
}

bool runRound(const QString& self, const QString& data, const QVector<DataSetWriter::File>& files, int users,
              Round& round)
{
    const QString engineReport = data + QStringLiteral("/engine.report");
    round.engineRun = runChild(self, QStringLiteral("engine"), data, engineReport);
    round.engine = ChildReport::read(engineReport);
    if (round.engineRun.exitCode != 0 || round.engine.value(QStringLiteral("failures"), 1.0) != 0.0) {
        std::fprintf(stderr, "the engine's reads failed (exit %d, %g failures); see %s/engine.log\n",
                     round.engineRun.exitCode, round.engine.value(QStringLiteral("failures"), -1.0),
                     qUtf8Printable(data));
        return false;
    }
    round.idleRun = runChild(self, QStringLiteral("idle"), data, data + QStringLiteral("/idle.report"));
    // Every round starts a fresh store on the user root as written.
    const QString storeReport = data + QStringLiteral("/store.report");
    round.storeRun = runChild(self, QStringLiteral("store"), data, storeReport);
    round.store = ChildReport::read(storeReport);
    if (round.storeRun.exitCode != 0 || round.store.value(QStringLiteral("loaded")) != 1.0 ||
        round.store.value(QStringLiteral("users")) != double(users) ||
        round.store.value(QStringLiteral("errors"), 1.0) != 0.0) {
        std::fprintf(stderr, "the store's init failed (exit %d, %g of %d users listed, %g errors); see %s/store.log\n",
                     round.storeRun.exitCode, round.store.value(QStringLiteral("users")), users,
                     round.store.value(QStringLiteral("errors"), -1.0), qUtf8Printable(data));
        return false;
    }
    for (const QString& root : kRoots) {
        QStringList arguments{QStringLiteral("--noout"), QStringLiteral("--schema"),
                              kSchemaSet + QLatin1Char('/') + root + QStringLiteral(".xsd")};
        for (const DataSetWriter::File& file : files) {
            if (file.root == root)
                arguments.append(file.dir + QLatin1Char('/') + file.name);
        }
        const QString log = data + QStringLiteral("/xmllint-") + root + QStringLiteral(".log");
        round.lint[root] =
            ChildRun::measured(kChildRusage, kXmllint, arguments, data + QStringLiteral("/xmllint.out"), log);
        if (round.lint[root].exitCode != 0) {
            std::fprintf(stderr, "xmllint refused the %s files; see %s\n", qUtf8Printable(root), qUtf8Printable(log));
            return false;
        }
    }
    return true;
}

void printResults(const QVector<Round>& rounds, const QVector<DataSetWriter::File>& files)
{
    const auto medianOf = [&rounds](const std::function<double(const Round&)>& value) {
        QVector<double> values;
        for (const Round& round : rounds)
            values.append(value(round));
        return median(values);
    };
    qint64 fileBytes = 0;
    QHash<QString, int> count;
    QHash<QString, qint64> bytes;
    for (const DataSetWriter::File& file : files) {
        fileBytes += file.bytes;
        ++count[file.root];
        bytes[file.root] += file.bytes;
    }
    const double load = medianOf([](const Round& r) { return r.engine.value(QStringLiteral("load")); });
    const double read = medianOf([](const Round& r) { return r.engine.value(QStringLiteral("read")); });
    const double validate = medianOf([](const Round& r) { return r.engine.value(QStringLiteral("validate")); });
    const double engine = medianOf([](const Round& r) {
        return r.engine.value(QStringLiteral("load")) + r.engine.value(QStringLiteral("read")) +
               r.engine.value(QStringLiteral("validate"));
    });
    double lint = 0.0;
    std::printf("\nmedians of %d rounds; times in ms\n", int(rounds.size()));
    std::printf("%-17s %6s %10s %9s %11s\n", "root", "files", "KiB", "xmllint", "xmllint RSS");
    for (const QString& root : kRoots) {
        const double seconds = medianOf([&root](const Round& r) { return r.lint.value(root).wallSeconds; });
        const double kib = medianOf([&root](const Round& r) { return double(r.lint.value(root).maxResidentKiB); });
        lint += seconds;
        std::printf("%-17s %6d %10.1f %9.1f %7.1f MiB\n", qUtf8Printable(root), count.value(root),
                    bytes.value(root) / 1024.0, seconds * 1e3, kib / 1024.0);
    }
    std::printf("\nengine's reads:  %9.1f ms (schema load %.1f, importXmlFile %.1f, validateKey %.1f)\n", engine * 1e3,
                load * 1e3, read * 1e3, validate * 1e3);
    std::printf("xmllint:         %9.1f ms (four runs, process start included)\n", lint * 1e3);
    const double idleKiB = medianOf([](const Round& r) { return double(r.idleRun.maxResidentKiB); });
    const double engineKiB = medianOf([](const Round& r) { return double(r.engineRun.maxResidentKiB); });
    std::printf("peak RSS:        engine child %.1f MiB, idle child %.1f MiB; files %.1f MiB\n", engineKiB / 1024.0,
                idleKiB / 1024.0, fileBytes / kMiB);
    const double init = medianOf([](const Round& r) { return r.store.value(QStringLiteral("init")); });
    const double own = medianOf([](const Round& r) {
        return r.store.value(QStringLiteral("init")) -
               (r.engine.value(QStringLiteral("load")) + r.engine.value(QStringLiteral("read")) +
                r.engine.value(QStringLiteral("validate")));
    });
    const double storeKiB = medianOf([](const Round& r) { return double(r.storeRun.maxResidentKiB); });
    std::printf("\nDataStoreAccess::init: %9.1f ms (%.2f x xmllint), %g users listed, %g warnings\n", init * 1e3,
                init / lint, rounds.first().store.value(QStringLiteral("users")),
                rounds.first().store.value(QStringLiteral("warnings")));
    std::printf("store's own share:     %9.1f ms = %.2f x the engine's reads (target at most %.1f): %s\n", own * 1e3,
                own / engine, kTarget, own / engine <= kTarget ? "met" : "MISSED");
    std::printf("peak RSS of the store child: %.1f MiB (%.2f x the files; %.1f MiB above the idle child)\n",
                storeKiB / 1024.0, storeKiB * 1024.0 / fileBytes, (storeKiB - idleKiB) / 1024.0);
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
        if (options.measure == QLatin1String("store"))
            return measureStore(options);
        if (options.measure == QLatin1String("engine"))
            return measureEngine(options);
        return options.measure == QLatin1String("idle") ? 0 : 2;
    }

    QCoreApplication application(argc, argv);
    QTemporaryDir temp;
    if (!temp.isValid())
        return 1;
    const QString data = temp.filePath(QStringLiteral("data"));
    QVector<DataSetWriter::File> files;
    const auto writeStart = std::chrono::steady_clock::now();
    if (!DataSetWriter::writeWithSchemaSet(kSchemaSet, data, options.size, DataSetWriter::Layout::Store, files) ||
        !writeManifest(data, files))
        return 1;
    qint64 fileBytes = 0;
    for (const DataSetWriter::File& file : files)
        fileBytes += file.bytes;
    const DataSetWriter::Size& size = options.size;
    std::printf("store: %d users, each with %d materials of %d programs and 1 template, the settings: %d files, "
                "%.2f MiB (written in %.2f s)\n",
                size.users, size.materialsPerUser, size.programsPerMaterial, int(files.size()), fileBytes / kMiB,
                secondsSince(writeStart));
    std::fflush(stdout);

    const QString self = QCoreApplication::applicationFilePath();
    QVector<Round> rounds;
    for (int index = 0; index < options.rounds; ++index) {
        Round round;
        if (!runRound(self, data, files, options.size.users, round)) {
            // The logs stay for a look.
            temp.setAutoRemove(false);
            return 1;
        }
        rounds.append(round);
    }
    printResults(rounds, files);
    return 0;
}
