// The stored running programs: four slots, one per oven position, each
// empty or holding a program pushed from the shadow copy or read back from
// its file, a document {user node: {"_MaterialCollection": [{"Code": ...,
// "List": {"Program": [{kind: ...}]}}]}} with a program object over it.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "platform/SystemPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

const QString kSource = QStringLiteral("Interfaces/DataInterface/DataStoreParser");
const int kStoreCode = 26;
const QString kRetrieve = QStringLiteral("retrieveProgramStoreAt");
const QString kPush = QStringLiteral("pushSelectedProgramCopyAt");
const QString kGet = QStringLiteral("getProgramStoreAt");
const QString kFatalError = QStringLiteral("FATAL ERROR!");

// Valid positions are 0 to mciProgramStoreSize - 1. Negative values fail.
bool inRange(int iStorePos)
{
    return iStorePos >= 0 && iStorePos < DataStoreParser::mciProgramStoreSize;
}

} // namespace

// Formatting position 3 gives "/ovendata/log/storedProgram03.json" before SystemPaths maps it.
const char* const DataStoreParser::mcszProgramStoreLocationFolder = "/ovendata/log/";
const char* const DataStoreParser::mcszProgramStoreFileNameFmt = "%sstoredProgram%02u.json";

QString DataStoreParser::programStoreFilePath(int iStorePos)
{
    // The position is not checked here. Callers check it with inRange first, so the unsigned cast
    // never sees a negative value.
    return platform::SystemPaths::map(QString::asprintf(mcszProgramStoreFileNameFmt, mcszProgramStoreLocationFolder,
                                                        static_cast<unsigned>(iStorePos)));
}

void DataStoreParser::checkProgramStoreFolder()
{
    // QDir::mkdir creates only the last folder, so the parent must already exist. A failed mkdir
    // is reported without the fatal flag; a folder still missing afterwards is reported with it.
    const QString key = QString::fromLatin1(mcszProgramStoreLocationFolder);
    const QString folder = platform::SystemPaths::map(key);
    if (QDir(folder).exists())
        return;
    if (!QDir().mkdir(folder))
        report(false, __LINE__, key, QStringLiteral("failed to create a folder!"));
    if (!QDir(folder).exists())
        report(true, __LINE__, key, QStringLiteral("folder is missing!"));
}

void DataStoreParser::retrieveProgramStores()
{
    // Every slot is tried. A failure at one position does not stop the later ones.
    for (int position = 0; position < mciProgramStoreSize; ++position) {
        if (retrieveProgramStoreAt(position) && mbDebug)
            qDebug("retrieved temporary oven store @ %d", position);
    }
}

// A missing file is an idle oven. A malformed file leaves the slot as it
// was; a document without exactly one top-level key empties it.
bool DataStoreParser::retrieveProgramStoreAt(int iStorePos)
{
    // An out-of-range position is reported with the first argument set to true.
    if (!inRange(iStorePos)) {
        report(true, __LINE__, kRetrieve, kFatalError);
        return false;
    }
    try {
        QByteArray text;
        // An unreadable or absent file returns before anything is touched, so the slot keeps its
        // program.
        if (!readProgramStoreFile(iStorePos, text))
            return false;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError) {
            report(false, __LINE__, kRetrieve, error.errorString());
            return false;
        }
        // Both indices are shared by all slot programs through pointers given in bindStoreProgram.
        // Retrieving any slot therefore resets the material and program selection for every slot.
        miStoreMaterialIndex = 0;
        miStoreProgramIndex = 0;
        // The old program holds pointers into this slot's tree and node, so it is deleted before
        // they are overwritten.
        releaseStoreProgram(iStorePos);
        const QJsonObject top = document.object();
        if (top.size() != 1) {
            report(false, __LINE__, kRetrieve, error.errorString());
            return false;
        }
        // Tree and node are set before binding because the new program reads them through
        // pointers. The single top-level key is the user node.
        mStoreTrees[iStorePos] = top;
        mStoreNodes[iStorePos] = top.begin().key();
        bindStoreProgram(iStorePos);
        return true;
    } catch (...) {
        report(true, __LINE__, kRetrieve, QStringLiteral("exception catched"));
        return false;
    }
}

// The slot takes the shadow copy's kind object as its document holds it,
// under the copy's user node and the selected material's code.
bool DataStoreParser::pushSelectedProgramCopyAt(int iStorePos)
{
    // The shadow copy must exist and have a result. Otherwise nothing is changed.
    if (!mpShadowProgram || !inRange(iStorePos) || !mpShadowProgram->getResult()) {
        report(true, __LINE__, kPush, kFatalError);
        return false;
    }
    try {
        QJsonObject kindObject;
        // If the kind object cannot be read, the slot is left as it was, because clearing comes
        // only after this check.
        if (!readKindObject(*mpShadowProgram, kindObject)) {
            report(true, __LINE__, kPush, kFatalError);
            return false;
        }
        mStoreTrees[iStorePos] = QJsonObject();
        releaseStoreProgram(iStorePos);
        miStoreMaterialIndex = 0;
        miStoreProgramIndex = 0;
        mStoreNodes[iStorePos] = mqsShadowNode;
        // The document is built inside-out: the kind object under the curve name, then the program
        // array, then the material with its code, then the material collection under the shadow
        // node.
        const QJsonObject programElement{{mpShadowProgram->getCurveName(), kindObject}};
        const QJsonObject list{{mqsWellKnownProgramNode, QJsonArray{programElement}}};
        // The material code comes from the material list's current selection, not from the shadow
        // copy.
        const QJsonObject material{{mqsSavedMaterialCode, mMaterialList.mqsSelectedKey},
                                   {mqsWellKnownProgramListNode, list}};
        const QJsonObject user{{mqsMaterialCollection, QJsonArray{material}}};
        mStoreTrees[iStorePos].insert(mqsShadowNode, user);
        bindStoreProgram(iStorePos);
        return true;
    } catch (...) {
        report(true, __LINE__, kPush, QStringLiteral("exception catched"));
        return false;
    }
}

// The out-of-range report names the slot reading, as the panel always did.
bool DataStoreParser::saveProgramStoreAt(int iStorePos)
{
    if (!inRange(iStorePos)) {
        report(true, __LINE__, kGet, kFatalError);
        return false;
    }
    // An empty slot writes nothing and leaves any existing file on disk.
    if (!mpStorePrograms[iStorePos])
        return false;
    QString text;
    jsonToText(text, mStoreTrees[iStorePos], false);
    const QByteArray bytes = text.toUtf8();
    // A zero return from the atomic save helper is taken as success.
    return SaveFileAtomicHelper(programStoreFilePath(iStorePos), bytes.constData(), bytes.size(), false) == 0;
}

QVariantMap DataStoreParser::getProgramStoreAt(int iStorePos)
{
    if (!inRange(iStorePos)) {
        report(true, __LINE__, kGet, kFatalError);
        return QVariantMap();
    }
    const AutoGenIf_Program* program = mpStorePrograms[iStorePos];
    if (!program)
        return QVariantMap();
    QJsonArray programs;
    // The program array is read from the material at the shared material index. A shared program
    // index past its end gives an empty map.
    program->readArray(programs, kKeyMaterialCollectionListProgram, miStoreMaterialIndex);
    if (miStoreProgramIndex >= programs.size())
        return QVariantMap();
    return programs.at(miStoreProgramIndex).toObject().toVariantMap();
}

// The list's lookup reports a node that no listed user has.
QString DataStoreParser::getStoreCurveUserCode(int iStorePos)
{
    // An empty or out-of-range slot gives an empty string.
    if (!storeProgram(iStorePos))
        return QStringLiteral("");
    // The user is found by the slot's node, the single top-level key of its document.
    const PresentationProperties* user = mUserList.findNode(mStoreNodes[iStorePos]);
    return user ? user->getCode() : QStringLiteral("");
}

QString DataStoreParser::getStoreCurveMatCode(int iStorePos)
{
    if (!storeProgram(iStorePos) || mStoreTrees[iStorePos].size() != 1)
        return QStringLiteral("");
    // Only the first material in the collection is read. A missing collection or code falls
    // through the Qt defaults to the empty string.
    const QJsonArray materials =
        mStoreTrees[iStorePos].begin().value().toObject().value(mqsMaterialCollection).toArray();
    return materials.at(0).toObject().value(mqsSavedMaterialCode).toString(QStringLiteral(""));
}

// The text up to the first zero byte. Only a regular file is opened: a
// FIFO or a device would block the panel's start-up.
bool DataStoreParser::readProgramStoreFile(int iStorePos, QByteArray& text)
{
    const QString path = programStoreFilePath(iStorePos);
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    if (!info.isFile()) {
        report(false, __LINE__, kRetrieve, QStringLiteral("not a regular file"));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        report(false, __LINE__, kRetrieve, file.errorString());
        return false;
    }
    text = file.readAll();
    file.close();
    // For example, "{...}\0rest" becomes "{...}", so trailing bytes after a zero never reach the
    // JSON parser.
    const int zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    return true;
}

// The slot's program over its document, under its node, boxed in.
void DataStoreParser::bindStoreProgram(int iStorePos)
{
    // The program holds pointers to this slot's tree and node and to the shared indices, so it
    // sees later changes to them. The slot owns the heap object, and callers release the old one
    // before binding.
    mpStorePrograms[iStorePos] =
        new AutoGenIf_Program(&mStoreTrees[iStorePos], this, mpEventLog, &mStoreNodes[iStorePos],
                              &miStoreMaterialIndex, &miStoreProgramIndex, this, true, 1);
    mpStorePrograms[iStorePos]->boxIntoClassMemberFromDataObject();
}

void DataStoreParser::releaseStoreProgram(int iStorePos)
{
    // Resetting to null is what makes the accessors below treat the slot as empty.
    delete mpStorePrograms[iStorePos];
    mpStorePrograms[iStorePos] = nullptr;
}

AutoGenIf_Program* DataStoreParser::storeProgram(int iStorePos)
{
    // Out-of-range positions give null, so every getter below treats them like an empty slot.
    return inRange(iStorePos) ? mpStorePrograms[iStorePos] : nullptr;
}

bool DataStoreParser::storeIsOfKind(int iStorePos, int kind)
{
    const AutoGenIf_Program* program = storeProgram(iStorePos);
    // An empty slot is of no kind, so every isStore…CurveAt answers false for it.
    return program && program->getCurveKind() == kind;
}

QString DataStoreParser::getStoreCurveNameAt(int iStorePos)
{
    const AutoGenIf_Program* program = storeProgram(iStorePos);
    return program ? program->getCurveName() : QStringLiteral("");
}

bool DataStoreParser::isStoreSinterCurveAt(int iStorePos)
{
    return storeIsOfKind(iStorePos, ENUM_LIST_PROGRAM_Sinter);
}

bool DataStoreParser::isStoreSingleCurveAt(int iStorePos)
{
    return storeIsOfKind(iStorePos, ENUM_LIST_PROGRAM_Single);
}

bool DataStoreParser::isStoreDoubleCurveAt(int iStorePos)
{
    return storeIsOfKind(iStorePos, ENUM_LIST_PROGRAM_Double);
}

bool DataStoreParser::isStoreDryCurveAt(int iStorePos)
{
    return storeIsOfKind(iStorePos, ENUM_LIST_PROGRAM_Dry);
}

bool DataStoreParser::isStorePressCurveAt(int iStorePos)
{
    return storeIsOfKind(iStorePos, ENUM_LIST_PROGRAM_Press);
}

AutoGenIf_Sinter* DataStoreParser::getStoreSinterCurveAt(int iStorePos)
{
    // The kind test comes first, so a curve accessor is only called on a program of the matching
    // kind; otherwise null is returned.
    return isStoreSinterCurveAt(iStorePos) ? storeProgram(iStorePos)->curveSinter() : nullptr;
}

AutoGenIf_Single* DataStoreParser::getStoreSingleCurveAt(int iStorePos)
{
    return isStoreSingleCurveAt(iStorePos) ? storeProgram(iStorePos)->curveSingle() : nullptr;
}

AutoGenIf_Double* DataStoreParser::getStoreDoubleCurveAt(int iStorePos)
{
    return isStoreDoubleCurveAt(iStorePos) ? storeProgram(iStorePos)->curveDouble() : nullptr;
}

AutoGenIf_Dry* DataStoreParser::getStoreDryCurveAt(int iStorePos)
{
    return isStoreDryCurveAt(iStorePos) ? storeProgram(iStorePos)->curveDry() : nullptr;
}

AutoGenIf_Press* DataStoreParser::getStorePressCurveAt(int iStorePos)
{
    return isStorePressCurveAt(iStorePos) ? storeProgram(iStorePos)->curvePress() : nullptr;
}

int DataStoreParser::getProgramStoreSize()
{
    return mciProgramStoreSize;
}
