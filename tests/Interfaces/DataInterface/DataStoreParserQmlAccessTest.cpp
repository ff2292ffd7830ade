// What QML reads of the store beyond the selection, over the sample data:
// values by path and key list, the collected reports, the debug prints of
// the trees (never with a password) and of the lists, and the schema check
// of a material object.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "Interfaces/DataInterface/LocalisationMap.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "tests/Interfaces/DataInterface/SampleStore.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QQmlEngine>

#include <algorithm>

namespace {

using datastoretest::SampleStore;
using datastoretest::storeEntry;
using testsupport::ExpectedEntry;

// Fixture over the loaded sample store with no user or material selected by SetUp.
class DataStoreParserQmlAccessTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sample.load()); }
    DataStoreParser& store() { return sample.store(); }

    QQmlEngine engine;
    SampleStore sample{&engine};
};

// The path read gives the element object; its value is at "@".
TEST_F(DataStoreParserQmlAccessTest, KeyLookupsReadTheTreesAsTheEngineFindsThem)
{
    // A slash path stops at the element, a map whose value is under "@"; adding "@" to the path,
    // or using the list form, reaches the value itself, and any unknown step gives an invalid
    // QVariant.
    const QVariant element = store().retrieveKeyFromSettingsByKey(QStringLiteral("Settings/Current/GuiType"));
    EXPECT_EQ(element.toMap().value(QStringLiteral("@")), QVariant(1));
    EXPECT_EQ(store().retrieveKeyFromSettingsByKey(QStringLiteral("Settings/Current/GuiType/@")), QVariant(1));
    EXPECT_EQ(store().retrieveKeyFromSettingsByList({"Settings", "Current", "GuiType", "@"}), QVariant(1));
    EXPECT_FALSE(store().retrieveKeyFromSettingsByKey(QStringLiteral("Settings/Current/NoSuchKey")).isValid());
    EXPECT_FALSE(store().retrieveKeyFromSettingsByList({"Settings", "NoSuchKey"}).isValid());
    EXPECT_EQ(store().retrieveKeyFromDataByKey(QStringLiteral("Ozri/User/Identification/Code")),
              QVariant(QStringLiteral("OZRI")));
    EXPECT_EQ(store().retrieveKeyFromDataByList({"Labor", "User", "Identification", "Code"}),
              QVariant(QStringLiteral("Labor")));
    EXPECT_FALSE(store().retrieveKeyFromDataByKey(QStringLiteral("Nobody/User")).isValid());
    // The first schema key of the root model is read back through the model lookup and must equal
    // the model's own value.
    const QString schema = store().getRootModel().firstKey();
    EXPECT_EQ(store().retrieveKeyFromModelByKey(schema), store().getRootModel().value(schema));
    EXPECT_FALSE(store().retrieveKeyFromModelByList({"NoSuchSchema"}).isValid());
}

TEST_F(DataStoreParserQmlAccessTest, EventLogIsHandedOutOnce)
{
    // Selecting an unknown user fails and adds the entry checked below.
    store().setSelectedUser(QStringLiteral("Nobody"));
    const QVariantMap first = store().getEventLogAsMap();
    EXPECT_EQ(first.value(QStringLiteral("result")), QVariant(true));
    const QVariantList dump = first.value(QStringLiteral("dump")).toList();
    // Two entries are collected; only the second, the failed selection, is compared field by
    // field.
    ASSERT_EQ(dump.size(), 2);
    const QVariantMap entry = dump.at(1).toMap();
    EXPECT_EQ(entry.value(QStringLiteral("level")), QVariant(QStringLiteral("E")));
    EXPECT_EQ(entry.value(QStringLiteral("code")), QVariant(26));
    EXPECT_EQ(entry.value(QStringLiteral("key")), QVariant(QStringLiteral("Nobody")));
    EXPECT_EQ(entry.value(QStringLiteral("hint")), QVariant(QStringLiteral("failed to find")));
    EXPECT_EQ(entry.value(QStringLiteral("source")),
              QVariant(QStringLiteral("Interfaces/DataInterface/DataStoreParser")));
    EXPECT_TRUE(entry.contains(QStringLiteral("line")));
    // The first read handed out the collected entries, so this read, as JSON, still reports true
    // but with an empty dump.
    const QJsonObject second = store().getEventLogAsJson();
    EXPECT_EQ(second.value(QStringLiteral("result")), QJsonValue(true));
    EXPECT_EQ(second.value(QStringLiteral("dump")), QJsonValue(QJsonArray()));
}

// A password reaches QML as it is stored, never the debug log.
TEST_F(DataStoreParserQmlAccessTest, DumpsPrintEveryPasswordHidden)
{
    const QString secret = QStringLiteral("Secret123");
    // The password is set on the current user and boxed back into the data, then a settings
    // element Password is added, so the dumps meet a password in data, settings and a plain JSON
    // array.
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Labor")));
    store().getCurrentUser()->setUserAccessPassword(secret);
    store().reBoxSelectedUser();
    EXPECT_EQ(store().getUserProperties(QStringLiteral("Labor"))->getPassword(), secret);
    QJsonObject settings = QJsonObject::fromVariantMap(store().getRootSettings());
    QJsonObject top = settings.value(QStringLiteral("Settings")).toObject();
    top[QStringLiteral("Password")] = QJsonObject{{QStringLiteral("@"), secret}};
    settings[QStringLiteral("Settings")] = top;
    store().setRootSettings(settings.toVariantMap());

    testsupport::QtMessageCapture capture;
    store().dumpData();
    store().dumpSettings();
    store().dumpJson(QJsonObject{
        {QStringLiteral("List"), QJsonArray{QJsonObject{{QStringLiteral("Password"), secret},
                                                        {QStringLiteral("Name"), QStringLiteral("kept")}}}}});
    // All messages printed by the three dumps are joined so the checks cover every line together.
    const QString printed = capture.messages().join(QLatin1Char('\n'));
    EXPECT_FALSE(printed.contains(secret));
    // Labor's, the empty one of OZRI, the settings' and the array element's.
    EXPECT_EQ(printed.count(QStringLiteral("****")), 4);
    // The array element's other value and the user codes still print; only passwords are masked.
    EXPECT_TRUE(printed.contains(QStringLiteral("kept")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Labor")));
    EXPECT_EQ(store().retrieveKeyFromDataByKey(QStringLiteral("Labor/User/Access/Password")), QVariant(secret));
}

TEST_F(DataStoreParserQmlAccessTest, ListDumpsPrintTheirList)
{
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("OZRI")));
    // Each dump is paired with the tag its header must show, from ul to pcl.
    const std::vector<std::pair<void (DataStoreParser::*)(), const char*>> dumps = {
        {&DataStoreParser::dumpUserList, "ul"},           {&DataStoreParser::dumpMaterialList, "ml"},
        {&DataStoreParser::dumpProgramList, "pl"},        {&DataStoreParser::dumpMaterialTemplateList, "mtl"},
        {&DataStoreParser::dumpProgramChoiceList, "pcl"},
    };
    for (const auto& dump : dumps) {
        // A fresh capture per dump, so a header printed by another dump cannot satisfy the check.
        testsupport::QtMessageCapture capture;
        (store().*dump.first)();
        EXPECT_TRUE(capture.has(QStringLiteral("=== dump('%1') ===").arg(QLatin1String(dump.second)))) << dump.second;
    }
}

TEST_F(DataStoreParserQmlAccessTest, SmallReads)
{
    EXPECT_EQ(store().getAllowedLocKeys(), LocalisationMap::mqslEnum);
    EXPECT_FALSE(store().getAllowedLocKeys().isEmpty());
    EXPECT_EQ(store().property("dsArchive").value<DataStoreArchive*>(), store().getDataStoreArchive());
    EXPECT_EQ(store().property("currentSettingsAccess").value<AutoGenIf_Settings*>(), store().getCurrentSettings());
    // Nothing has been created since the load, so both last codes are empty.
    EXPECT_EQ(store().getLastProgramCode(), QString());
    EXPECT_EQ(store().getLastUserCode(), QString());
    EXPECT_FALSE(store().getRootModel().isEmpty());
}

// Every failing value of the material is reported at once.
TEST_F(DataStoreParserQmlAccessTest, MaterialCheckReportsEveryFailingValue)
{
    const QJsonArray materials = sample.user(QStringLiteral("Labor")).value("_MaterialCollection").toArray();
    QJsonObject material = materials.at(0).toObject();
    // The unchanged first material of Labor passes with no report.
    EXPECT_TRUE(store().validateMaterialObject(material));
    EXPECT_TRUE(sample.takeEntries().isEmpty());

    QJsonObject description = material.value(QStringLiteral("Description")).toObject();
    QJsonObject identification = description.value(QStringLiteral("Identification")).toObject();
    // An empty code fails two checks, too short and the pattern, and order -5 fails the lower
    // bound.
    identification[QStringLiteral("Code")] = QString();
    description[QStringLiteral("Identification")] = identification;
    QJsonObject presentation = description.value(QStringLiteral("Presentation")).toObject();
    presentation[QStringLiteral("Order")] = -5;
    description[QStringLiteral("Presentation")] = presentation;
    material[QStringLiteral("Description")] = description;
    EXPECT_FALSE(store().validateMaterialObject(material));
    QList<int> codes;
    for (const ExpectedEntry& entry : sample.takeEntries())
        codes.append(entry.code);
    // The codes are sorted, so the check covers which failures are reported but not their order.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (QList<int>{DataStoreParser::VC_VALUEBASED_STRING_TOO_SHORT,
                                 DataStoreParser::VC_VALUEBASED_STRING_REGEXP_MISMATCH,
                                 DataStoreParser::VC_VALUEBASED_INTEGER_TOO_SMALL}));
}

} // namespace
