// Saving users, materials and templates over the sample data: the round
// trip of every kind of object, the files each save writes or deletes, the
// reports of refused saves, the desktop folder of a desktop user's
// materials, and the saves that must keep a good file: a text that could
// not be serialised, a removed file that cannot be deleted, names that are
// no plain path components.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/EventLogEntry.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "Interfaces/DataInterface/UpperAdminInterface.h"
#include "tests/Interfaces/DataInterface/SampleStore.h"
#include "tests/Interfaces/DataInterface/TreeEdit.h"
#include "tests/SystemAccess/FSLib/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>

#include <functional>

namespace {

using datastoretest::comparableTree;
using datastoretest::loadedUsers;
using datastoretest::missingKeyEntry;
using datastoretest::SampleStore;
using datastoretest::setTreeValue;
using datastoretest::storeEntry;
using datastoretest::StoreRoot;
using datastoretest::treeValue;
using testsupport::ExpectedEntry;

// Reads the whole file; a file that cannot be opened gives an empty array instead of an error, so
// a later byte comparison simply differs.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below folder, relative to it, hidden ones included.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    // Lists files only, including hidden and system ones, and recurses into subfolders; folders
    // themselves are never listed, so an empty folder adds nothing.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    // Sorting makes the result independent of the iterator's order.
    files.sort();
    return files;
}

// The desktop administration as the store sees it: the selected desktop's
// folder, or none.
class FakeUpperAdmin : public UpperAdminInterface
{
public:
    // Both notifications are ignored; the tests only need the desktop path.
    void notifyDataChanged(AutoGenCommonBase*, bool) override {}
    void validateDataObject(AutoGenCommonBase*) override {}
    // An empty desktop means no selected desktop: false is returned and out is left untouched.
    // Otherwise out gets the folder and true is returned.
    bool getSelectedDesktopPath(QString& out) override
    {
        if (desktop.isEmpty())
            return false;
        out = desktop;
        return true;
    }
    // Set and cleared by the desktop test to switch between a selected desktop and none.
    QString desktop;
};

class DataStoreParserSaveTest : public ::testing::Test
{
protected:
    // Each test starts from freshly loaded sample data; a failed load stops the test before its
    // body runs.
    void SetUp() override { ASSERT_TRUE(sample.load()); }

    DataStoreParser& store() { return sample.store(); }
    // The relative path is taken below the sample's user root; an empty relative path gives the
    // root itself, as used by the round trip and the reduced store.
    QString userFile(const QString& relative) const { return sample.userPath(relative); }

    // The index of the element with the code in a user's array.
    int indexOf(const QString& node, const QString& collection, const QString& code)
    {
        // The array is read through the user's node name ("Labor", "Ozri"), not the user code.
        const QJsonArray entries = sample.user(node).value(collection).toArray();
        for (int index = 0; index < entries.size(); ++index) {
            const QJsonObject element = entries.at(index).toObject();
            const QJsonObject holder =
                collection == QLatin1String("_MaterialCollection") ? element.value("Description").toObject() : element;
            if (treeValue(holder, {"Identification", "Code"}).toString() == code)
                return index;
        }
        // -1 when no element has the code; callers assert a non-negative index before they use it.
        return -1;
    }

    FakeUpperAdmin upperAdmin;
    // The engine is declared before sample, which takes its address; members are built in
    // declaration order, so the engine exists first.
    QQmlEngine engine;
    SampleStore sample{&engine};
};

// Every user, with materials holding programs of all five kinds and a
// template with its program choice, comes back from the files that the
// saves write; a removed program is left out and a removed material's file
// is deleted.
TEST_F(DataStoreParserSaveTest, EverySavedObjectLoadsBackAsTheSameTree)
{
    // Positions in Labor's material array are needed because the expected tree below removes
    // elements by index.
    const int layering = indexOf("Labor", "_MaterialCollection", "Layering");
    const int zirconia = indexOf("Labor", "_MaterialCollection", "Zirconia");
    ASSERT_GE(layering, 0);
    ASSERT_GE(zirconia, 0);
    // Path to Ceramic's program array: node, collection, index, List, Program; mid(1) drops the
    // node so the path also works within sample.user("Ozri").
    const QStringList ceramicPrograms = {"Ozri", "_MaterialCollection",
                                         QString::number(indexOf("Ozri", "_MaterialCollection", "Ceramic")), "List",
                                         "Program"};
    // Ceramic must hold five programs, one for each kind named in the test's heading.
    ASSERT_EQ(treeValue(sample.user("Ozri"), ceramicPrograms.mid(1)).toArray().size(), 5);
    // Flag of Layering's first program; true marks that program removed, so the saves leave it out
    // of the written file.
    const QStringList washFlag = {"Labor", "_MaterialCollection", QString::number(layering), "List", "Program", "0",
                                  "Single", "ArrayEntryRemoved"};
    // The flag must already exist as a boolean, so the edit below changes an existing member of
    // the tree.
    ASSERT_TRUE(treeValue(QJsonObject::fromVariantMap(store().getRootData()), washFlag).isBool());
    setTreeValue(store(), washFlag, true);
    ASSERT_TRUE(store().setSelectedUser("Labor"));
    // Keeping only Layering in Labor's material list drops Zirconia; the save must then delete
    // Labor/Zirconia.xml.
    ASSERT_TRUE(store().setMaterialNames({"Layering"}));
    // The snapshot is taken after all edits; the expected tree is derived from it.
    const QJsonObject before = QJsonObject::fromVariantMap(store().getRootData());

    // A second, initially empty folder: saveUserInFolder writes there, and both roots must load to
    // the same tree.
    const QString copyRoot = sample.root.path("copy");
    ASSERT_TRUE(QDir().mkpath(copyRoot));
    for (const QString& code : store().getUserNames()) {
        // Both saves run for every user; the code is streamed so that a failure names the user.
        EXPECT_TRUE(store().saveUserInternal(code)) << code.toStdString();
        EXPECT_TRUE(store().saveUserInFolder(copyRoot, code)) << code.toStdString();
    }
    // No save may log anything.
    EXPECT_TRUE(sample.takeEntries().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(userFile("Labor/Zirconia.xml")));

    QJsonObject expected = before;
    QJsonObject labor = expected.value("Labor").toObject();
    QJsonArray materials = labor.value("_MaterialCollection").toArray();
    // Zirconia leaves the expected tree because its file was deleted.
    materials.removeAt(zirconia);
    // Removing Zirconia shifts the later elements down by one: if Zirconia were at 0 and Layering
    // at 1, Layering would now sit at 0.
    QJsonObject layeringObject = materials.at(zirconia < layering ? layering - 1 : layering).toObject();
    QJsonObject list = layeringObject.value("List").toObject();
    QJsonArray programs = list.value("Program").toArray();
    // The program flagged removed at the start is not written, so it is dropped from the expected
    // tree.
    programs.removeAt(0);
    list["Program"] = programs;
    layeringObject["List"] = list;
    materials[zirconia < layering ? layering - 1 : layering] = layeringObject;
    labor["_MaterialCollection"] = materials;
    expected["Labor"] = labor;

    // An empty relative path gives the user root itself, so the store's own folder and the copy
    // are both checked.
    for (const QString& root : {sample.userPath(QString()), copyRoot}) {
        SCOPED_TRACE(root.toStdString());
        // Starting from -1 makes the check fail if the loader never sets the error count.
        int errors = -1;
        const QJsonObject loaded = loadedUsers(sample.root.path(StoreRoot::mcqsSchemes), root, &errors);
        EXPECT_EQ(errors, 0);
        // Both sides pass through comparableTree and are compared as JSON text, so a failure
        // prints the two trees.
        EXPECT_EQ(QJsonDocument(comparableTree(loaded).toObject()).toJson().toStdString(),
                  QJsonDocument(comparableTree(expected).toObject()).toJson().toStdString());
    }
    // The copy holds exactly the files the saves wrote there: no Zirconia.xml, one material file
    // per kept material, and a User.xml per user.
    EXPECT_EQ(filesBelow(copyRoot), (QStringList{"Labor/Layering.xml", "Labor/User.xml", "Ozri/Ceramic.xml",
                                                 "Ozri/Metal.xml", "Ozri/User.xml", "Ozri/Veneer.xml"}));
}

// Which files each save writes: the others keep their bytes.
TEST_F(DataStoreParserSaveTest, EachSaveWritesItsOwnFiles)
{
    // A save to run and the files it must write, listed in the order of all.
    struct Case
    {
        const char* name;
        std::function<bool(DataStoreParser&)> save;
        QStringList written;
    };
    // Every file of the sample, sorted; the written list below is built in this order, so it can
    // be compared with each case's literal list.
    const QStringList all = {"Labor/Layering.xml", "Labor/User.xml", "Labor/Zirconia.xml", "Ozri/Ceramic.xml",
                             "Ozri/Metal.xml",     "Ozri/User.xml",  "Ozri/Veneer.xml"};
    // With the selection below, the one-argument and selected-object saves act on OZRI, whose
    // files live in the Ozri folder. The last two cases succeed without writing, since Labor has
    // no template.
    const std::vector<Case> cases = {
        {"saveUser", [](DataStoreParser& s) { return s.saveUser("Labor"); }, {"Labor/User.xml"}},
        {"saveSelectedUser", [](DataStoreParser& s) { return s.saveSelectedUser(); }, {"Ozri/User.xml"}},
        {"saveUserList", [](DataStoreParser& s) { return s.saveUserList(); }, {"Labor/User.xml", "Ozri/User.xml"}},
        {"saveUserInternal",
         [](DataStoreParser& s) { return s.saveUserInternal("OZRI"); },
         {"Ozri/Ceramic.xml", "Ozri/Metal.xml", "Ozri/User.xml", "Ozri/Veneer.xml"}},
        {"saveMaterial", [](DataStoreParser& s) { return s.saveMaterial("Metal"); }, {"Ozri/Metal.xml"}},
        {"saveMaterialOfUser", [](DataStoreParser& s) { return s.saveMaterial("Labor", "Zirconia"); },
         {"Labor/Zirconia.xml"}},
        {"saveProgram", [](DataStoreParser& s) { return s.saveProgram("Labor", "Layering", "anything"); },
         {"Labor/Layering.xml"}},
        {"saveUserMaterials", [](DataStoreParser& s) { return s.saveUserMaterials("OZRI"); },
         {"Ozri/Ceramic.xml", "Ozri/Metal.xml"}},
        {"saveSelectedMaterial", [](DataStoreParser& s) { return s.saveSelectedMaterial(); }, {"Ozri/Ceramic.xml"}},
        {"saveSelectedProgram", [](DataStoreParser& s) { return s.saveSelectedProgram(); }, {"Ozri/Ceramic.xml"}},
        {"saveTemplate", [](DataStoreParser& s) { return s.saveTemplate("Veneer"); }, {"Ozri/Veneer.xml"}},
        {"saveTemplateOfUser", [](DataStoreParser& s) { return s.saveTemplate("OZRI", "Veneer"); },
         {"Ozri/Veneer.xml"}},
        {"saveUserTemplates", [](DataStoreParser& s) { return s.saveUserTemplates("OZRI"); }, {"Ozri/Veneer.xml"}},
        {"saveSelectedTemplate", [](DataStoreParser& s) { return s.saveSelectedTemplate(); }, {"Ozri/Veneer.xml"}},
        {"templatesOfAUserWithout", [](DataStoreParser& s) { return s.saveUserTemplates("Labor"); }, {}},
        {"templateTheUserLacks", [](DataStoreParser& s) { return s.saveTemplate("Labor", "Veneer"); }, {}},
    };
    // The selection decides the targets of saveSelectedUser, saveMaterial("Metal"),
    // saveTemplate("Veneer") and the saveSelected cases.
    ASSERT_TRUE(store().setSelectedUser("OZRI"));
    ASSERT_TRUE(store().setSelectedMaterial("Ceramic"));
    ASSERT_TRUE(store().setSelectedProgram("Drying"));
    ASSERT_TRUE(store().setSelectedTemplate("Veneer"));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case starts with every file truncated to zero bytes, so any non-empty file
        // afterwards was written by that save alone.
        for (const QString& file : all)
            ASSERT_TRUE(QFile(userFile(file)).resize(0));
        EXPECT_TRUE(test.save(store()));
        QStringList written;
        for (const QString& file : all) {
            // A size above zero marks the files this save wrote; all others stayed empty.
            if (QFileInfo(userFile(file)).size() > 0)
                written.append(file);
        }
        EXPECT_EQ(written, test.written);
        // A successful save logs nothing.
        EXPECT_TRUE(sample.takeEntries().isEmpty());
    }
}

// A written file holds the tree's current values: an edit of a program
// reaches the material file, and the users' files carry the list's order.
TEST_F(DataStoreParserSaveTest, SavesWriteTheCurrentValuesAndTheListsOrder)
{
    ASSERT_TRUE(store().setSelectedUser("Labor"));
    ASSERT_TRUE(store().setSelectedMaterial("Zirconia"));
    ASSERT_TRUE(store().setSelectedProgram("Classic"));
    // The sinter curve of the selected program Classic; the assertion stops the test if none is
    // held.
    AutoGenIf_Sinter* curve = store().getCurrentSinterCurve();
    ASSERT_NE(curve, nullptr);
    // Boxing the changed member into the data object puts the new temperature into the tree before
    // the save.
    curve->setMaterialListProgramSinterProcessPhase1BurnTemp(1234);
    ASSERT_TRUE(curve->boxOutOfClassMemberToDataObject());
    EXPECT_TRUE(store().saveSelectedProgram());
    // The file's text must carry the edited value 1234 in an attribute ending in Temp; on failure
    // the file is printed.
    EXPECT_TRUE(fileBytes(userFile("Labor/Zirconia.xml")).contains("Temp=\"1234\"")) << fileBytes(userFile("Labor/Zirconia.xml")).constData();

    // The list is put in reverse order, OZRI first; saveUserList then writes both users' files.
    ASSERT_TRUE(store().setUserNames({"OZRI", "Labor"}));
    EXPECT_TRUE(store().saveUserList());
    const QJsonObject loaded = loadedUsers(sample.root.path(StoreRoot::mcqsSchemes), userFile(QString()));
    // The order each user has after the reordering; the loaded files must carry the same numbers.
    const int ozri = static_cast<int>(store().getUserProperties("OZRI")->getOrder());
    const int labor = static_cast<int>(store().getUserProperties("Labor")->getOrder());
    EXPECT_EQ(treeValue(loaded, {"Ozri", "User", "Presentation", "Order"}).toInt(), ozri);
    EXPECT_EQ(treeValue(loaded, {"Labor", "User", "Presentation", "Order"}).toInt(), labor);
    EXPECT_TRUE(sample.takeEntries().isEmpty());
}

// Of three materials, the removed middle one loses its file; once the file
// is gone, the save still succeeds.
TEST_F(DataStoreParserSaveTest, WholeArraySaveDeletesTheRemovedMaterialsFile)
{
    // A separate store gets a third Labor material before its load, so Labor has three materials
    // and a middle one.
    SampleStore three(&engine);
    ASSERT_TRUE(three.root.writeMaterial("Labor", "Third", "Third.xml"));
    ASSERT_TRUE(three.load());
    DataStoreParser& store = three.store();
    ASSERT_TRUE(store.setSelectedUser("Labor"));
    // Each code is placed at its array index; with the three materials this fills indices 0 to 2,
    // so byIndex.at(1) is the middle element.
    QStringList byIndex = {QString(), QString(), QString()};
    for (const QString& code : store.getMaterialNames())
        byIndex[store.getMaterialProperties(code)->getLevelAIndex()] = code;
    const QString middle = byIndex.at(1);
    ASSERT_FALSE(middle.isEmpty());
    // Dropping the middle code from the list marks its material removed.
    ASSERT_TRUE(store.setMaterialNames({byIndex.at(0), byIndex.at(2)}));
    // The kept files are truncated, so a non-empty size after the save shows they were rewritten.
    for (const QString& code : {byIndex.at(0), byIndex.at(2)})
        ASSERT_TRUE(QFile(three.userPath("Labor/" + code + ".xml")).resize(0));

    EXPECT_TRUE(store.saveUserMaterials("Labor"));
    EXPECT_FALSE(QFileInfo::exists(three.userPath("Labor/" + middle + ".xml")));
    EXPECT_GT(QFileInfo(three.userPath("Labor/" + byIndex.at(0) + ".xml")).size(), 0);
    EXPECT_GT(QFileInfo(three.userPath("Labor/" + byIndex.at(2) + ".xml")).size(), 0);
    // The middle file is already gone; the second save still succeeds and logs nothing.
    EXPECT_TRUE(store.saveUserMaterials("Labor"));
    EXPECT_TRUE(three.takeEntries().isEmpty());
}

// Without the user's folder no material or template can be written; the
// save of the whole user makes the folder first.
TEST_F(DataStoreParserSaveTest, MissingUserFolderFailsTheFileSavesButNotTheWholeUserSave)
{
    // Removes the Ozri folder with all its files.
    ASSERT_TRUE(QDir(userFile("Ozri")).removeRecursively());
    ASSERT_TRUE(store().setSelectedUser("OZRI"));
    // The three single-object saves fail, each with one report, in the order of the calls.
    EXPECT_FALSE(store().saveMaterial("OZRI", "Metal"));
    EXPECT_FALSE(store().saveUserTemplates("OZRI"));
    EXPECT_FALSE(store().saveTemplate("Veneer"));
    EXPECT_EQ(sample.takeEntries(), (QList<ExpectedEntry>{
                                        storeEntry('W', "OZRI", "invalid user or material code"),
                                        storeEntry('W', "OZRI", "invalid user code"),
                                        storeEntry('W', "Veneer", "no user selected or invalid material template code"),
                                    }));
    // The whole-user save creates the folder again and writes the user file, both materials and
    // the template.
    EXPECT_TRUE(store().saveUserInternal("OZRI"));
    EXPECT_EQ(filesBelow(userFile("Ozri")), (QStringList{"Ceramic.xml", "Metal.xml", "User.xml", "Veneer.xml"}));
}

// saveTemplate by user and code fails when a matching template could not be
// written; no matching template is no failure.
TEST_F(DataStoreParserSaveTest, TemplateSaveOfAUserFailsOnlyWhenAMatchingWriteFailed)
{
    // Without the folder the matching template Veneer cannot be written.
    ASSERT_TRUE(QDir(userFile("Ozri")).removeRecursively());
    EXPECT_FALSE(store().saveTemplate("OZRI", "Veneer"));
    EXPECT_EQ(sample.takeEntries(), QList<ExpectedEntry>{storeEntry('W', "OZRI", "invalid user code")});
    // "Nothing" matches no template of OZRI, so nothing is written and the call counts as success
    // without a report.
    EXPECT_TRUE(store().saveTemplate("OZRI", "Nothing"));
    EXPECT_TRUE(sample.takeEntries().isEmpty());
}

// The refusals of the saves and their reports.
TEST_F(DataStoreParserSaveTest, RefusedSavesReportWhy)
{
    // A save that must fail and the reports it must log, in order.
    struct Case
    {
        const char* name;
        std::function<bool(DataStoreParser&)> save;
        QList<ExpectedEntry> reports;
    };
    // No user is selected at this point, so the saves of the selected objects report with the key
    // "?", and the one-argument material and template saves find no user.
    const std::vector<Case> cases = {
        {"selectedUser", [](DataStoreParser& s) { return s.saveSelectedUser(); },
         {storeEntry('W', "?", "no user selected")}},
        {"selectedMaterial", [](DataStoreParser& s) { return s.saveSelectedMaterial(); },
         {storeEntry('W', "?", "no material selected")}},
        {"selectedProgram", [](DataStoreParser& s) { return s.saveSelectedProgram(); },
         {storeEntry('W', "?", "no program/material selected")}},
        {"selectedTemplate", [](DataStoreParser& s) { return s.saveSelectedTemplate(); },
         {storeEntry('W', "?", "no material template selected")}},
        {"materialWithoutUser", [](DataStoreParser& s) { return s.saveMaterial("Zirconia"); },
         {storeEntry('W', "Zirconia", "no user selected or invalid material code")}},
        {"templateWithoutUser", [](DataStoreParser& s) { return s.saveTemplate("Veneer"); },
         {storeEntry('W', "Veneer", "no user selected or invalid material template code")}},
        {"materialTheUserLacks", [](DataStoreParser& s) { return s.saveMaterial("Labor", "Metal"); },
         {storeEntry('W', "Labor", "invalid user or material code")}},
        {"materialOfNoUser", [](DataStoreParser& s) { return s.saveMaterial("", "Metal"); },
         {storeEntry('W', "", "invalid user or material code")}},
        {"programOfAMaterialTheUserLacks", [](DataStoreParser& s) { return s.saveProgram("Labor", "Metal", "x"); },
         {storeEntry('W', "Labor", "invalid user or material code")}},
        {"templateOfAnUnknownUser", [](DataStoreParser& s) { return s.saveTemplate("Nobody", "Veneer"); },
         {storeEntry('W', "Nobody", "invalid user code")}},
        {"emptyTemplateCode", [](DataStoreParser& s) { return s.saveTemplate("OZRI", ""); },
         {storeEntry('W', "OZRI", "invalid user code")}},
        {"materialsOfAnUnknownUser", [](DataStoreParser& s) { return s.saveUserMaterials("Nobody"); },
         {storeEntry('W', "Nobody", "invalid user code")}},
        {"templatesOfAnUnknownUser", [](DataStoreParser& s) { return s.saveUserTemplates("Nobody"); },
         {storeEntry('W', "Nobody", "invalid user code")}},
        {"unknownUser", [](DataStoreParser& s) { return s.saveUser("Nobody"); },
         {missingKeyEntry("Nobody"), storeEntry('W', "Nobody", "serialise failed")}},
        {"wholeUnknownUser", [](DataStoreParser& s) { return s.saveUserInternal("Nobody"); },
         {missingKeyEntry("Nobody"), storeEntry('W', "Nobody", "serialise failed")}},
    };
    // The bytes of Labor's user file are kept to show that no refused save touched it.
    const QByteArray before = fileBytes(userFile("Labor/User.xml"));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_FALSE(test.save(store()));
        EXPECT_EQ(sample.takeEntries(), test.reports);
    }
    // With Labor selected the one-argument saves still fail: Metal and Veneer belong to OZRI, so
    // the hints are the same as with no user.
    ASSERT_TRUE(store().setSelectedUser("Labor"));
    EXPECT_FALSE(store().saveMaterial("Metal"));
    EXPECT_FALSE(store().saveTemplate("Veneer"));
    EXPECT_EQ(sample.takeEntries(),
              (QList<ExpectedEntry>{storeEntry('W', "Metal", "no user selected or invalid material code"),
                                    storeEntry('W', "Veneer", "no user selected or invalid material template code")}));
    EXPECT_EQ(fileBytes(userFile("Labor/User.xml")), before);
}

// A document the serialiser cannot write whole is never written: the good
// file stays. A store whose schemas lack the material and template
// documents cannot serialise those; a user element that is no object cannot
// be serialised either.
TEST_F(DataStoreParserSaveTest, AFailedSerialisationKeepsTheOldFile)
{
    // A schema folder with every file of the full set except those whose names start with
    // "Material".
    const QString schemes = QStringLiteral("schemes-without-materials");
    const QDir full(sample.root.path(StoreRoot::mcqsSchemes));
    ASSERT_TRUE(QDir().mkpath(sample.root.path(schemes)));
    for (const QString& name : full.entryList(QDir::Files)) {
        if (!name.startsWith(QLatin1String("Material"))) {
            ASSERT_TRUE(QFile::copy(full.filePath(name), sample.root.path(schemes + QLatin1Char('/') + name)));
        }
    }
    // The store gets its own log so its entries can be read directly.
    EventLog log(false);
    DataStoreParser reduced(&log, nullptr);
    // The reduced store loads the reduced schemas and parses the same user folder.
    ASSERT_TRUE(reduced.loadModel(sample.root.path(schemes)));
    reduced.parseDataFolder(userFile(QString()), false);
    // It then takes the sample store's tree, so both hold the same data.
    reduced.setRootData(store().getRootData());
    const QStringList files = {"Labor/User.xml", "Ozri/Ceramic.xml", "Ozri/Metal.xml", "Ozri/Veneer.xml"};
    QList<QByteArray> before;
    for (const QString& file : files)
        before.append(fileBytes(userFile(file)));
    // Load messages are cleared, so only the save reports remain.
    log.clear();

    // The material and template saves fail with the reports listed at the end; saveUserInternal
    // fails with "serialise failed".
    EXPECT_FALSE(reduced.saveMaterial("OZRI", "Metal"));
    EXPECT_FALSE(reduced.saveUserMaterials("OZRI"));
    EXPECT_FALSE(reduced.saveTemplate("OZRI", "Veneer"));
    EXPECT_FALSE(reduced.saveUserTemplates("OZRI"));
    EXPECT_FALSE(reduced.saveUserInternal("OZRI"));
    // Labor's User member becomes the number 5, a user element that is no object, so its
    // serialisation fails too.
    setTreeValue(reduced, {"Labor", "User"}, 5);
    EXPECT_FALSE(reduced.saveUser("Labor"));
    for (int index = 0; index < files.size(); ++index) {
        EXPECT_EQ(fileBytes(userFile(files.at(index))), before.at(index)) << files.at(index).toStdString();
        // Besides keeping their bytes, the files must leave no ".tmp" sibling behind.
        EXPECT_FALSE(QFileInfo::exists(userFile(files.at(index)) + ".tmp"));
    }
    QList<ExpectedEntry> reports;
    for (const EventLogEntry* entry : log.entries()) {
        // Only entries with code 26 are compared; the list below gives their level, key and hint.
        if (entry->code() == 26)
            reports.append(storeEntry(entry->level(), entry->key(), entry->hint()));
    }
    EXPECT_EQ(reports, (QList<ExpectedEntry>{storeEntry('W', "OZRI", "invalid user or material code"),
                                             storeEntry('W', "OZRI", "invalid user code"),
                                             storeEntry('W', "OZRI", "invalid user code"),
                                             storeEntry('W', "OZRI", "invalid user code"),
                                             storeEntry('W', "OZRI", "serialise failed"),
                                             storeEntry('W', "Labor", "serialise failed")}));
}

// A removed material whose file cannot be deleted would come back at the
// next start: the save fails and says which file stays.
TEST_F(DataStoreParserSaveTest, ARemovedMaterialsFileThatStaysFailsTheSave)
{
    ASSERT_TRUE(store().setSelectedUser("Labor"));
    // Layering is left out of Labor's list, so saving it means deleting its file.
    ASSERT_TRUE(store().setMaterialNames({"Zirconia"}));
    // Entries from the list change are dropped so that only the save's reports are checked.
    sample.takeEntries();
    const QString layering = userFile("Labor/Layering.xml");
    // The lambda runs while Labor's folder is read-only, so the deletion fails. All checks are
    // folded into its return value, since only the exit code and errors come back.
    const platform::ProcessResult run =
        readonlyfolder::run(sample.root.dir, StoreRoot::mcqsUsers + "/Labor", [this, layering] {
            const bool saved = store().saveMaterial("Labor", "Layering");
            const QList<ExpectedEntry> expected = {storeEntry('W', layering, "failed to remove file"),
                                                   storeEntry('W', "Labor", "invalid user or material code")};
            // 0 only when the save failed, both reports arrived in order and the file still
            // exists.
            return !saved && sample.takeEntries() == expected && QFileInfo::exists(layering) ? 0 : 1;
        });
    // The read-only folder cannot be set up while root rights are kept; the test is skipped then.
    if (run.exitCode == readonlyfolder::kCannotDropRights)
        GTEST_SKIP() << "cannot give up the root rights";
    EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
    // Once the folder is writable again, the same save deletes the file and succeeds.
    EXPECT_TRUE(store().saveMaterial("Labor", "Layering"));
    EXPECT_FALSE(QFileInfo::exists(layering));
}

// Names that would become path components must be plain: a context file
// name that leaves the folder is refused and nothing is written anywhere.
TEST_F(DataStoreParserSaveTest, FileNamesThatAreNoPlainNamesAreRefused)
{
    const int metal = indexOf("Ozri", "_MaterialCollection", "Metal");
    // A parent escape, a subfolder, a leading dot, an empty name and a name of 300 characters.
    const QStringList names = {"../evil.xml", "a/b.xml", ".x.xml", "", QString(300, QLatin1Char('n'))};
    const QStringList before = filesBelow(sample.root.path(QString()));
    for (const QString& name : names) {
        // Only the first 20 characters go into the trace, so the long name stays readable.
        SCOPED_TRACE(name.left(20).toStdString());
        // Each name replaces the previous one as Metal's context file.
        setTreeValue(store(), {"Ozri", "_MaterialCollection", QString::number(metal), "@ContextFile"}, name);
        EXPECT_FALSE(store().saveMaterial("OZRI", "Metal"));
        // An error report naming the refused name comes first, then the warning for the material
        // save.
        EXPECT_EQ(sample.takeEntries(),
                  (QList<ExpectedEntry>{storeEntry('E', name, "invalid file or folder name"),
                                        storeEntry('W', "OZRI", "invalid user or material code")}));
        // The file list of the whole sample root stays as it was, so no file was created anywhere.
        EXPECT_EQ(filesBelow(sample.root.path(QString())), before);
    }
}

// A desktop user's materials go into the selected desktop's folder, its
// templates into the user root; without a selected desktop the materials
// go into the user root too, reported.
TEST_F(DataStoreParserSaveTest, DesktopUsersMaterialsGoToTheSelectedDesktopsFolder)
{
    // A desktop folder DeskA below "one" with user A, its material AMat and its template ATpl.
    const QString base = StoreRoot::mcqsDesktops + QStringLiteral("/one/DeskA");
    ASSERT_TRUE(sample.root.write(base + "/User.xml", "<User><Identification Code=\"A\"/></User>"));
    ASSERT_TRUE(sample.root.write(base + "/Material.xml",
                                  "<Material><Description><Identification Code=\"AMat\"/></Description></Material>"));
    ASSERT_TRUE(sample.root.write(base + "/Template.xml",
                                  "<MaterialTemplate><Identification Code=\"ATpl\"/></MaterialTemplate>"));
    // The desktop folder is parsed with true, so A is loaded as a desktop user.
    store().parseDataFolder(sample.root.path(StoreRoot::mcqsDesktops + "/one"), true);
    // A second desktop, "two", is the selected one; DeskA is created below it and below the user
    // root so that both targets exist.
    const QString selected = sample.root.path(StoreRoot::mcqsDesktops + "/two");
    ASSERT_TRUE(QDir().mkpath(selected + "/DeskA"));
    ASSERT_TRUE(QDir().mkpath(userFile("DeskA")));
    upperAdmin.desktop = selected;
    store().setUpperAdmin(&upperAdmin);
    ASSERT_TRUE(store().setSelectedUser("A"));
    ASSERT_TRUE(store().setSelectedMaterial("AMat"));
    // Reports of the parse and the selection are dropped.
    sample.takeEntries();

    const std::vector<std::pair<const char*, std::function<bool(DataStoreParser&)>>> saves = {
        {"saveMaterial", [](DataStoreParser& s) { return s.saveMaterial("AMat"); }},
        {"saveMaterialOfUser", [](DataStoreParser& s) { return s.saveMaterial("A", "AMat"); }},
        {"saveUserMaterials", [](DataStoreParser& s) { return s.saveUserMaterials("A"); }},
        {"saveSelectedMaterial", [](DataStoreParser& s) { return s.saveSelectedMaterial(); }},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.first);
        // The file is removed before each save, so its existence afterwards shows that this save
        // wrote it.
        QFile::remove(selected + "/DeskA/Material.xml");
        EXPECT_TRUE(save.second(store()));
        EXPECT_TRUE(QFileInfo::exists(selected + "/DeskA/Material.xml"));
        // The material must not land in the user root while a desktop is selected.
        EXPECT_FALSE(QFileInfo::exists(userFile("DeskA/Material.xml")));
    }
    // Templates go to the user root even with a desktop selected.
    EXPECT_TRUE(store().saveUserTemplates("A"));
    EXPECT_TRUE(QFileInfo::exists(userFile("DeskA/Template.xml")));
    EXPECT_FALSE(QFileInfo::exists(selected + "/DeskA/Template.xml"));
    EXPECT_TRUE(sample.takeEntries().isEmpty());

    // Without a selected desktop the material goes to the user root, with an error report.
    upperAdmin.desktop.clear();
    EXPECT_TRUE(store().saveMaterial("A", "AMat"));
    EXPECT_TRUE(QFileInfo::exists(userFile("DeskA/Material.xml")));
    EXPECT_EQ(sample.takeEntries(), QList<ExpectedEntry>{storeEntry('E', "AMat", "something went wrong!?")});
}

} // namespace
