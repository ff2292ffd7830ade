/*
 * Builds and holds the JSON users tree that a program holder edits in tests, with the parser, log
 * and validator the holder needs. The constructor puts an empty program list under the user node
 * and hands the holder pointers to the tree, the node name, both indices and the owner; those
 * members must outlive it. createAtPresets and addStored both set miProgram before the holder is
 * used, so the holder always addresses the program just made. The static helpers build stored file
 * text, a store path and a sample curve without any instance.
 */
#include "tests/support/ProgramDocument.h"

#include "Interfaces/DataInterface/DataStoreParser.h"
#include "platform/SystemPaths.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

namespace testsupport {

namespace {

const QString kCollection = QStringLiteral("_MaterialCollection");
const QString kList = QStringLiteral("List");
const QString kProgram = QStringLiteral("Program");

// Wraps the programs as node → "_MaterialCollection" → [one material] → "List" → "Program", so
// programsOf can find them again at material 0.
QJsonObject usersTree(const QString& node, const QJsonArray& programs)
{
    const QJsonObject material{{QStringLiteral("Code"), QStringLiteral("M-17")},
                               {kList, QJsonObject{{kProgram, programs}}}};
    return QJsonObject{{node, QJsonObject{{kCollection, QJsonArray{material}}}}};
}

QJsonArray programsOf(const QJsonObject& tree, const QString& node)
{
    // Each missing level reads as an empty object or array, so a tree of another shape yields an
    // empty program list.
    const QJsonObject material = tree.value(node).toObject().value(kCollection).toArray().at(0).toObject();
    return material.value(kList).toObject().value(kProgram).toArray();
}

} // namespace

const char* const ProgramDocument::mcszUserNode = "u3";

ProgramDocument::ProgramDocument()
    : mTree(usersTree(QLatin1String(mcszUserNode), QJsonArray()))
    , mqsNode(QLatin1String(mcszUserNode))
    , mpProgram(new AutoGenIf_Program(&mTree, &mParser, &mLog, &mqsNode, &miMaterial, &miProgram, &mOwner, true, 1))
{
    // Loaded counts only when the schema set loaded and wrote nothing to the log; the log is then
    // cleared so each test starts with no entries.
    mbLoaded = mParser.loadXsdCollection(QStringLiteral(KILN_SCHEMA_SET_DIR)) && mLog.entries().isEmpty();
    mLog.clear();
}

ProgramDocument::~ProgramDocument()
{
    // The holder deletes its curve object, which has the owner as parent.
    delete mpProgram;
}

bool ProgramDocument::createAtPresets(const QString& kind)
{
    // The count is read before loadCurve, so the index points one past the last stored program:
    // with two programs, index 2.
    miProgram = mpProgram->getMaterialListProgramCount();
    return mpProgram->loadCurve(kind) && mpProgram->resetJson();
}

void ProgramDocument::addStored(const QString& kind, const QJsonObject& curve)
{
    // The whole tree is rebuilt with the longer list; the holder keeps a pointer to mTree, so it
    // sees the new content. The index is the size before the append, so it addresses the new
    // element.
    QJsonArray programs = programsOf(mTree, mqsNode);
    miProgram = programs.size();
    programs.append(QJsonObject{{kind, curve}});
    mTree = usersTree(mqsNode, programs);
}

QJsonObject ProgramDocument::curveNode(const QString& kind) const
{
    // An index with no element, or an element without the kind, reads as an empty object.
    return programsOf(mTree, mqsNode).at(miProgram).toObject().value(kind).toObject();
}

QByteArray ProgramDocument::storedFileText(const QString& kind, const QJsonObject& curve)
{
    const QJsonObject program{{kind, curve}};
    // Uses the fixed user node rather than an instance's node, so it works without a document.
    return QJsonDocument(usersTree(QLatin1String(mcszUserNode), QJsonArray{program})).toJson(QJsonDocument::Indented);
}

QString ProgramDocument::storedFileRelativePath(int position)
{
    return QDir(platform::SystemPaths::root()).relativeFilePath(DataStoreParser::programStoreFilePath(position));
}

QJsonObject ProgramDocument::sampleCurve(int startTemperature)
{
    // All three start temperatures take the argument, so a test can tell two sample curves apart
    // by that one value.
    const QJsonObject preDry{{"TempP1", startTemperature}, {"Temp", startTemperature}, {"StartTemp", startTemperature}};
    const QJsonObject heat{{"StartTemp", startTemperature}, {"Temp", 900}, {"Gradient", 55.5}};
    const QJsonObject phase1{{"Heat", heat}};
    // The same heat object is stored both directly under "Process" and inside "Phase1".
    const QJsonObject process{
        {"PreDry", preDry}, {"Heat", heat}, {"Phase1", phase1}, {"PreDryEnabled", true}, {"PressureLevel1", "Level2"}};
    return QJsonObject{{"NightBurn", false}, {"Process", process}};
}

} // namespace testsupport
