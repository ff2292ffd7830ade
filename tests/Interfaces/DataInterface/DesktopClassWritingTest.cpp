// What the desktop and link objects write: the note as the text of its
// element, the complete default desktop, change-only saves, setter values
// the engine stores unchecked and its key validation then reports, and a
// desktop with its links as an XML file that xmllint accepts against the
// generated schema and that reads back into equal objects. Then the direct
// key readers and writers, which go past the members.
#include "DataKeeping/Access/EventLogEntry.h"
#include "DataKeeping/Access/XConstraintRule.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Desktop.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Link.h"
#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"
#include "tests/Interfaces/DataInterface/ClassTestEngine.h"
#include "tests/Interfaces/DataInterface/ClassTreeAccess.h"
#include "tests/Interfaces/DataInterface/XmllintBatch.h"
#include "tests/support/TempDir.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QMetaProperty>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using dataclasstest::ClassTestEngine;
using dataclasstest::valueAt;

// The node both binds the objects and, with the key prefix on, is the tree's top-level key.
const QString kNode = QStringLiteral("desk1");

// Every property value but the context values.
QMap<QString, QVariant> snapshot(const QObject& object)
{
    // Comparisons between written objects and objects read back rely on this map.
    QMap<QString, QVariant> values;
    const QMetaObject& meta = *object.metaObject();
    // Starting at propertyOffset covers only the generated class's own properties, not QObject's.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        // Context values are skipped because reading a file sets them from the file, so they
        // differ between the written and the read objects.
        if (!QByteArray(property.name()).contains("_Extended_"))
            values.insert(QString::fromLatin1(property.name()), property.read(&object));
    }
    return values;
}

// Each test builds its own engine and its own document.
class DesktopWritingTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(engine.loaded); }

    // A desktop over the one document, key prefix off.
    std::unique_ptr<AutoGenIf_Desktop> desktopOf(QJsonObject& tree)
    {
        // With the prefix off and zero skip levels, the object works at the document's root and
        // the node takes no part in paths.
        return std::make_unique<AutoGenIf_Desktop>(&tree, &engine.parser, &engine.log, &node, nullptr, false, 0);
    }
    std::unique_ptr<AutoGenIf_Link> linkOf(QJsonObject& tree, int& index)
    {
        // The index is held by reference. It must outlive the link, and changing it retargets the
        // link.
        return std::make_unique<AutoGenIf_Link>(&tree, &engine.parser, &engine.log, &node, &index, nullptr, false, 0);
    }
    // Clears the shared reports and calls, so later checks see only what follows.
    void forget()
    {
        engine.log.clear();
        engine.parser.clearCalls();
    }

    ClassTestEngine engine;
    QString node = kNode;
    QJsonObject document;
};

TEST_F(DesktopWritingTest, NoteStandsUnderTheAtOfItsElement)
{
    std::unique_ptr<AutoGenIf_Desktop> desktop = desktopOf(document);
    // The text has markup characters and a non-ASCII letter, to show they are stored unchanged.
    desktop->setDesktopDescriptionNote(QStringLiteral("Desktop <note> \u00e4"));
    ASSERT_TRUE(desktop->boxOutOfClassMemberToDataObject());
    // The note is stored as an object whose "@" key holds the text, not as a plain string.
    EXPECT_EQ(valueAt(document, QStringLiteral("Desktop/Description/Note")).toObject(),
              QJsonObject({{QStringLiteral("@"), QStringLiteral("Desktop <note> \u00e4")}}));
    int first = 0;
    int second = 1;
    // Link 0 is reset first, so link 1 writes to the array's second element.
    ASSERT_TRUE(linkOf(document, first)->resetJson());
    std::unique_ptr<AutoGenIf_Link> link = linkOf(document, second);
    link->setDesktopListLinkDescriptionNote(QStringLiteral("Link note"));
    ASSERT_TRUE(link->resetJson());
    EXPECT_EQ(valueAt(document, QStringLiteral("Desktop/List/Link/1/Description/Note")).toObject(),
              QJsonObject({{QStringLiteral("@"), QStringLiteral("Link note")}}));
    // Link 0 was reset with its empty preset note.
    EXPECT_EQ(valueAt(document, QStringLiteral("Desktop/List/Link/0/Description/Note/@")).toString(), QString());
    // A fresh object at index 1 reads the note back from the tree.
    std::unique_ptr<AutoGenIf_Link> reader = linkOf(document, second);
    ASSERT_TRUE(reader->boxIntoClassMemberFromDataObject());
    EXPECT_EQ(reader->getDesktopListLinkDescriptionNote(), QStringLiteral("Link note"));
    EXPECT_TRUE(engine.log.entries().isEmpty());
}

TEST_F(DesktopWritingTest, ResetOfAFreshDesktopWritesTheCompleteDefaultDesktop)
{
    ASSERT_TRUE(desktopOf(document)->resetJson());
    const QJsonObject desktop = document.value(QStringLiteral("Desktop")).toObject();
    // Each of the 24 desktop rows gives one leaf. The localised name counts as its empty array.
    EXPECT_EQ(dataclasstest::leafCount(desktop), 24);
    EXPECT_EQ(desktop.value(QStringLiteral("@ContextFile")), QJsonValue(QString()));
    EXPECT_EQ(desktop.value(QStringLiteral("@ContextPath")), QJsonValue(QString()));
    EXPECT_EQ(desktop.value(QStringLiteral("@ContextFileRemoved")), QJsonValue(false));
    EXPECT_EQ(valueAt(desktop, QStringLiteral("Description/Identification/Loc")), QJsonValue(QJsonArray()));
    EXPECT_EQ(valueAt(desktop, QStringLiteral("Description/Identification/Version")), QJsonValue("0.0.0.0"));
    EXPECT_EQ(valueAt(desktop, QStringLiteral("Description/Access/Visible")), QJsonValue(true));
    EXPECT_EQ(valueAt(desktop, QStringLiteral("Description/Presentation/Colour3")), QJsonValue("0"));
    EXPECT_EQ(valueAt(desktop, QStringLiteral("Description/Presentation/Order")), QJsonValue(0));
    EXPECT_EQ(valueAt(desktop, QStringLiteral("Selected/RCode")), QJsonValue(QString()));
    // The reset notifies once, with true.
    EXPECT_EQ(engine.notifications(), QList<bool>({true}));
    EXPECT_TRUE(engine.log.entries().isEmpty());
}

// After a box-in nothing differs: a box-out writes nothing (the emptied
// element stays empty) and notifies once.
TEST_F(DesktopWritingTest, BoxOutWithoutAChangeWritesNothingAndNotifiesOnce)
{
    ASSERT_TRUE(desktopOf(document)->resetJson());
    int index = 0;
    ASSERT_TRUE(linkOf(document, index)->resetJson());
    std::unique_ptr<AutoGenIf_Desktop> desktop = desktopOf(document);
    std::unique_ptr<AutoGenIf_Link> link = linkOf(document, index);
    ASSERT_TRUE(desktop->boxIntoClassMemberFromDataObject());
    ASSERT_TRUE(link->boxIntoClassMemberFromDataObject());
    forget();
    // One empty link element is kept, so index 0 still names an element after the swap.
    const QJsonObject emptied{{QStringLiteral("Desktop"),
                               QJsonObject{{QStringLiteral("List"),
                                            QJsonObject{{QStringLiteral("Link"), QJsonArray{QJsonObject()}}}}}}};
    document = emptied;
    // Members that equal what was boxed in count as unchanged, so the empty elements stay empty.
    EXPECT_TRUE(desktop->boxOutOfClassMemberToDataObject());
    EXPECT_TRUE(link->boxOutOfClassMemberToDataObject());
    EXPECT_EQ(document, emptied);
    // Each box-out still notifies once, with true.
    EXPECT_EQ(engine.notifications(), QList<bool>({true, true}));
}

// The engine checks no facet when it writes: the values stand in the tree
// as set, and its key validation reports them.
TEST_F(DesktopWritingTest, SetterValuesReachTheTreeAndTheKeyValidationReportsThem)
{
    std::unique_ptr<AutoGenIf_Desktop> desktop = desktopOf(document);
    ASSERT_TRUE(desktop->resetJson());
    // "Desk." plus 96 letters makes 101 characters, one over the table's maximum of 100.
    const QString longCode = QStringLiteral("Desk.") + QString(96, QLatin1Char('x'));
    ASSERT_EQ(longCode.size(), 101);
    // -5 lies below the table's minimum of 0.
    desktop->setDesktopDescriptionPresentationOrder(-5);
    desktop->setDesktopDescriptionIdentificationCode(longCode);
    EXPECT_TRUE(desktop->boxOutOfClassMemberToDataObject());
    EXPECT_EQ(valueAt(document, QStringLiteral("Desktop/Description/Presentation/Order")), QJsonValue(-5));
    EXPECT_EQ(valueAt(document, QStringLiteral("Desktop/Description/Identification/Code")), QJsonValue(longCode));
    forget();
    // Validation runs separately from the writes and reports both values.
    EXPECT_FALSE(engine.parser.validateKey(document, engine.validator.root(), QStringLiteral("Desktop")));
    // Codes are collected per key, so repeated reports of one code on a key count once.
    QMap<QString, QSet<int>> codes;
    for (const EventLogEntry* entry : engine.log.entries())
        codes[entry->key()].insert(entry->code());
    QSet<int> orderCodes;
    QSet<int> codeCodes;
    // Every report must belong to the order or the code key; a report on any other key fails the
    // test.
    for (auto it = codes.constBegin(); it != codes.constEnd(); ++it) {
        if (it.key().endsWith(QLatin1String("Order")))
            orderCodes += it.value();
        else if (it.key().endsWith(QLatin1String("Code")))
            codeCodes += it.value();
        else
            ADD_FAILURE() << "unexpected report on " << it.key().toStdString();
    }
    // The exact code sets the engine is expected to give: one for the order and two for the code.
    EXPECT_EQ(orderCodes, QSet<int>({17}));
    EXPECT_EQ(codeCodes, QSet<int>({12, 14}));
}

// A reset desktop with three links, the second marked removed, as an XML
// file: the schema accepts it, it holds two links, and it reads back into
// objects equal to those written but for the removed link and the context.
TEST_F(DesktopWritingTest, DesktopWithLinksAsAFileValidatesAndReadsBack)
{
    std::unique_ptr<AutoGenIf_Desktop> desktop = desktopOf(document);
    // These values are set before the reset, so the reset writes them into the tree.
    desktop->setDesktopDescriptionIdentificationCode(QStringLiteral("Desk-1"));
    desktop->setDesktopDescriptionNote(QStringLiteral("Note <&>"));
    desktop->setDesktopDescriptionPresentationColour2(QStringLiteral("#ff0000"));
    desktop->setDesktopDescriptionIdentificationLoc(QStringLiteral("de"), QStringLiteral("Schreibtisch"));
    desktop->setDesktopSelectedUser(QStringLiteral("Labor"));
    desktop->setDesktop_Extended_ContextFile(QStringLiteral("Desktop.xml"));
    ASSERT_TRUE(desktop->resetJson());
    // The links hold pointers into this vector. It is never resized after this point, so the
    // addresses stay valid.
    std::vector<int> indexes = {0, 1, 2};
    std::vector<std::unique_ptr<AutoGenIf_Link>> links;
    for (int& index : indexes) {
        links.push_back(linkOf(document, index));
        AutoGenIf_Link& link = *links.back();
        link.setDesktopListLinkDescriptionIdentificationCode(QStringLiteral("L%1").arg(index));
        link.setDesktopListLinkDescriptionPresentationOrder(index + 1);
        link.setDesktopListLinkDescriptionPresentationColour(index * 10);
        link.setDesktopListLinkResourceType(QStringLiteral("pdf"));
        link.setDesktopListLinkResourcePath(QStringLiteral("docs/%1.pdf").arg(index));
        link.setDesktopListLinkDescriptionIdentificationLoc(QStringLiteral("en"), QStringLiteral("Link %1").arg(index));
        // Only the second link, index 1, is marked removed.
        link.setDesktopListLinkArrayEntryRemoved(index == 1);
        ASSERT_TRUE(link.resetJson());
    }
    ASSERT_TRUE(engine.log.entries().isEmpty());

    QString text;
    // Serialises the desktop object as XML text under the root name Desktop.
    ASSERT_TRUE(engine.parser.iterateSerialiseAsRootName(text, document.value(QStringLiteral("Desktop")).toObject(),
                                                         QStringLiteral("Desktop")));
    testsupport::TempDir folder;
    ASSERT_TRUE(folder.write(QStringLiteral("Desktop.xml"), text.toUtf8()));
    datamodeltest::XmllintBatch xmllint;
    // The schema directory comes from the build through KILN_SCHEMA_SET_DIR. run reports whether
    // xmllint ran; accepted reports whether it accepted this file.
    ASSERT_TRUE(xmllint.run(QStringLiteral(KILN_SCHEMA_SET_DIR "/Desktop.xsd"),
                            {folder.filePath(QStringLiteral("Desktop.xml"))}))
        << xmllint.output().toStdString();
    EXPECT_TRUE(xmllint.accepted(folder.filePath(QStringLiteral("Desktop.xml")))) << xmllint.output().toStdString();
    // Both the bare and the attribute form of the opening tag are counted. The removed link is not
    // written, which leaves 2.
    EXPECT_EQ(text.count(QStringLiteral("<Link>")) + text.count(QStringLiteral("<Link ")), 2) << text.toStdString();

    QJsonObject imported;
    // A default-constructed rule, passed so the import keeps every entry.
    XConstraintRule keepAll;
    engine.parser.importXmlFile(imported, folder.path(), QStringLiteral("Desktop.xml"), keepAll, QString());
    ASSERT_TRUE(engine.log.entries().isEmpty());
    EXPECT_EQ(valueAt(imported, QStringLiteral("Desktop/@ContextFile")).toString(), QStringLiteral("Desktop.xml"));
    EXPECT_EQ(valueAt(imported, QStringLiteral("Desktop/List/Link")).toArray().size(), 2);
    std::unique_ptr<AutoGenIf_Desktop> readDesktop = desktopOf(imported);
    ASSERT_TRUE(readDesktop->boxIntoClassMemberFromDataObject());
    EXPECT_EQ(snapshot(*readDesktop), snapshot(*desktop));
    // Each pair is (read index, written index). Read element 1 is written link 2, because written
    // link 1 was dropped.
    const std::vector<std::pair<int, int>> kept = {{0, 0}, {1, 2}};
    for (const auto& pair : kept) {
        int readIndex = pair.first;
        std::unique_ptr<AutoGenIf_Link> readLink = linkOf(imported, readIndex);
        ASSERT_TRUE(readLink->boxIntoClassMemberFromDataObject());
        // The message names the written link when the comparison fails.
        EXPECT_EQ(snapshot(*readLink), snapshot(*links.at(static_cast<size_t>(pair.second)))) << pair.second;
    }
}

// The direct readers and writers of the desktop administration: they read
// and change the tree at the object's binding and leave the members, the
// references and the notifications alone.
TEST_F(DesktopWritingTest, DesktopKeyReadersAndWritersGoPastTheMembers)
{
    QJsonObject tree{{kNode, QJsonObject()}};
    // Prefix on with one skip level, so the object works under tree["desk1"].
    AutoGenIf_Desktop desktop(&tree, &engine.parser, &engine.log, &node, nullptr, true, 1);
    desktop.setDesktopDescriptionIdentificationCode(QStringLiteral("Desk-1"));
    ASSERT_TRUE(desktop.resetJson());
    forget();
    EXPECT_TRUE(desktop.writeCode(QStringLiteral("Desk-2")));
    EXPECT_TRUE(desktop.writeOrder(4));
    EXPECT_TRUE(desktop.writeContextFile(QStringLiteral("Desktop.xml")));
    EXPECT_TRUE(desktop.writeContextPath(QStringLiteral("/data/desktop/desk1/Desktop.xml")));
    const QJsonObject written = valueAt(tree, QStringLiteral("desk1/Desktop")).toObject();
    EXPECT_EQ(valueAt(written, QStringLiteral("Description/Identification/Code")).toString(), QStringLiteral("Desk-2"));
    EXPECT_EQ(valueAt(written, QStringLiteral("Description/Presentation/Order")).toInt(), 4);
    EXPECT_EQ(written.value(QStringLiteral("@ContextFile")).toString(), QStringLiteral("Desktop.xml"));
    EXPECT_EQ(written.value(QStringLiteral("@ContextPath")).toString(), QStringLiteral("/data/desktop/desk1/Desktop.xml"));
    EXPECT_EQ(desktop.getDesktopDescriptionIdentificationCode(), QStringLiteral("Desk-1"));
    EXPECT_EQ(desktop.getDesktopDescriptionPresentationOrder(), 0);
    EXPECT_EQ(desktop.getDesktop_Extended_ContextFile(), QString());

    QJsonObject whole;
    // Copies the whole Desktop object found at the object's binding.
    desktop.readJsonObject(whole, kKeyDesktop);
    EXPECT_EQ(whole, written);
    QJsonObject fromEmptyDocument;
    // A document without a Desktop element gives an empty result.
    desktopOf(document)->readJsonObject(fromEmptyDocument, kKeyDesktop);
    EXPECT_TRUE(fromEmptyDocument.isEmpty());
    // The direct access makes no parser calls and logs nothing.
    EXPECT_TRUE(engine.parser.calls().isEmpty());
    EXPECT_TRUE(engine.log.entries().isEmpty());

    // A box-in afterwards brings the written values into the members.
    ASSERT_TRUE(desktop.boxIntoClassMemberFromDataObject());
    EXPECT_EQ(desktop.getDesktopDescriptionIdentificationCode(), QStringLiteral("Desk-2"));
    EXPECT_EQ(desktop.getDesktopDescriptionPresentationOrder(), 4);

    // With the prefix off the node is in no path, and no reference is
    // checked: an empty node still writes.
    QString emptyNode;
    // With the prefix off, the empty node is never used in a path, so the write still succeeds.
    AutoGenIf_Desktop unbound(&document, &engine.parser, &engine.log, &emptyNode, nullptr, false, 0);
    EXPECT_TRUE(unbound.writeCode(QStringLiteral("Desk-3")));
    EXPECT_EQ(valueAt(document, QStringLiteral("Desktop/Description/Identification/Code")).toString(),
              QStringLiteral("Desk-3"));
    QJsonObject own;
    unbound.readJsonObject(own, kKeyDesktop);
    EXPECT_EQ(own, document.value(QStringLiteral("Desktop")).toObject());
    EXPECT_TRUE(engine.log.entries().isEmpty());
}

TEST_F(DesktopWritingTest, LinkKeyReadersAndWritersGoPastTheMembers)
{
    QJsonObject tree{{kNode, QJsonObject()}};
    std::vector<int> indexes = {0, 1};
    // The int storage stays alive, and unresized, for as long as each link object that points into
    // it.
    for (int& index : indexes) {
        AutoGenIf_Link link(&tree, &engine.parser, &engine.log, &node, &index, nullptr, true, 1);
        link.setDesktopListLinkDescriptionIdentificationCode(QStringLiteral("L%1").arg(index));
        link.setDesktopListLinkResourcePath(QStringLiteral("p%1.png").arg(index));
        link.setDesktopListLinkResourceType(QStringLiteral("pic"));
        ASSERT_TRUE(link.resetJson());
    }
    forget();
    int index = 1;
    AutoGenIf_Link link(&tree, &engine.parser, &engine.log, &node, &index, nullptr, true, 1);
    link.setDesktopListLinkDescriptionIdentificationCode(QStringLiteral("member"));
    link.setDesktopListLinkResourcePath(QStringLiteral("member.pdf"));
    // The stored readers read the tree at index 1, not the members just set.
    EXPECT_EQ(link.readStoredCode(), QStringLiteral("L1"));
    EXPECT_EQ(link.readStoredResourcePath(), QStringLiteral("p1.png"));
    EXPECT_EQ(link.readStoredResourceType(), QStringLiteral("pic"));

    EXPECT_TRUE(link.writeCode(QStringLiteral("L1-new")));
    EXPECT_TRUE(link.writeOrder(9));
    EXPECT_EQ(valueAt(tree, QStringLiteral("desk1/Desktop/List/Link/1/Description/Identification/Code")).toString(),
              QStringLiteral("L1-new"));
    EXPECT_EQ(valueAt(tree, QStringLiteral("desk1/Desktop/List/Link/1/Description/Presentation/Order")).toInt(), 9);
    // Link 0's element is left as it was written.
    EXPECT_EQ(valueAt(tree, QStringLiteral("desk1/Desktop/List/Link/0/Description/Identification/Code")).toString(),
              QStringLiteral("L0"));
    EXPECT_EQ(link.readStoredCode(), QStringLiteral("L1-new"));
    EXPECT_EQ(link.getDesktopListLinkDescriptionIdentificationCode(), QStringLiteral("member"));
    EXPECT_EQ(link.getDesktopListLinkDescriptionPresentationOrder(), 0);
    EXPECT_TRUE(engine.parser.calls().isEmpty());
    EXPECT_TRUE(engine.log.entries().isEmpty());

    // An element without the keys: the readers answer the current values.
    index = 2;
    EXPECT_EQ(link.readStoredCode(), QStringLiteral("member"));
    EXPECT_EQ(link.readStoredResourcePath(), QStringLiteral("member.pdf"));
    EXPECT_EQ(link.readStoredResourceType(), QString());

    // Back at index 1, a box-in brings the directly written values into the members.
    index = 1;
    ASSERT_TRUE(link.boxIntoClassMemberFromDataObject());
    EXPECT_EQ(link.getDesktopListLinkDescriptionIdentificationCode(), QStringLiteral("L1-new"));
    EXPECT_EQ(link.getDesktopListLinkDescriptionPresentationOrder(), 9);
}

} // namespace
