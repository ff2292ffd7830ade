/*
 * Sets up the factory-user update tests. It keeps a store root seeded with the sample system and a
 * package maker. The maker edits a throwaway store, saves and exports "OZRI" as Ozri.2kxu, then
 * puts the sample's user folder back, so only the package carries the edits. startUp loads a fresh
 * DataStoreAccess and builds an UpdateHelper on its parser and admin. Because of that, every place
 * that drops or replaces access resets helper first. The key helpers find a material or program by
 * its code in the factory user's JSON tree and return a key path for treeValue and setTreeValue.
 */
#include "tests/Interfaces/UpdateInterface/FactoryUserBench.h"

#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "tests/Interfaces/DataInterface/TreeEdit.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlListProperty>

#include <ostream>

namespace updatetest {

bool operator==(const ChangeItem& a, const ChangeItem& b)
{
    // All four fields must match; EXPECT_EQ on lists of items uses this.
    return a.type == b.type && a.material == b.material && a.program == b.program && a.modified == b.modified;
}

std::ostream& operator<<(std::ostream& os, const ChangeItem& item)
{
    // Lets gtest print items readably when a comparison fails.
    return os << "{" << item.type << ", " << item.material.toStdString() << ", " << item.program.toStdString() << ", "
              << item.modified << "}";
}

namespace {

QJsonObject dataRoot(DataStoreParser& store)
{
    return QJsonObject::fromVariantMap(store.getRootData());
}

int indexOfCode(const QJsonArray& array, const QStringList& codeKeys, const QString& code)
{
    for (int i = 0; i < array.size(); ++i) {
        // Returns the first match, or -1 when no element has the code. materialKeys puts that -1
        // into the path unchanged.
        if (datastoretest::treeValue(array.at(i), codeKeys).toString() == code)
            return i;
    }
    return -1;
}

void restoreSampleFactoryUser(const QString& folder)
{
    // The folder is emptied first because QFile::copy never overwrites an existing file. Only
    // top-level files of the sample are copied back.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString source = QStringLiteral(KILN_SAMPLE_DATA_DIR "/system/user/Ozri");
    for (const QString& file : QDir(source).entryList(QDir::Files))
        QFile::copy(source + QLatin1Char('/') + file, folder + QLatin1Char('/') + file);
}

} // namespace

FactoryUserBench::FactoryUserBench()
{
    root.copySampleSystem();
}

FactoryUserBench::~FactoryUserBench()
{
    // helper was built on access's parser and admin, so it must go first.
    helper.reset();
    access.reset();
}

bool FactoryUserBench::makePackage(const std::function<void(DataStoreParser&)>& edit,
                                   const std::function<void(const QString&)>& editFiles)
{
    // Drops the current store before a throwaway one loads the same root.
    helper.reset();
    access.reset();
    const QString packages = root.path(QStringLiteral("packages"));
    QDir().mkpath(packages);
    {
        // The block ends maker's life before the sample folder is restored below.
        DataStoreAccess maker(&engine);
        if (!root.init(maker))
            return false;
        edit(*maker.getDataStoreParser());
        // The export packs the files of the user's folder.
        if (!maker.getDataStoreParser()->saveUserMaterials(QStringLiteral("OZRI")))
            return false;
        // Runs after the materials are saved, so the file edits are what the export packs and are
        // not overwritten by the save.
        if (editFiles)
            editFiles(usersPath(QStringLiteral("Ozri")));
        if (!maker.getDataStoreParser()->exportUser(packages, QStringLiteral("OZRI"), QStringLiteral("Ozri")))
            return false;
    }
    // The installed user goes back to the sample, leaving the package as the only edited copy.
    restoreSampleFactoryUser(usersPath(QStringLiteral("Ozri")));
    // Removed first since QFile::copy fails when the target exists.
    QFile::remove(usersPath(QStringLiteral("Ozri.2kxu")));
    return QFile::copy(packages + QStringLiteral("/Ozri.2kxu"), usersPath(QStringLiteral("Ozri.2kxu")));
}

bool FactoryUserBench::startUp()
{
    // The old helper still points at the old access, so it is dropped before access is replaced.
    helper.reset();
    access = std::make_unique<DataStoreAccess>(&engine);
    if (!root.init(*access))
        return false;
    helper = std::make_unique<UpdateHelper>(&engine, &store(), access->getDesktopAdmin());
    return true;
}

QList<ChangeItem> FactoryUserBench::changes()
{
    QQmlListProperty<CustomerUpdateInfo> list = helper->customUpdateChanges();
    QList<ChangeItem> items;
    // QQmlListProperty's count and at take the property itself as their first argument.
    for (int i = 0; i < list.count(&list); ++i) {
        CustomerUpdateInfo* item = list.at(&list, i);
        items.append({item->getUpdateType(), item->getMaterialCode(), item->getProgramCode(), item->getModified()});
    }
    return items;
}

QStringList FactoryUserBench::materialsOf(const QString& userCode)
{
    const QString selected = store().getSelectedUser();
    // Selects the user only to read its materials, then restores the earlier selection. Sorting
    // gives a fixed order to compare against.
    store().setSelectedUser(userCode);
    QStringList materials = store().getMaterialNames();
    store().setSelectedUser(selected);
    materials.sort();
    return materials;
}

QJsonValue FactoryUserBench::factoryValue(const QStringList& keys)
{
    return datastoretest::treeValue(dataRoot(store()), keys);
}

QString FactoryUserBench::usersPath(const QString& relative) const
{
    return root.path(datastoretest::StoreRoot::mcqsUsers + QLatin1Char('/') + relative);
}

QString FactoryUserBench::stagingRoot() const
{
    return root.path(QStringLiteral("data/tmp"));
}

QStringList materialKeys(DataStoreParser& store, const QString& material, const QStringList& below)
{
    const QJsonArray materials = dataRoot(store).value("Ozri").toObject().value("_MaterialCollection").toArray();
    const int index = indexOfCode(materials, {"Description", "Identification", "Code"}, material);
    // If Ceramic were at index 0, below {"List", "Program"} would give {"Ozri",
    // "_MaterialCollection", "0", "List", "Program"}.
    return QStringList{"Ozri", "_MaterialCollection", QString::number(index)} + below;
}

QStringList programKeys(DataStoreParser& store, const QString& material, const QString& program,
                        const QStringList& below)
{
    const QStringList list = materialKeys(store, material, {"List", "Program"});
    const QJsonArray programs = datastoretest::treeValue(dataRoot(store), list).toArray();
    for (int i = 0; i < programs.size(); ++i) {
        const QJsonObject element = programs.at(i).toObject();
        // Each program element is an object with a single key naming its kind. The match looks at
        // kind/Identification/Code.
        for (const QString& kind : element.keys()) {
            if (datastoretest::treeValue(element.value(kind), {"Identification", "Code"}).toString() == program)
                return list + QStringList{QString::number(i), kind} + below;
        }
    }
    // An empty list means the program was not found, so callers assert that it is non-empty.
    return {};
}

} // namespace updatetest
