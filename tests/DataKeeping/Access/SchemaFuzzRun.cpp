/*
 * Each byte input becomes a schema folder that is loaded once and judged. splitInput cuts the
 * input at NUL bytes into at most four files, and writeFiles replaces the folder's contents with
 * them as a.xsd onward. loadSchemaInput then loads the folder with a fresh parser and flags two
 * cases: a refusal without an error entry, or a success that dropped a file without reporting it.
 * seedInputs builds the starting inputs from the fixture folders and from the schema set on disk,
 * with imports renamed to the numbered file names. mutateInput damages one file of an input and
 * joins the files again.
 */
#include "tests/DataKeeping/Access/SchemaFuzzRun.h"

#include "DataKeeping/Access/EventLog.h"
#include "tests/DataKeeping/Access/SchemaLoadingFixtures.h"
#include "tests/DataKeeping/Access/SchemaMutator.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/SchemaFolder.h"
#include "tests/support/TestParser.h"
#include "tests/support/TestValidator.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

namespace schemafuzz {

namespace {

// Inputs are cut to this many files, so fileName only ever produces a.xsd to d.xsd here.
const int kMaxFiles = 4;
const char kSeparator = '\0';

QString fileName(int index)
{
    // Index 0 gives a.xsd and index 2 gives c.xsd.
    return QString(QChar('a' + index)) + QStringLiteral(".xsd");
}

QList<QByteArray> splitInput(const QByteArray& input)
{
    // An input without a NUL byte becomes a single file. Empty parts are kept, so "x\0\0y" gives
    // three files: x, an empty file and y.
    QList<QByteArray> files = input.split(kSeparator);
    // Parts after the fourth are discarded, so a mutation that inserts NUL bytes cannot push the
    // folder past d.xsd.
    while (files.size() > kMaxFiles)
        files.removeLast();
    return files;
}

// NUL goes only between files, so splitting the result gives back the same list as long as no file
// holds a NUL byte.
QByteArray joinFiles(const QList<QByteArray>& files)
{
    QByteArray input;
    for (int index = 0; index < files.size(); ++index) {
        if (index > 0)
            input += kSeparator;
        input += files.at(index);
    }
    return input;
}

bool writeFiles(const QString& folder, const QList<QByteArray>& files)
{
    QDir dir(folder);
    // Every file from the previous run is removed first, hidden ones too, so a leftover schema
    // from a run with more files cannot join this load.
    for (const QString& old : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(old);
    for (int index = 0; index < files.size(); ++index) {
        QFile file(dir.absoluteFilePath(fileName(index)));
        // A short write counts as a failure, so the loader never sees a truncated file that the
        // input did not contain.
        if (!file.open(QIODevice::WriteOnly) || file.write(files.at(index)) != files.at(index).size())
            return false;
    }
    return true;
}

bool isStored(const QJsonObject& model, const QString& file)
{
    for (const QJsonValue& entry : model) {
        // A string entry counts as stored when it starts with the file name followed by '['; an
        // object entry counts when its @ContextFile equals the file name.
        if (entry.isString() ? entry.toString().startsWith(file + '[')
                             : entry.toObject().value(QStringLiteral("@ContextFile")).toString() == file)
            return true;
    }
    return false;
}

// A successful load still leaves out every file that failed its full read
// or was refused as a duplicate: each such file must have been reported.
QString unreportedFiles(const QJsonObject& model, const QStringList& messages, int files)
{
    QString problem;
    for (int index = 0; index < files; ++index) {
        const QString file = fileName(index);
        // The report must match this exact text. For example, if b.xsd is neither stored nor
        // reported, problem becomes "b.xsd left out without a report; ".
        if (!isStored(model, file) && !messages.contains(QStringLiteral("Difficulties detected: '%1'").arg(file)))
            problem += QStringLiteral("%1 left out without a report; ").arg(file);
    }
    return problem;
}

// The schema set of the panel's data model as two inputs of four files: the
// program kinds with the two files that import them and the settings, then
// the user, desktop, desktop collection and thresholds files. The imports
// name the inputs' file names. A file that cannot be read stays empty, so
// that its input fails the seed test.
QList<QByteArray> generatedSetInputs()
{
    const QList<QStringList> groups = {{QStringLiteral("ProgramKinds.xsd"), QStringLiteral("Material.xsd"),
                                        QStringLiteral("MaterialTemplate.xsd"), QStringLiteral("Settings.xsd")},
                                       {QStringLiteral("User.xsd"), QStringLiteral("Desktop.xsd"),
                                        QStringLiteral("DesktopCollection.xsd"), QStringLiteral("Threshholds.xsd")}};
    // The folder named by the KILN_SCHEMA_SET_DIR macro.
    const QDir folder(QStringLiteral(KILN_SCHEMA_SET_DIR));
    QList<QByteArray> inputs;
    for (const QStringList& group : groups) {
        QList<QByteArray> files;
        for (const QString& name : group) {
            QFile file(folder.absoluteFilePath(name));
            QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            // Every schemaLocation that names a member of the group by its real name is rewritten
            // to that member's numbered name. For example, Settings.xsd at index 3 becomes d.xsd,
            // so imports resolve inside the written folder.
            for (int index = 0; index < group.size(); ++index)
                text.replace("schemaLocation=\"" + group.at(index).toUtf8() + '"',
                             "schemaLocation=\"" + fileName(index).toUtf8() + '"');
            files.append(text);
        }
        inputs.append(joinFiles(files));
    }
    return inputs;
}

} // namespace

Outcome loadSchemaInput(const QString& folder, const QByteArray& input)
{
    const QList<QByteArray> files = splitInput(input);
    Outcome outcome;
    if (!writeFiles(folder, files)) {
        outcome.problem = QStringLiteral("cannot write the input files");
        return outcome;
    }
    EventLog log(false);
    testsupport::TestValidator validator(&log);
    testsupport::TestParser parser(&log, &validator);
    testsupport::QtMessageCapture capture;
    // The capture lives through the load, so the Qt messages the loader emits are available for
    // the check of unreported files.
    outcome.loaded = parser.loadXsdCollection(folder);
    // A refusal is acceptable only if it left at least one 'E' entry in the log. A success must
    // have every file missing from the model reported in a Qt message.
    if (!outcome.loaded && schemafixtures::errorEntries(log) == 0)
        outcome.problem = QStringLiteral("refused load without an error entry");
    else if (outcome.loaded)
        outcome.problem = unreportedFiles(parser.schemaModel(), capture.messages(), files.size());
    return outcome;
}

QList<QByteArray> seedInputs()
{
    using schemafixtures::element;
    using schemafixtures::importOf;
    using testsupport::SchemaFolder;
    const QList<schemafixtures::SchemaFile> realistic = schemafixtures::realisticFolder();
    QList<QByteArray> realisticFiles;
    for (const schemafixtures::SchemaFile& file : realistic) {
        QString body = file.body;
        // types.xsd is the first realistic file and so is written as a.xsd; the shop file's import
        // is renamed to match.
        body.replace(QStringLiteral("types.xsd"), fileName(0));
        realisticFiles.append(SchemaFolder::schemaText(body, file.targetNamespace, file.extraAttributes));
    }
    // Three files: a imports c and uses c's Item through the c prefix, b imports both c and a, and
    // c defines Item with an all group, a defaulted and range-limited Size, an enumerated Kind and
    // a fixed boolean attribute. The imports already use the numbered names.
    const QByteArray chained = joinFiles(
        {SchemaFolder::schemaText(importOf("urn:c", "c.xsd") + element("A", "c:Item"), "urn:a", "xmlns:c=\"urn:c\""),
         SchemaFolder::schemaText(importOf("urn:c", "c.xsd") + importOf("urn:a", "a.xsd") + element("B"), "urn:b"),
         SchemaFolder::schemaText("<xs:complexType name=\"Item\"><xs:all>"
                                  "<xs:element name=\"Size\" default=\"4\" minOccurs=\"0\"><xs:simpleType>"
                                  "<xs:restriction base=\"xs:int\"><xs:minInclusive value=\"1\"/>"
                                  "<xs:maxExclusive value=\"100\"/></xs:restriction></xs:simpleType></xs:element>"
                                  "<xs:element name=\"Kind\"><xs:simpleType><xs:restriction base=\"xs:string\">"
                                  "<xs:enumeration value=\"Disc\"/><xs:enumeration value=\"Bar\"/>"
                                  "</xs:restriction></xs:simpleType></xs:element>"
                                  "</xs:all><xs:attribute name=\"On\" type=\"xs:boolean\" fixed=\"true\"/>"
                                  "</xs:complexType>",
                                  "urn:c")});
    // The order is the realistic folder, then the chained folder, then the two generated-set
    // inputs.
    return QList<QByteArray>{joinFiles(realisticFiles), chained} + generatedSetInputs();
}

QByteArray mutateInput(SchemaMutator& mutator, const QByteArray& input)
{
    QList<QByteArray> files = splitInput(input);
    // One file, chosen by pick over the file count, is replaced by its mutation; the other files
    // pass through unchanged.
    const int index = int(mutator.pick(unsigned(files.size())));
    files[index] = mutator.mutate(files.at(index));
    return joinFiles(files);
}

} // namespace schemafuzz
