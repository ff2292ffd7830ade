/*
 * Checks the rule that gathers Material and MaterialTemplate documents while a user folder is
 * imported. Each test writes small XML files into a temporary folder and imports them through the
 * test parser with one shared rule. It then calls finish, which writes the gathered lists into the
 * user object. The fixture loads the store's schemas before every test and clears the log, so log
 * checks see only that test's entries. The last test calls accept and finish directly, without
 * files, to pin down which root names are taken.
 */
#include "Interfaces/DataInterface/OZRISpecConstraints.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "tests/Interfaces/DataInterface/DataInterfaceFixtures.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/SchemaFolder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestParser.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

using datainterfacefixtures::writeStoreSchemas;
using testsupport::SchemaFolder;
using testsupport::TempDir;
using testsupport::TestParser;

namespace {

// Mark key passed to import in the marking test and looked for on the gathered documents.
const QString kMark = QStringLiteral("@ContextDesktop");

QByteArray userFile(const char* code)
{
    // Each builder gives just enough XML for its root element to carry one identification code;
    // the code is pasted between literal quotes, so it must not hold a double quote.
    return QByteArray("<User xmlns=\"urn:kiln:panel:User\"><Identification Code=\"") + code + "\"/></User>";
}

QByteArray materialFile(const char* code)
{
    // Materials nest the code under Description, which is the path materialCodes reads; templates
    // keep Identification at the top, as templateCodes reads it.
    return QByteArray("<Material xmlns=\"urn:kiln:panel:Material\"><Description><Identification Code=\"") + code +
           "\"/></Description><List/></Material>";
}

QByteArray templateFile(const char* code)
{
    return QByteArray("<MaterialTemplate xmlns=\"urn:kiln:panel:MaterialTemplate\"><Identification Code=\"") + code +
           "\"/></MaterialTemplate>";
}

// The codes of the gathered documents, in array order.
QStringList materialCodes(const QJsonArray& materials)
{
    QStringList codes;
    for (const QJsonValue& material : materials)
        codes.append(material.toObject()["Description"].toObject()["Identification"].toObject()["Code"].toString());
    return codes;
}

QStringList templateCodes(const QJsonArray& templates)
{
    QStringList codes;
    for (const QJsonValue& materialTemplate : templates)
        codes.append(materialTemplate.toObject()["Identification"].toObject()["Code"].toString());
    return codes;
}

// A user folder read through the engine's import with the store's rule.
class OZRISpecConstraintsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Imports need the schema collection, so a failed load stops the test here.
        writeStoreSchemas(mSchemas);
        ASSERT_TRUE(mParser.loadXsdCollection(mSchemas.path()));
        // Entries written while loading the schemas are dropped, so entriesMatch sees only the
        // test's own entries.
        mLog.clear();
    }

    void write(const QString& name, const QByteArray& content) { ASSERT_TRUE(mUser.write(name, content)); }

    // Imports the files in the given order into a new user object.
    QJsonObject import(const QStringList& files, const QString& markKey)
    {
        QJsonObject user;
        // One rule serves every file, so documents from all files land in the same lists; finish
        // runs once after the last file to write those lists into the user object.
        OZRISpecConstraints rule;
        for (const QString& file : files)
            mParser.importXmlFile(user, mUser.path(), file, rule, markKey);
        rule.finish(user);
        return user;
    }

    // Members are built in declaration order, and the validator and parser are given the log's and
    // the validator's addresses, so this order must stay.
    EventLog mLog{false};
    OZRIValidator mValidator{&mLog};
    TestParser mParser{&mLog, &mValidator};
    SchemaFolder mSchemas;
    TempDir mUser;
};

TEST_F(OZRISpecConstraintsTest, MaterialsAndTemplatesAreGatheredInImportOrder)
{
    write("user.xml", userFile("Labor"));
    write("m1.xml", materialFile("Glaze"));
    write("t1.xml", templateFile("Base"));
    write("m2.xml", materialFile("Dentin"));
    // The user file is read second, yet each list keeps the order its files were read in: Glaze
    // from m1 comes before Dentin from m2.
    const QJsonObject user = import({"m1.xml", "user.xml", "t1.xml", "m2.xml"}, QString());
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));

    // QJsonObject keys come back sorted, so this also checks that no other member was added.
    EXPECT_EQ(QStringList(user.keys()), QStringList({"User", "_MaterialCollection", "_TemplateCollection"}));
    EXPECT_EQ(user["User"].toObject()["@ContextFile"].toString(), "user.xml");
    const QJsonArray materials = user["_MaterialCollection"].toArray();
    EXPECT_EQ(materialCodes(materials), QStringList({"Glaze", "Dentin"}));
    EXPECT_EQ(materials[0].toObject()["@ContextFile"].toString(), "m1.xml");
    // With an empty mark key, no gathered document is marked.
    EXPECT_FALSE(materials[0].toObject().contains(kMark));
    EXPECT_EQ(templateCodes(user["_TemplateCollection"].toArray()), QStringList({"Base"}));
}

// The mark goes onto the gathered documents only, and a member of that name
// that a document has already is kept as it is.
TEST_F(OZRISpecConstraintsTest, MarkKeySetOnGatheredDocumentsThatLackIt)
{
    write("user.xml", userFile("Labor"));
    write("m1.xml", materialFile("Glaze"));
    write("t1.xml", templateFile("Base"));
    const QJsonObject user = import({"user.xml", "m1.xml", "t1.xml"}, kMark);
    // The user document itself is never marked, only the gathered ones.
    EXPECT_FALSE(user["User"].toObject().contains(kMark));
    EXPECT_EQ(user["_MaterialCollection"].toArray()[0].toObject()[kMark], QJsonValue(true));
    EXPECT_EQ(user["_TemplateCollection"].toArray()[0].toObject()[kMark], QJsonValue(true));

    OZRISpecConstraints rule;
    // A document that already holds the mark as false keeps false, and accept still takes it and
    // returns 1.
    QJsonObject marked{{kMark, false}};
    EXPECT_EQ(rule.accept(marked, QStringLiteral("Material"), kMark), 1);
    EXPECT_EQ(marked[kMark], QJsonValue(false));
}

// The materials are written even when there are none, the templates only
// when there are some.
TEST_F(OZRISpecConstraintsTest, EmptyMaterialsWrittenEmptyTemplatesNot)
{
    write("user.xml", userFile("Labor"));
    const QJsonObject user = import({"user.xml"}, QString());
    // No template was read, so the template key is absent while the material key holds an empty
    // array.
    EXPECT_EQ(QStringList(user.keys()), QStringList({"User", "_MaterialCollection"}));
    EXPECT_EQ(user["_MaterialCollection"].toArray(), QJsonArray());
}

TEST(OZRISpecConstraintsRootTest, OnlyMaterialAndTemplateRootsAreTaken)
{
    struct Root
    {
        const char* name;
        int taken;
    };
    // Only the exact, case-sensitive local name counts, with an optional non-empty prefix before a
    // colon. A bare leading colon, lower case, a plural or extra letters in front are all refused.
    const Root roots[] = {{"Material", 1},   {"MaterialTemplate", 1}, {"kx:Material", 1}, {"kx:MaterialTemplate", 1},
                          {"User", 0},       {"Settings", 0},         {"material", 0},    {"Materials", 0},
                          {"MyMaterial", 0}, {":Material", 0},        {"Desktop", 0}};
    for (const Root& root : roots) {
        // A new rule for each root, so finish shows only that root's document, in whichever list
        // it went to.
        OZRISpecConstraints rule;
        QJsonObject document{{"Code", QString::fromLatin1(root.name)}};
        EXPECT_EQ(rule.accept(document, QString::fromLatin1(root.name), QString()), root.taken) << root.name;
        QJsonObject target;
        rule.finish(target);
        EXPECT_EQ(target["_MaterialCollection"].toArray().size() + target["_TemplateCollection"].toArray().size(),
                  root.taken)
            << root.name;
    }
}

} // namespace
