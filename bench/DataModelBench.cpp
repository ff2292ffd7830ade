/*
 * Generates the data set, then runs rounds: each loads the schema set into a fresh engine, imports
 * every file root by root, validates each tree, samples the resident set growth, and runs xmllint
 * once per root through the rusage helper. A round ends the program when the engine reports
 * anything or misses a tree, or when an xmllint run fails. Medians over the rounds fill the table,
 * with file and tree counts taken from the first round. Engine reports flushed to the debug log
 * are counted by a global handler that each round resets.
 */
#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/XConstraintRule.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "bench/BenchDataParser.h"
#include "bench/ChildRun.h"
#include "bench/DataSetWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QVector>
#include <QXmlStreamReader>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

// The data model's benchmark: a generated data set (users with materials of
// programs, a template, the settings; written by the engine's writer into a
// temporary folder) read back by the engine, side by side with xmllint:
//   ours:    loadXsdCollection of the schema set, importXmlFile of every file
//            and validateKey of every tree read; wall time, and the growth of
//            the resident set while the trees are held;
//   xmllint: "xmllint --noout --schema <root>.xsd <files>", one run per
//            document root with all its files; wall time and maximum
//            resident set of each run;
// and the run time of the schema set's generator. Targets: our time at most
// three times xmllint's, the trees at most twice the size of the files. For
// comparison it also measures what Qt alone takes: a bare QXmlStreamReader
// pass over every file, and the trees as QJsonDocument::fromJson builds
// them.
//
// Options: --users=N --materials=N (per user) --programs=N (per material)
// --rounds=N (figures are the medians of the rounds).

namespace {

// The schema set folder, the generator, its description and the helper's path come from build-time
// macros.
const QString kSchemaSet = QStringLiteral(KILN_SCHEMA_SET_DIR);
const QString kGenerator = QStringLiteral(KILN_DATA_MODEL_GENERATOR);
const QString kDescription = QStringLiteral(KILN_DATA_MODEL_DESCRIPTION);
const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kXmllint = QStringLiteral("xmllint");
const QString kChildRusage = QStringLiteral(KILN_CHILD_RUSAGE);
// The order here is the order the engine reads and validates the roots and the order of the
// table's rows.
const QStringList kRoots{QStringLiteral("User"), QStringLiteral("Material"), QStringLiteral("MaterialTemplate"),
                         QStringLiteral("Settings")};
constexpr double kMiB = 1024.0 * 1024.0;

struct Options
{
    // Defaults come from DataSetWriter::Size; only the given options overwrite them.
    DataSetWriter::Size size;
    int rounds = 3;
};

// Reports of the engine reach the debug log when an operation flushes its
// collector; the benchmark counts them and keeps the terminal quiet.
int gFlushedReports = 0;

// Counts flushed collector reports by their message prefix; debug messages stay off the terminal,
// while every other type goes to stderr.
void countingMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("Difficulties detected")))
        ++gFlushedReports;
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

bool parseOptions(int argc, char** argv, Options& options)
{
    // Maps each option name to the field it sets, so one loop parses all four.
    const QHash<QString, int*> numbers{{QStringLiteral("--users"), &options.size.users},
                                       {QStringLiteral("--materials"), &options.size.materialsPerUser},
                                       {QStringLiteral("--programs"), &options.size.programsPerMaterial},
                                       {QStringLiteral("--rounds"), &options.rounds}};
    for (int index = 1; index < argc; ++index) {
        const QStringList parts = QString::fromLocal8Bit(argv[index]).split(QLatin1Char('='));
        // Only the form --name=N with a known name passes; an extra '=' gives three parts and
        // fails.
        bool ok = parts.size() == 2 && numbers.contains(parts.first());
        const int value = ok ? parts.last().toInt(&ok) : 0;
        // Zero, negative or non-numeric values print the usage; a repeated option keeps its last
        // value.
        if (!ok || value < 1) {
            std::fprintf(stderr, "usage: %s [--users=N] [--materials=N] [--programs=N] [--rounds=N]\n", argv[0]);
            return false;
        }
        *numbers.value(parts.first()) = value;
    }
    return true;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The resident set now, after handing freed heap memory back to the system.
qint64 residentBytes()
{
    // Trims first, so freed heap that malloc still holds is not counted as resident.
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    // The second field of statm is resident pages, times the page size for bytes; an unreadable
    // file or too few fields give 0.
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Takes the values by copy, so sorting leaves the caller's vector unchanged; empty input gives 0.
double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    // For an even count this is the upper middle: of four values, index 2, the third smallest.
    return values.isEmpty() ? 0.0 : values.at(values.size() / 2);
}

// What the trees hold: objects and arrays, and the values in them.
struct TreeCount
{
    qint64 containers = 0;
    qint64 values = 0;

    // Recurses through the tree: each object or array counts one container and each scalar, null
    // included, one value; the root object counts as a container.
    void add(const QJsonValue& value)
    {
        if (value.isObject()) {
            ++containers;
            const QJsonObject object = value.toObject();
            for (auto member = object.constBegin(); member != object.constEnd(); ++member)
                add(member.value());
        } else if (value.isArray()) {
            ++containers;
            for (const QJsonValue& element : value.toArray())
                add(element);
        } else {
            ++values;
        }
    }
};

// The floors that Qt sets: a bare QXmlStreamReader pass over every file,
// on which the engine's reader is built, and the memory of the same trees
// as QJsonDocument::fromJson makes them from their JSON text.
double streamPassSeconds(const QVector<DataSetWriter::File>& files)
{
    const auto start = std::chrono::steady_clock::now();
    for (const DataSetWriter::File& file : files) {
        QFile in(file.dir + QLatin1Char('/') + file.name);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        // The whole file is read into memory and then tokenised, and the read is inside the timed
        // span.
        QXmlStreamReader reader(in.readAll());
        reader.setNamespaceProcessing(false);
        while (!reader.atEnd())
            reader.readNext();
    }
    return secondsSince(start);
}

qint64 fromJsonBytes(const QVector<QJsonObject>& trees)
{
    // The JSON texts are made before the baseline is sampled, so only the documents fromJson
    // builds add to the difference.
    QList<QByteArray> texts;
    for (const QJsonObject& tree : trees)
        texts.append(QJsonDocument(tree).toJson(QJsonDocument::Compact));
    const qint64 before = residentBytes();
    QVector<QJsonDocument> documents;
    documents.reserve(texts.size());
    for (const QByteArray& text : texts)
        documents.append(QJsonDocument::fromJson(text));
    // The documents vector is still alive here, so this sample includes them.
    return residentBytes() - before;
}

// One round of the engine's side.
struct EngineRound
{
    double loadSeconds = 0.0;
    QHash<QString, double> readSeconds;     // by root
    QHash<QString, double> validateSeconds; // by root
    qint64 treeBytes = 0;
    qint64 fromJsonBytes = 0;
    double streamSeconds = 0.0;
    TreeCount count;
    int reports = 0;
    int treesMissing = 0;
};

EngineRound runEngine(const QVector<DataSetWriter::File>& files)
{
    EngineRound round;
    gFlushedReports = 0;
    // A fresh log, validator and parser each round, so every round times a full schema load.
    EventLog log(false);
    OZRIValidator validator(&log);
    BenchDataParser parser(&log, &validator);
    auto start = std::chrono::steady_clock::now();
    // A failed load counts as a report, which makes main stop after this round.
    if (!parser.loadXsdCollection(kSchemaSet))
        ++round.reports;
    round.loadSeconds = secondsSince(start);

    // Sampled after the schema load, so treeBytes is the growth from reading and validating, with
    // the trees still held.
    const qint64 before = residentBytes();
    QVector<QJsonObject> trees;
    QStringList treeRoots;
    trees.reserve(files.size());
    XConstraintRule rule;
    // Files are read root by root, so each root's read time is its own; treeRoots records each
    // tree's root at the same index as the tree.
    for (const QString& root : kRoots) {
        start = std::chrono::steady_clock::now();
        for (const DataSetWriter::File& file : files) {
            if (file.root != root)
                continue;
            QJsonObject target;
            // A tree that comes back without its root key is counted as missing in the validation
            // loop.
            parser.importXmlFile(target, file.dir, file.name, rule, QString());
            trees.append(target);
            treeRoots.append(root);
        }
        round.readSeconds[root] = secondsSince(start);
    }
    for (const QString& root : kRoots) {
        start = std::chrono::steady_clock::now();
        for (int index = 0; index < trees.size(); ++index) {
            if (treeRoots.at(index) != root)
                continue;
            if (!trees.at(index).contains(root))
                ++round.treesMissing;
            else if (!parser.validateKey(trees.at(index), validator.root(), root))
                ++round.reports;
        }
        round.validateSeconds[root] = secondsSince(start);
    }
    // Sampled before the trees are cleared, with every tree still held.
    round.treeBytes = residentBytes() - before;
    for (const QJsonObject& held : trees)
        round.count.add(held);
    // Runs while the trees are still held, so its baseline includes them and only the fromJson
    // documents count.
    round.fromJsonBytes = fromJsonBytes(trees);
    trees.clear();
    round.streamSeconds = streamPassSeconds(files);
    // Reports flushed to the debug log during the round and entries left in the event log both
    // count.
    round.reports += gFlushedReports + log.entries().size();
    return round;
}

QString lintLog(const QString& folder, const QString& root)
{
    return folder + QStringLiteral("/xmllint-") + root + QStringLiteral(".log");
}

// One xmllint run per root with all files of that root.
struct LintRun
{
    ChildRun::Result result;
    int files = 0;
    qint64 bytes = 0;
};

// Its standard error (a line per file) goes to folder/xmllint-<root>.log.
QHash<QString, LintRun> runXmllint(const QVector<DataSetWriter::File>& files, const QString& folder)
{
    QHash<QString, LintRun> runs;
    for (const QString& root : kRoots) {
        QStringList arguments{QStringLiteral("--noout"), QStringLiteral("--schema"),
                              kSchemaSet + QLatin1Char('/') + root + QStringLiteral(".xsd")};
        // Creates the entry; a root without files still gets a run with no file arguments.
        LintRun& run = runs[root];
        for (const DataSetWriter::File& file : files) {
            if (file.root != root)
                continue;
            arguments.append(file.dir + QLatin1Char('/') + file.name);
            ++run.files;
            run.bytes += file.bytes;
        }
        // The helper's line lands in xmllint.out, truncated on each run, and measured reads it
        // back at once; xmllint's stderr goes to the root's log.
        run.result = ChildRun::measured(kChildRusage, kXmllint, arguments, folder + QStringLiteral("/xmllint.out"),
                                        lintLog(folder, root));
    }
    return runs;
}

qint64 totalBytes(const QVector<DataSetWriter::File>& files)
{
    qint64 total = 0;
    for (const DataSetWriter::File& file : files)
        total += file.bytes;
    return total;
}

struct Medians
{
    double load = 0.0;
    QHash<QString, double> read;
    QHash<QString, double> validate;
    double treeBytes = 0.0;
    double fromJsonBytes = 0.0;
    double streamSeconds = 0.0;
    QHash<QString, double> lintSeconds;
    QHash<QString, double> lintKiB;
};

Medians mediansOf(const QVector<EngineRound>& rounds, const QVector<QHash<QString, LintRun>>& lints)
{
    Medians medians;
    // One sample per round for each single figure; the per-root figures are gathered separately
    // below.
    QVector<double> load, tree, fromJson, stream;
    for (const EngineRound& round : rounds) {
        load.append(round.loadSeconds);
        tree.append(double(round.treeBytes));
        fromJson.append(double(round.fromJsonBytes));
        stream.append(round.streamSeconds);
    }
    medians.load = median(load);
    medians.treeBytes = median(tree);
    medians.fromJsonBytes = median(fromJson);
    medians.streamSeconds = median(stream);
    for (const QString& root : kRoots) {
        QVector<double> read, validate, lintSeconds, lintKiB;
        for (const EngineRound& round : rounds) {
            read.append(round.readSeconds.value(root));
            validate.append(round.validateSeconds.value(root));
        }
        for (const auto& lint : lints) {
            // A round without this root gives a default LintRun, whose figures are 0.
            lintSeconds.append(lint.value(root).result.wallSeconds);
            lintKiB.append(double(lint.value(root).result.maxResidentKiB));
        }
        medians.read[root] = median(read);
        medians.validate[root] = median(validate);
        medians.lintSeconds[root] = median(lintSeconds);
        medians.lintKiB[root] = median(lintKiB);
    }
    return medians;
}

void printTable(const Medians& m, const QHash<QString, LintRun>& lint, qint64 fileBytes, int rounds,
                const TreeCount& count)
{
    std::printf("\nmedians of %d rounds; times in ms\n", rounds);
    std::printf("%-17s %6s %10s %9s %9s %9s %9s %11s %7s\n", "root", "files", "KiB", "read", "validate", "ours",
                "xmllint", "xmllint RSS", "ratio");
    // ours starts with the schema load, since each xmllint run loads its schema inside its own
    // wall time.
    double ours = m.load;
    double theirs = 0.0;
    for (const QString& root : kRoots) {
        const double own = m.read.value(root) + m.validate.value(root);
        const double lintSeconds = m.lintSeconds.value(root);
        ours += own;
        theirs += lintSeconds;
        std::printf("%-17s %6d %10.1f %9.1f %9.1f %9.1f %9.1f %7.1f MiB %7.2f\n", qUtf8Printable(root),
                    lint.value(root).files, lint.value(root).bytes / 1024.0, m.read.value(root) * 1e3,
                    m.validate.value(root) * 1e3, own * 1e3, lintSeconds * 1e3, m.lintKiB.value(root) / 1024.0,
                    own / lintSeconds);
    }
    std::printf("%-17s %6s %10s %9s %9s %9.1f\n", "schema load", "", "", "", "", m.load * 1e3);
    // Example: ours 300 ms against xmllint 120 ms gives 2.50, within the target of 3.
    const double timeRatio = ours / theirs;
    // Compares the median tree growth with the total file size: 30 MiB of trees for 20 MiB of
    // files gives 1.50.
    const double memoryRatio = m.treeBytes / double(fileBytes);
    std::printf("%-17s %6s %10.1f %9s %9s %9.1f %9.1f %11s %7.2f\n", "total", "", fileBytes / 1024.0, "", "",
                ours * 1e3, theirs * 1e3, "", timeRatio);
    std::printf("\ntime:   ours %.1f ms, xmllint %.1f ms: %.2f x (target at most 3): %s\n", ours * 1e3, theirs * 1e3,
                timeRatio, timeRatio <= 3.0 ? "met" : "MISSED");
    std::printf("memory: trees held %.1f MiB, files %.1f MiB: %.2f x (target at most 2): %s\n", m.treeBytes / kMiB,
                fileBytes / kMiB, memoryRatio, memoryRatio <= 2.0 ? "met" : "MISSED");
    std::printf("        the trees hold %lld objects and arrays and %lld values: %.1f bytes a value held, %.1f in "
                "the files\n",
                count.containers, count.values, m.treeBytes / double(count.values), fileBytes / double(count.values));
    std::printf("Qt alone: a QXmlStreamReader pass over every file %.1f ms (%.2f x xmllint); the same trees from "
                "QJsonDocument::fromJson %.1f MiB (%.2f x the files)\n",
                m.streamSeconds * 1e3, m.streamSeconds / theirs, m.fromJsonBytes / kMiB,
                m.fromJsonBytes / double(fileBytes));
}

bool lintPassed(const QHash<QString, LintRun>& runs, const QString& folder)
{
    for (const QString& root : kRoots) {
        if (runs.value(root).result.exitCode != 0) {
            QFile errors(lintLog(folder, root));
            // If the log cannot be opened the message shows no detail; only its last 4000 bytes
            // are printed.
            errors.open(QIODevice::ReadOnly);
            std::fprintf(stderr, "xmllint refused the %s files:\n%s\n", qUtf8Printable(root),
                         errors.readAll().right(4000).constData());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Installed before any engine code runs, so every flushed report is counted.
    QCoreApplication application(argc, argv);
    qInstallMessageHandler(countingMessageHandler);
    Options options;
    if (!parseOptions(argc, argv, options))
        return 2;
    // The temporary folder and all generated files go away when temp leaves scope, on any return.
    QTemporaryDir temp;

    if (!temp.isValid())
        return 1;

    // The generator runs once and only its wall time is reported.
    const ChildRun::Result generator =
        ChildRun::run(kPython,
                      {kGenerator, kDescription, temp.filePath(QStringLiteral("generated/src")),
                       temp.filePath(QStringLiteral("generated/schemes"))},
                      temp.filePath(QStringLiteral("generator.out")), temp.filePath(QStringLiteral("generator.log")));
    if (generator.exitCode != 0) {
        std::fprintf(stderr, "the generator failed (exit %d)\n", generator.exitCode);
        return 1;
    }

    QVector<DataSetWriter::File> files;
    const auto writeStart = std::chrono::steady_clock::now();
    // The data set is written against the schema set at kSchemaSet, in the bench layout.
    if (!DataSetWriter::writeWithSchemaSet(kSchemaSet, temp.filePath(QStringLiteral("data")), options.size,
                                           DataSetWriter::Layout::Bench, files))
        return 1;
    const double writeSeconds = secondsSince(writeStart);
    const qint64 fileBytes = totalBytes(files);
    const DataSetWriter::Size& size = options.size;
    // Counts follow from the options: 2 users with 3 materials of 4 programs give 6 materials and
    // 24 programs.
    std::printf("data set: %d users, %d materials, %d programs, 1 template, the settings: %d files, %.2f MiB "
                "(written in %.2f s)\n",
                size.users, size.users * size.materialsPerUser,
                size.users * size.materialsPerUser * size.programsPerMaterial, int(files.size()), fileBytes / kMiB,
                writeSeconds);
    std::printf("generator (tools/gen_data_model.py): %.1f ms\n", generator.wallSeconds * 1e3);
    // Flushes, so the set-up lines show before the rounds, which can take long.
    std::fflush(stdout);

    QVector<EngineRound> rounds;
    QVector<QHash<QString, LintRun>> lints;
    for (int round = 0; round < options.rounds; ++round) {
        rounds.append(runEngine(files));
        const EngineRound& last = rounds.last();
        // Any report or missing tree stops the benchmark at once, so the medians cover only rounds
        // without difficulties.
        if (last.reports != 0 || last.treesMissing != 0) {
            std::fprintf(stderr, "the engine reported %d difficulties and missed %d trees\n", last.reports,
                         last.treesMissing);
            return 1;
        }
        lints.append(runXmllint(files, temp.path()));
        if (!lintPassed(lints.last(), temp.path()))
            return 1;
    }
    // File and byte counts and the tree counts come from the first round, as the files are the
    // same in every round.
    printTable(mediansOf(rounds, lints), lints.first(), fileBytes, options.rounds, rounds.first().count);
    return 0;
}
