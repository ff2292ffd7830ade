// Saving users, materials and templates into their XML files: the save
// operations that QML calls after its edits and the file writers that the
// create, copy, rename, import and export operations reuse. A save writes
// the whole file it addresses; a material or template marked removed loses
// its file instead.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "Interfaces/DataInterface/UpperAdminInterface.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "SystemAccess/FSLib/PlainName.h"

#include <QFileInfo>
#include <QtDebug>

namespace {

// One of the two arrays of a user whose elements have files of their own.
struct Collection
{
    const QString& key;      // the array's member in the user object
    const QString& rootName; // the XML root element of its files
    const char* savingLine;  // the verbose line of a written file
};

} // namespace

// --- File writers ------------------------------------------------------------

int DataStoreParser::SaveTextAtomicHelper(const QString& qsFileName, const QString& qsText, bool bCompress)
{
    const QByteArray bytes = qsText.toUtf8();
    return SaveFileAtomicHelper(qsFileName, bytes.constData(), 0, bCompress);
}

bool DataStoreParser::saveMaterialEntry(const QString& qsRootFolder, const QString& qsUserNode,
                                        const QJsonArray& materials, int index)
{
    return saveCollectionEntry(qsRootFolder, qsUserNode, materials, index, true);
}

bool DataStoreParser::saveTemplateEntry(const QString& qsRootFolder, const QString& qsUserNode,
                                        const QJsonArray& templates, int index)
{
    return saveCollectionEntry(qsRootFolder, qsUserNode, templates, index, false);
}

bool DataStoreParser::saveMaterialObject(const QString& qsRootFolder, const QString& qsUserNode,
                                         const QJsonObject& material)
{
    return saveMaterialEntry(qsRootFolder, qsUserNode, QJsonArray{material}, 0);
}

bool DataStoreParser::saveTemplateObject(const QString& qsRootFolder, const QString& qsUserNode,
                                         const QJsonObject& object)
{
    return saveTemplateEntry(qsRootFolder, qsUserNode, QJsonArray{object}, 0);
}

// The file lies in root/node; a name that is no plain path component is
// refused before anything is touched. A text that could not be serialised
// whole is never written: it would replace a good file.
bool DataStoreParser::saveCollectionEntry(const QString& qsRootFolder, const QString& qsUserNode,
                                          const QJsonArray& entries, int index, bool material)
{
    const Collection collection = material
                                      ? Collection{mqsMaterialCollection, mqsWellKnownMaterialNode, "\tsaving @ %s"}
                                      : Collection{mqsTemplateCollection, mqsWellKnownMaterialTemplateNode, "\t@ %s"};
    if (index < 0 || index >= entries.size() || !entries.at(index).isObject())
        return false;
    const QJsonObject element = entries.at(index).toObject();
    const QString fileName = element.value(mqsContextFile).toString();
    if (!plainNames({qsUserNode, fileName}))
        return false;
    const QString path = userFolderPath(qsRootFolder, qsUserNode) + QLatin1Char('/') + fileName;
    if (element.value(mqsContextFileRemoved).toBool())
        return removeEntryFile(path);
    QString text;
    const QJsonObject holder{{collection.key, entries}};
    if (!iterateSerialiseEntry(text, holder, collection.rootName, collection.key, index) || text.isEmpty())
        return false;
    if (mbDebug)
        qDebug(collection.savingLine, qUtf8Printable(path));
    return SaveTextAtomicHelper(path, text, false) == 0;
}

// A removed element's file that stays would bring the element back at the
// next start: that is a failure.
bool DataStoreParser::removeEntryFile(const QString& path)
{
    QFileInfo file(path);
    if (!file.exists() && !file.isSymLink())
        return true;
    if (mbDebug)
        qDebug("\tremoving @ %s", qUtf8Printable(path));
    QFile::remove(path);
    file.refresh();
    if (!file.exists() && !file.isSymLink())
        return true;
    report(false, __LINE__, path, QStringLiteral("failed to remove file"));
    return false;
}

QString DataStoreParser::userFolderPath(const QString& qsRootFolder, const QString& qsUserNode) const
{
    return (qsRootFolder.isEmpty() ? mqsUserFolder : qsRootFolder) + QLatin1Char('/') + qsUserNode;
}

// Names that become path components must be plain; the first that is not
// is reported and refuses the operation.
bool DataStoreParser::plainNames(const QStringList& names)
{
    for (const QString& name : names) {
        if (!isPlainName(name)) {
            report(true, __LINE__, name, QStringLiteral("invalid file or folder name"));
            return false;
        }
    }
    return true;
}

bool DataStoreParser::saveUserInFolder(const QString& qsRootFolder, const QString& qsUserCode)
{
    return exportUserInternal(qsRootFolder, qsUserCode, mRootData, mUserList, false, false, QString());
}

// Every element of one of the user's arrays, stopping at the first failure;
// no array or an empty one gives true.
bool DataStoreParser::saveCollection(const QString& qsRootFolder, const QString& qsUserNode,
                                     const QJsonObject& user, bool material)
{
    const QJsonArray entries = user.value(material ? mqsMaterialCollection : mqsTemplateCollection).toArray();
    for (int index = 0; index < entries.size(); ++index) {
        if (!saveCollectionEntry(qsRootFolder, qsUserNode, entries, index, material))
            return false;
    }
    return true;
}

// --- User saves ----------------------------------------------------------------

bool DataStoreParser::saveUser(QString qsUserCode)
{
    return exportUserInternal(QString(), qsUserCode, mRootData, mUserList, true, false, QString());
}

bool DataStoreParser::saveSelectedUser()
{
    if (mUserList.mqsSelectedKey.isEmpty() || !mUserList.find(mUserList.mqsSelectedKey, true)) {
        report(false, __LINE__, QStringLiteral("?"), QStringLiteral("no user selected"));
        return false;
    }
    return saveUser(mUserList.mqsSelectedKey);
}

bool DataStoreParser::saveUserList()
{
    bool all = true;
    const QStringList codes = mUserList.mqslOrder;
    for (const QString& code : codes)
        all = saveUser(code) && all;
    return all;
}

bool DataStoreParser::saveUserInternal(QString qsUserCode)
{
    return exportUserInternal(mqsUserFolder, qsUserCode, mRootData, mUserList, false, false, QString());
}

// --- Material and template saves -------------------------------------------------

// The root of a material save: the selected desktop's folder for an entry
// from a desktop while a desktop administration is registered, else the
// user root (empty).
QString DataStoreParser::materialSaveRoot(const PresentationProperties* entry, const QString& key)
{
    QString root;
    if (!mpUpperAdmin || !entry || !entry->getFromDesktop())
        return root;
    if (!mpUpperAdmin->getSelectedDesktopPath(root)) {
        report(true, __LINE__, key, QStringLiteral("something went wrong!?"));
        root.clear();
    }
    return root;
}

// The selected user's array element that a list entry of "ml" or "mtl"
// names; false when the user, its array or the element is missing or holds
// another code.
bool DataStoreParser::selectedUserEntry(const QString& code, bool material, QJsonArray& entries, int& index)
{
    OZRISortedList& list = material ? mMaterialList : mTemplateList;
    const QString node = mUserList.mqsSelectedNode;
    if (mUserList.mqsSelectedKey.isEmpty() || !mUserList.find(mUserList.mqsSelectedKey, true) ||
        !mRootData.contains(node) || code.isEmpty())
        return false;
    const PresentationProperties* entry = list.find(code, true);
    if (!entry)
        return false;
    entries = mRootData.value(node).toObject().value(material ? mqsMaterialCollection : mqsTemplateCollection)
                  .toArray();
    index = entry->getLevelAIndex();
    return index >= 0 && index < entries.size() && entry->getCode() == code;
}

bool DataStoreParser::saveMaterial(QString qsMaterialCode)
{
    QJsonArray entries;
    int index = -1;
    if (selectedUserEntry(qsMaterialCode, true, entries, index) &&
        saveMaterialEntry(materialSaveRoot(getSelectedUserProperties(), qsMaterialCode), mUserList.mqsSelectedNode,
                          entries, index))
        return true;
    report(false, __LINE__, qsMaterialCode, QStringLiteral("no user selected or invalid material code"));
    return false;
}

bool DataStoreParser::saveTemplate(QString qsMaterialCode)
{
    QJsonArray entries;
    int index = -1;
    if (selectedUserEntry(qsMaterialCode, false, entries, index) &&
        saveTemplateEntry(QString(), mUserList.mqsSelectedNode, entries, index))
        return true;
    report(false, __LINE__, qsMaterialCode, QStringLiteral("no user selected or invalid material template code"));
    return false;
}

// The listed user's object in the data root; false when either is missing.
bool DataStoreParser::listedUser(const QString& qsUserCode, PresentationProperties*& entry, QJsonObject& user)
{
    entry = qsUserCode.isEmpty() ? nullptr : mUserList.find(qsUserCode, true);
    if (!entry || !mRootData.contains(entry->getNode()))
        return false;
    user = mRootData.value(entry->getNode()).toObject();
    return true;
}

// The elements of the user's array with the code, in index order, until
// one is written. Materials: false when none was; templates: true also when
// none matched, but false when a matching template could not be written.
bool DataStoreParser::saveByCode(const QString& qsUserCode, const QString& qsCode, bool material)
{
    PresentationProperties* entry = nullptr;
    QJsonObject user;
    if (qsCode.isEmpty() || !listedUser(qsUserCode, entry, user)) {
        report(false, __LINE__, qsUserCode,
               material ? QStringLiteral("invalid user or material code") : QStringLiteral("invalid user code"));
        return false;
    }
    const QString node = entry->getNode();
    const QJsonArray entries = user.value(material ? mqsMaterialCollection : mqsTemplateCollection).toArray();
    const QString root = material ? materialSaveRoot(entry, qsCode) : QString();
    bool matched = false;
    for (int index = 0; index < entries.size(); ++index) {
        if (elementCode(entries.at(index).toObject(), material) != qsCode)
            continue;
        matched = true;
        if (saveCollectionEntry(root, node, entries, index, material))
            return true;
    }
    if (!material && !matched)
        return true;
    report(false, __LINE__, qsUserCode,
           material ? QStringLiteral("invalid user or material code") : QStringLiteral("invalid user code"));
    return false;
}

// "Description/Identification/Code" of a material, "Identification/Code"
// of a template.
QString DataStoreParser::elementCode(const QJsonObject& element, bool material) const
{
    const QJsonObject holder = material ? element.value(QStringLiteral("Description")).toObject() : element;
    return holder.value(QStringLiteral("Identification")).toObject().value(QStringLiteral("Code")).toString();
}

bool DataStoreParser::saveMaterial(QString qsUserCode, QString qsMaterialCode)
{
    return saveByCode(qsUserCode, qsMaterialCode, true);
}

bool DataStoreParser::saveTemplate(QString qsUserCode, QString qsTemplateCode)
{
    return saveByCode(qsUserCode, qsTemplateCode, false);
}

bool DataStoreParser::saveProgram(QString qsUserCode, QString qsMaterialCode, QString qsProgramCode)
{
    Q_UNUSED(qsProgramCode)
    return saveMaterial(qsUserCode, qsMaterialCode);
}

bool DataStoreParser::saveUserMaterials(QString qsUserCode)
{
    return saveUserArray(qsUserCode, true);
}

bool DataStoreParser::saveUserTemplates(QString qsUserCode)
{
    return saveUserArray(qsUserCode, false);
}

bool DataStoreParser::saveUserArray(const QString& qsUserCode, bool material)
{
    PresentationProperties* entry = nullptr;
    QJsonObject user;
    if (listedUser(qsUserCode, entry, user)) {
        const QString root = material ? materialSaveRoot(entry, qsUserCode) : QString();
        if (saveCollection(root, entry->getNode(), user, material))
            return true;
    }
    report(false, __LINE__, qsUserCode, QStringLiteral("invalid user code"));
    return false;
}

// --- Saves of the selected items -------------------------------------------------

// The selected material's element, written into its user's folder.
bool DataStoreParser::saveSelectedMaterialFile(const QString& key)
{
    PresentationProperties* entry = mMaterialList.find(mMaterialList.mqsSelectedKey, true);
    const QString node = entry->getNode();
    const QJsonArray entries = mRootData.value(node).toObject().value(mqsMaterialCollection).toArray();
    const int index = entry->getLevelAIndex();
    if (index < 0 || index >= entries.size())
        return false;
    return saveMaterialObject(materialSaveRoot(entry, key), node, entries.at(index).toObject());
}

bool DataStoreParser::saveSelectedMaterial()
{
    if (mMaterialList.mqsSelectedKey.isEmpty() || !mMaterialList.find(mMaterialList.mqsSelectedKey, true)) {
        report(false, __LINE__, QStringLiteral("?"), QStringLiteral("no material selected"));
        return false;
    }
    return saveSelectedMaterialFile(mMaterialList.mqsSelectedKey);
}

bool DataStoreParser::saveSelectedProgram()
{
    if (mProgramList.mqsSelectedKey.isEmpty() || !mProgramList.find(mProgramList.mqsSelectedKey, true) ||
        mMaterialList.mqsSelectedKey.isEmpty() || !mMaterialList.find(mMaterialList.mqsSelectedKey, true)) {
        report(false, __LINE__, QStringLiteral("?"), QStringLiteral("no program/material selected"));
        return false;
    }
    return saveSelectedMaterialFile(mProgramList.mqsSelectedKey);
}

bool DataStoreParser::saveSelectedTemplate()
{
    PresentationProperties* entry = mTemplateList.mqsSelectedKey.isEmpty()
                                        ? nullptr
                                        : mTemplateList.find(mTemplateList.mqsSelectedKey, true);
    if (!entry) {
        report(false, __LINE__, QStringLiteral("?"), QStringLiteral("no material template selected"));
        return false;
    }
    const QString node = entry->getNode();
    const QJsonArray entries = mRootData.value(node).toObject().value(mqsTemplateCollection).toArray();
    const int index = entry->getLevelAIndex();
    if (index < 0 || index >= entries.size())
        return false;
    return saveTemplateObject(QString(), node, entries.at(index).toObject());
}
