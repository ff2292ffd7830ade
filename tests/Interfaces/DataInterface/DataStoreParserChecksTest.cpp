// The schema checks of the selected items over the sample data: without a
// selection, with one, with values that break the schema, and with the
// selected user missing from the data root.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "DataKeeping/Access/EventLogEntry.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "tests/Interfaces/DataInterface/SampleParser.h"
#include "tests/support/EventLogMatch.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QMetaObject>

#include <functional>

namespace {

using datastoretest::SampleParser;
using testsupport::ExpectedEntry;

// The source path that every report of the store carries, compared as part of each expected entry.
const QString kStoreSource = QStringLiteral("Interfaces/DataInterface/DataStoreParser");

// An expected warning from the store. The key is the subject, either a user code or "?" when
// nothing is selected, and the hint is the message text.
ExpectedEntry storeWarning(const QString& key, const QString& hint)
{
    return ExpectedEntry{'W', 26, kStoreSource, key, hint};
}

// The value at the path of keys, where a number indexes an array, replaced.
QJsonValue replaced(const QJsonValue& tree, QStringList path, const QJsonValue& value)
{
    // An empty path ends the recursion, and the value itself becomes the leaf.
    if (path.isEmpty())
        return value;
    const QString key = path.takeFirst();
    bool isIndex = false;
    // A key that parses as an integer indexes an array. For example, {"Ozri",
    // "_MaterialCollection", "0", "Description"} goes object, object, array element 0, object. An
    // object member whose name is all digits therefore cannot be addressed.
    const int index = key.toInt(&isIndex);
    if (isIndex) {
        QJsonArray array = tree.toArray();
        // Each level is rebuilt from a modified copy and returned, so the new value reaches the
        // root through every parent.
        array[index] = replaced(array.at(index), path, value);
        return array;
    }
    QJsonObject object = tree.toObject();
    object[key] = replaced(object.value(key), path, value);
    return object;
}

// The codes are sorted so a test can compare them without depending on the order in which the
// checks report.
QList<int> codes(const EventLog& log)
{
    QList<int> found;
    for (const EventLogEntry* entry : log.entries())
        found.append(entry->code());
    std::sort(found.begin(), found.end());
    return found;
}

// The name lets SCOPED_TRACE identify which check failed inside a loop.
struct Check
{
    const char* name;
    std::function<bool(DataStoreParser&)> run;
};

// The four checks that need a selected user. The tests below expect all of them to refuse with the
// same report when the user cannot be found.
const QList<Check> kChecks = {
    {"validateSelectedUser", [](DataStoreParser& s) { return s.validateSelectedUser(); }},
    {"validateMaterialSelectedUser", [](DataStoreParser& s) { return s.validateMaterialSelectedUser(); }},
    {"validateTemplateSelectedUser", [](DataStoreParser& s) { return s.validateTemplateSelectedUser(); }},
    {"validateSelectedMaterial", [](DataStoreParser& s) { return s.validateSelectedMaterial(); }},
};

class DataStoreParserChecksTest : public ::testing::Test
{
protected:
    // Every test starts from freshly loaded sample data; if loading fails, the test stops here.
    void SetUp() override { ASSERT_TRUE(sample.load()); }

    // Selects the user by its list anchors, as the selection leaves them.
    void selectUser(const QString& code, const QString& node)
    {
        // The list anchors are written directly instead of through setSelectedUser, so no
        // selection setter needs to be built.
        store.userList().mqsSelectedKey = code;
        store.userList().mqsSelectedNode = node;
    }

    void replaceInData(const QStringList& path, const QJsonValue& value)
    {
        // The whole data root is turned into JSON, changed at one path, and handed back through
        // setRootData.
        const QJsonValue data = replaced(QJsonObject::fromVariantMap(store.getRootData()), path, value);
        store.setRootData(data.toObject().toVariantMap());
    }

    // Each check fails with this one report.
    void expectEveryCheckRefused(const ExpectedEntry& expected)
    {
        // The log is cleared after each check, so every check is judged only by the reports it
        // produced itself.
        for (const Check& check : kChecks) {
            SCOPED_TRACE(check.name);
            EXPECT_FALSE(check.run(store));
            EXPECT_TRUE(testsupport::entriesMatch(sample.log, {expected}));
            sample.log.clear();
        }
    }

    SampleParser sample;
    // This is declared after sample, so the reference names a member that is already constructed.
    DataStoreParser& store = sample.store;
};

TEST_F(DataStoreParserChecksTest, WithoutASelectedUserNothingIsChecked)
{
    expectEveryCheckRefused(storeWarning("?", "no user selected"));
    // A key that the list does not hold selects nobody.
    selectUser(QStringLiteral("Nobody"), QStringLiteral("Nobody"));
    // With a key that is not in the list, only the last log entry is compared, because other
    // entries may come before it.
    for (const Check& check : kChecks) {
        SCOPED_TRACE(check.name);
        EXPECT_FALSE(check.run(store));
        ASSERT_FALSE(sample.log.entries().isEmpty());
        EXPECT_TRUE(testsupport::entryMatches(*sample.log.entries().last(), storeWarning("?", "no user selected")));
        sample.log.clear();
    }
}

TEST_F(DataStoreParserChecksTest, ASelectedUserMissingFromTheDataRootIsReported)
{
    // The user is selected, but its node is removed from the data root, so each check has a
    // selection it cannot iterate.
    selectUser(QStringLiteral("Labor"), QStringLiteral("Labor"));
    QVariantMap data = store.getRootData();
    data.remove(QStringLiteral("Labor"));
    store.setRootData(data);
    expectEveryCheckRefused(storeWarning("Labor", "failed to iterate the node"));
}

// The reserved user has materials and a template; Labor has no template,
// which its check lets pass.
TEST_F(DataStoreParserChecksTest, TheSelectedUsersDocumentsPass)
{
    for (const QString& code : {QStringLiteral("OZRI"), QStringLiteral("Labor")}) {
        SCOPED_TRACE(code.toStdString());
        // The node comes from the user list for each code; for example, OZRI maps to the node Ozri
        // that the next test uses.
        selectUser(code, store.userList().find(code, true)->getNode());
        EXPECT_TRUE(store.validateSelectedUser());
        EXPECT_TRUE(store.validateMaterialSelectedUser());
        EXPECT_TRUE(store.validateTemplateSelectedUser());
        EXPECT_TRUE(testsupport::entriesMatch(sample.log, {}));
        // The user's documents pass, but no material is selected, so the material check still
        // refuses with its own warning.
        EXPECT_FALSE(store.validateSelectedMaterial());
        EXPECT_TRUE(testsupport::entriesMatch(sample.log, {storeWarning("?", "no material selected")}));
        sample.log.clear();
    }
}

TEST_F(DataStoreParserChecksTest, BrokenValuesOfTheSelectedUserFailTheirCheck)
{
    selectUser(QStringLiteral("OZRI"), QStringLiteral("Ozri"));
    // Order -3 is reported as code 17, which the contract table names
    // VC_VALUEBASED_INTEGER_TOO_SMALL. Each check reports only the values in its own documents.
    replaceInData({"Ozri", "User", "Presentation", "Order"}, -3);
    replaceInData({"Ozri", "_MaterialCollection", "0", "Description", "Presentation", "Colour"}, -5);
    // Version "x" yields code 14, VC_VALUEBASED_STRING_REGEXP_MISMATCH, from the template check
    // alone.
    replaceInData({"Ozri", "_TemplateCollection", "0", "Identification", "Version"}, QStringLiteral("x"));
    EXPECT_FALSE(store.validateSelectedUser());
    // Only the user's Order is reported here, although the material's Colour is broken as well.
    EXPECT_EQ(codes(sample.log), QList<int>{17});
    sample.log.clear();
    EXPECT_FALSE(store.validateMaterialSelectedUser());
    EXPECT_EQ(codes(sample.log), QList<int>{17});
    sample.log.clear();
    EXPECT_FALSE(store.validateTemplateSelectedUser());
    EXPECT_EQ(codes(sample.log), QList<int>{14});
}

// A user without any material document is corrupt; one without templates
// is not.
TEST_F(DataStoreParserChecksTest, AUserWithoutMaterialsFailsTheMaterialCheck)
{
    // The material collection is removed from Labor's node, while its other documents are left in
    // place.
    selectUser(QStringLiteral("Labor"), QStringLiteral("Labor"));
    QVariantMap data = store.getRootData();
    QVariantMap labor = data.value(QStringLiteral("Labor")).toMap();
    labor.remove(QStringLiteral("_MaterialCollection"));
    data[QStringLiteral("Labor")] = labor;
    store.setRootData(data);
    // Without a material collection the check fails with an error entry keyed "Material", not a
    // warning.
    EXPECT_FALSE(store.validateMaterialSelectedUser());
    EXPECT_TRUE(testsupport::entriesMatch(
        sample.log, {ExpectedEntry{'E', 26, kStoreSource, "Material", "file is empty or corrupted!"}}));
    sample.log.clear();
    EXPECT_TRUE(store.validateTemplateSelectedUser());
    EXPECT_TRUE(testsupport::entriesMatch(sample.log, {}));
}

// The material selection is the selection setters' (through the QML
// boundary); without them in the build the case cannot be set up.
TEST_F(DataStoreParserChecksTest, EveryBrokenValueOfTheSelectedMaterialIsReported)
{
    bool selected = false;
    // invokeMethod by name returns false when no method with that name and argument types is
    // registered, and that case becomes a skip.
    if (!QMetaObject::invokeMethod(&store, "setSelectedUser", Q_RETURN_ARG(bool, selected),
                                   Q_ARG(QString, QStringLiteral("Labor"))))
        GTEST_SKIP() << "the selection setters are not built";
    ASSERT_TRUE(selected);
    ASSERT_TRUE(QMetaObject::invokeMethod(&store, "setSelectedMaterial", Q_RETURN_ARG(bool, selected),
                                          Q_ARG(QString, QStringLiteral("Layering"))));
    ASSERT_TRUE(selected);
    sample.log.clear();
    EXPECT_TRUE(store.validateSelectedMaterial());
    EXPECT_TRUE(testsupport::entriesMatch(sample.log, {}));

    // Finds Layering's position by its identification code, so the broken values land in that
    // material and no other.
    const QVariantList materials = store.getRootData().value("Labor").toMap().value("_MaterialCollection").toList();
    int layering = -1;
    for (int position = 0; position < materials.size(); ++position) {
        if (materials.at(position).toMap().value("Description").toMap().value("Identification").toMap().value("Code") ==
            QStringLiteral("Layering"))
            layering = position;
    }
    ASSERT_GE(layering, 0);
    const QString at = QString::number(layering);
    // Two broken values in one material: a Colour below its range and a Version that does not
    // match its pattern.
    replaceInData({"Labor", "_MaterialCollection", at, "Description", "Presentation", "Colour"}, -5);
    replaceInData({"Labor", "_MaterialCollection", at, "List", "Program", "0", "Single", "Identification", "Version"},
                  QStringLiteral("x"));
    EXPECT_FALSE(store.validateSelectedMaterial());
    // Both reports come from the one check; sorted, they are 14 for the pattern and 17 for the
    // range.
    EXPECT_EQ(codes(sample.log), (QList<int>{14, 17}));
}

} // namespace
