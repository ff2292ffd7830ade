// The desktop, link and desktop collection classes against the test's own
// transcription of their member tables: on a new object every row's
// property, getter and facet accessors answer the table, the facets the
// table does not list are absent, the setters take the key's value type;
// the meta-objects hold the table's properties and accessors in its order
// and nothing else; the default blocks and the starting shadows; the three
// patterns.
#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Desktop.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_DesktopCollection.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Link.h"
#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"
#include "tests/Interfaces/DataInterface/DesktopClassObject.h"
#include "tests/Interfaces/DataInterface/ProgramKindObject.h"
#include "tests/support/TestParser.h"
#include "tests/support/TestValidator.h"

#include <QMetaProperty>
#include <QRegExp>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace {

using dataclasstest::DesktopClass;
using dataclasstest::DesktopMemberRow;
using dataclasstest::MemberType;

// Checks the desktop, link and collection classes against the test's own member tables, with no
// data loaded. DesktopClassFixture builds each object over an empty tree and default references,
// and the three expect helpers check one table row's property, getter with facets, and setter
// through Qt's meta-object system. The parameterised suite runs each check for all three classes,
// and the identity tests reach into generated fields for presets, limits, shadows and the
// validation patterns. Each pattern check goes through QRegExp::exactMatch, so a pattern must
// accept the whole text.
class DesktopClassFixture
{
protected:
    std::unique_ptr<QObject> make(DesktopClass cls)
    {
        return dataclasstest::makeDesktopObject(cls, &tree, &parser, &log, references, true);
    }

    // The log, validator and parser are declared in this order because each takes a pointer to
    // those above, and members are built in declaration order.
    EventLog log{false};
    testsupport::TestValidator validator{&log};
    testsupport::TestParser parser{&log, &validator};
    // The tree stays empty and the references keep their defaults; the prefix test expects node
    // "d7" from those defaults.
    QJsonObject tree;
    dataclasstest::DesktopReferences references;
};

// Checks the property's meta type, that it is writable unless localised, that it has no notify
// signal, and that it reads the preset, or an empty list for a localised name.
void expectProperty(QObject& object, const DesktopMemberRow& row)
{
    const QMetaObject& meta = *object.metaObject();
    const int index = meta.indexOfProperty(row.property);
    ASSERT_GE(index, 0);
    const QMetaProperty property = meta.property(index);
    EXPECT_EQ(property.userType(), dataclasstest::memberMetaType(row.type));
    EXPECT_EQ(property.isWritable(), row.type != MemberType::Localised);
    EXPECT_FALSE(property.hasNotifySignal());
    const QVariant value = property.read(&object);
    if (row.type == MemberType::Localised)
        EXPECT_EQ(value.toStringList(), QStringList());
    else
        EXPECT_TRUE(dataclasstest::sameValue(value, row.preset));
}

// The getter answers the preset (texts and localised names: registered
// without a result); every listed facet answers the table, every other one
// is absent.
void expectGetterAndFacets(QObject& object, const DesktopMemberRow& row)
{
    // The getter name is "get" plus the row's stem; text and localised getters return void, so
    // only their return type is checked.
    const QString getter = QStringLiteral("get") + dataclasstest::desktopAccessorStem(row);
    const QMetaMethod plain = dataclasstest::findMethod(object, getter + QStringLiteral("()"));
    ASSERT_TRUE(plain.isValid()) << getter.toStdString();
    if (row.type == MemberType::Text || row.type == MemberType::Localised)
        EXPECT_EQ(plain.returnType(), QMetaType::Void);
    else
        EXPECT_TRUE(dataclasstest::sameValue(dataclasstest::callMethod(object, getter), row.preset));
    for (const dataclasstest::FacetName& facet : dataclasstest::facetNames()) {
        const QString name = getter + QLatin1String(facet.suffix);
        SCOPED_TRACE(name.toStdString());
        // Facets form a bit set in the row: a facet bit that is clear means the accessor with that
        // suffix must be absent from the meta-object.
        if ((row.facets & facet.facet) == 0) {
            EXPECT_EQ(object.metaObject()->indexOfMethod(qPrintable(name + QStringLiteral("()"))), -1);
            continue;
        }
        EXPECT_TRUE(dataclasstest::sameValue(dataclasstest::callMethod(object, name),
                                             dataclasstest::desktopFacetValue(row, facet.facet)));
    }
}

// Localised names take a setter with two QString arguments returning bool and a QString getter
// with one argument; every other type has a void setter with one parameter named for its type.
void expectSetter(const QObject& object, const DesktopMemberRow& row)
{
    const QString stem = dataclasstest::desktopAccessorStem(row);
    if (row.type == MemberType::Localised) {
        EXPECT_EQ(dataclasstest::findMethod(object, QStringLiteral("set%1(QString,QString)").arg(stem)).returnType(),
                  QMetaType::Bool);
        EXPECT_EQ(dataclasstest::findMethod(object, QStringLiteral("get%1(QString)").arg(stem)).returnType(),
                  QMetaType::QString);
        return;
    }
    const QMetaMethod setter =
        dataclasstest::findMethod(object, QStringLiteral("set%1(%2)").arg(stem, QLatin1String(dataclasstest::setterArgument(row.type))));
    ASSERT_TRUE(setter.isValid());
    EXPECT_EQ(setter.returnType(), QMetaType::Void);
    EXPECT_EQ(setter.parameterNames(), QList<QByteArray>{dataclasstest::setterParameter(row.type)});
}

class DesktopClassDefaultsTest : public DesktopClassFixture, public ::testing::TestWithParam<DesktopClass>
{
};

TEST_P(DesktopClassDefaultsTest, NewObjectAnswersEveryRow)
{
    const std::unique_ptr<QObject> object = make(GetParam());
    for (const DesktopMemberRow& row : dataclasstest::desktopMemberRows(GetParam())) {
        SCOPED_TRACE(row.path);
        expectProperty(*object, row);
        expectGetterAndFacets(*object, row);
        expectSetter(*object, row);
    }
    // Building the object and calling each accessor add no log entry.
    EXPECT_TRUE(log.entries().isEmpty());
}

// The rows stand in ascending code-unit order of their key paths and name
// the key table's paths.
TEST_P(DesktopClassDefaultsTest, TableRowsAreTheKeyTablesPathsInPathOrder)
{
    // Starts empty, so the first path must be non-empty; QString comparison goes by code unit, so
    // "A/B" sorts before "A/b" because 'B' (0x42) is less than 'b' (0x62).
    QString previous;
    for (const DesktopMemberRow& row : dataclasstest::desktopMemberRows(GetParam())) {
        const QString path = QString::fromLatin1(row.path);
        EXPECT_EQ(autoGenKeyName(static_cast<quint32>(row.key)), path);
        EXPECT_LT(previous, path);
        previous = path;
    }
}

TEST_P(DesktopClassDefaultsTest, MetaObjectHoldsTheTableInItsOrderAndNothingElse)
{
    const dataclasstest::DesktopClassInfo& info = dataclasstest::desktopClassInfo(GetParam());
    const std::unique_ptr<QObject> object = make(GetParam());
    const QMetaObject& meta = *object->metaObject();
    EXPECT_STREQ(meta.className(), info.className);
    QStringList properties;
    // The offset skips properties inherited from base classes, so only the class's own properties
    // are compared with the rows.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        properties.append(QString::fromLatin1(meta.property(i).name()));
    QStringList expected;
    for (const DesktopMemberRow& row : dataclasstest::desktopMemberRows(GetParam()))
        expected.append(QString::fromLatin1(row.property));
    EXPECT_EQ(properties, expected);
    EXPECT_EQ(properties.size(), info.properties);
    QStringList methods;
    // The method list likewise starts at the class's own offset and must equal the expected names
    // in order.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        methods.append(QString::fromLatin1(meta.method(i).name()));
    EXPECT_EQ(methods, dataclasstest::desktopMethodNames(GetParam()));
    EXPECT_EQ(methods.size(), info.methods);

    AutoGenCommonBase& base = dataclasstest::commonBase(*object);
    EXPECT_STREQ(base.getClassName(), info.className);
    EXPECT_EQ(base.getClassType(), info.classType);
    // Casting to the class's own name yields the object itself.
    EXPECT_EQ(object->qt_metacast(info.className), object.get());
    // Material and program indexes answer -1 for all three classes.
    EXPECT_EQ(base.getMaterialIndex(), -1);
    EXPECT_EQ(base.getProgramIndex(), -1);
}

INSTANTIATE_TEST_SUITE_P(Classes, DesktopClassDefaultsTest,
                         ::testing::Values(DesktopClass::Desktop, DesktopClass::Link, DesktopClass::Collection),
                         [](const ::testing::TestParamInfo<DesktopClass>& info) {
                             // Test names are the class names, one test per class.
                             return std::string(dataclasstest::desktopClassInfo(info.param).className);
                         });

class DesktopClassIdentityTest : public DesktopClassFixture, public ::testing::Test
{
};

// Property 0, the void getters and the overlay flag of the two classes;
// neither shows its references to QML, and each answers them through the
// base.
TEST_F(DesktopClassIdentityTest, DesktopAndLinkShowNoReferences)
{
    // Set before make() so both objects take node d3 and index 4.
    references.node = QStringLiteral("d3");
    references.index = 4;
    const std::unique_ptr<QObject> desktop = make(DesktopClass::Desktop);
    const std::unique_ptr<QObject> link = make(DesktopClass::Link);
    const std::unique_ptr<QObject> collection = make(DesktopClass::Collection);
    const QMetaObject& desktopMeta = *desktop->metaObject();
    const QMetaObject& linkMeta = *link->metaObject();
    EXPECT_STREQ(desktopMeta.property(desktopMeta.propertyOffset()).name(), "desktop_Extended_ContextFile");
    EXPECT_STREQ(linkMeta.property(linkMeta.propertyOffset()).name(), "desktopListLinkArrayEntryRemoved");
    EXPECT_STREQ(collection->metaObject()->property(collection->metaObject()->propertyOffset()).name(),
                 "desktopCollection_Extended_ContextFile");
    for (QObject* object : {desktop.get(), link.get()}) {
        SCOPED_TRACE(object->metaObject()->className());
        const QMetaObject& meta = *object->metaObject();
        // The overlay flag is a property, yet none of the reference names is, so the references
        // are reachable only through the base getters.
        EXPECT_GE(meta.indexOfProperty("isOverlayDesktopUser"), 0);
        for (const char* reference : {"desktopNode", "resourceIndex", "userNode", "node", "materialIndex"})
            EXPECT_EQ(meta.indexOfProperty(reference), -1) << reference;
        EXPECT_EQ(dataclasstest::commonBase(*object).getNode(), QStringLiteral("d3"));
    }
    EXPECT_EQ(dataclasstest::commonBase(*link).getResourceIndex(), 4);
    // Changing the index after construction changes what the link answers, so the base reads the
    // index live rather than a copy.
    references.index = 6;
    EXPECT_EQ(dataclasstest::commonBase(*link).getResourceIndex(), 6);
    // Desktop has no index and answers -1; the collection answers an empty node as well.
    EXPECT_EQ(dataclasstest::commonBase(*desktop).getResourceIndex(), -1);
    EXPECT_EQ(dataclasstest::commonBase(*collection).getNode(), QString());
    EXPECT_EQ(dataclasstest::commonBase(*collection).getResourceIndex(), -1);

    QStringList withoutResult;
    // Collects every own "get" method with no result, in meta-object order.
    for (int i = desktopMeta.methodOffset(); i < desktopMeta.methodCount(); ++i) {
        const QMetaMethod method = desktopMeta.method(i);
        if (method.name().startsWith("get") && method.returnType() == QMetaType::Void)
            withoutResult.append(QString::fromLatin1(method.methodSignature()));
    }
    QStringList expected;
    for (const DesktopMemberRow& row : dataclasstest::desktopMemberRows(DesktopClass::Desktop)) {
        const QString getter = QStringLiteral("get") + dataclasstest::desktopAccessorStem(row);
        // A text row adds one void getter, a localised row its getter and its Keys getter; the
        // Desktop table yields 18 in total.
        if (row.type == MemberType::Text)
            expected << getter + QStringLiteral("()");
        if (row.type == MemberType::Localised)
            expected << getter + QStringLiteral("()") << getter + QStringLiteral("Keys()");
    }
    EXPECT_EQ(withoutResult, expected);
    EXPECT_EQ(withoutResult.size(), 18);
}

// With the key prefix on, prefix and delimiter are the node and "/"; off,
// both are empty; the collection's are empty either way.
TEST_F(DesktopClassIdentityTest, KeyPrefixAndDelimiterFollowTheFlag)
{
    for (DesktopClass cls : {DesktopClass::Desktop, DesktopClass::Link, DesktopClass::Collection}) {
        SCOPED_TRACE(dataclasstest::desktopClassInfo(cls).className);
        const std::unique_ptr<QObject> on =
            dataclasstest::makeDesktopObject(cls, &tree, &parser, &log, references, true);
        const std::unique_ptr<QObject> off =
            dataclasstest::makeDesktopObject(cls, &tree, &parser, &log, references, false);
        // Only Desktop and Link take a prefix; the collection's prefix and delimiter stay empty
        // even with the flag on.
        const bool prefixed = cls != DesktopClass::Collection;
        EXPECT_EQ(dataclasstest::commonBase(*on).getKeyPrefix(), prefixed ? QStringLiteral("d7") : QString());
        EXPECT_EQ(dataclasstest::commonBase(*on).getKeyDelimeter(), prefixed ? QStringLiteral("/") : QString());
        EXPECT_EQ(dataclasstest::commonBase(*off).getKeyPrefix(), QString());
        EXPECT_EQ(dataclasstest::commonBase(*off).getKeyDelimeter(), QString());
    }
}

// The default blocks in member order, the limit and register words from
// them, the starting shadows (flags and numbers at the preset, texts and
// localised names empty) and the text presets.
TEST_F(DesktopClassIdentityTest, DefaultBlocksAndStartingShadows)
{
    AutoGenIf_Desktop desktop(&tree, &parser, &log, &references.node, nullptr, true, 1);
    // The flag presets in member order: only Visible starts true.
    EXPECT_EQ((std::vector<bool>{desktop.mc_Extended_ContextFileRemoved_Preset,
                                 desktop.mcDescriptionAccessHideEnable_Preset, desktop.mcIsOverlayDesktopUser_Preset,
                                 desktop.mcDescriptionAccessReadOnly_Preset, desktop.mcDescriptionAccessVisible_Preset,
                                 desktop.mcDescriptionAccessinTrash_Preset}),
              (std::vector<bool>{false, false, false, false, true, false}));
    EXPECT_EQ(desktop.mcDescriptionPresentationOrder_Preset, 0);
    EXPECT_EQ(desktop.mcDescriptionPresentationOrder_Min, 0);
    EXPECT_EQ(desktop.mDescriptionPresentationOrderMin, 0);
    EXPECT_EQ(desktop.mDescriptionPresentationOrderReg, 0);
    EXPECT_EQ(desktop.mDescriptionPresentationOrderShadow, 0);
    // Shadows start at the presets for flags and numbers, so Visible's shadow is true and Order's
    // is 0.
    EXPECT_TRUE(desktop.mDescriptionAccessVisibleShadow);
    EXPECT_EQ(desktop.mDescriptionIdentificationVersion, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(desktop.mDescriptionIdentificationVersionShadow, QString());
    EXPECT_EQ(desktop.mDescriptionPresentationColour2Shadow, QString());
    EXPECT_EQ(AutoGenIf_Desktop::mcDescriptionIdentificationVersion_Preset, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(AutoGenIf_Desktop::mcDescriptionPresentationColour4_Preset, QStringLiteral("0"));

    // The Link constructor also takes the index pointer, unlike Desktop.
    AutoGenIf_Link link(&tree, &parser, &log, &references.node, &references.index, nullptr, true, 1);
    EXPECT_EQ((std::vector<bool>{link.mcListLinkArrayEntryRemoved_Preset, link.mcListLinkDescriptionAccessHideEnable_Preset,
                                 link.mcIsOverlayDesktopUser_Preset, link.mcListLinkDescriptionAccessReadOnly_Preset,
                                 link.mcListLinkDescriptionAccessVisible_Preset,
                                 link.mcListLinkDescriptionAccessinTrash_Preset}),
              (std::vector<bool>{false, false, false, false, true, false}));
    // Colour and Order of a link: presets, minimums and register words are all 0.
    EXPECT_EQ((std::vector<int>{link.mcListLinkDescriptionPresentationColour_Preset,
                                link.mcListLinkDescriptionPresentationColour_Min,
                                link.mcListLinkDescriptionPresentationOrder_Preset,
                                link.mcListLinkDescriptionPresentationOrder_Min, link.mListLinkDescriptionPresentationColourReg,
                                link.mListLinkDescriptionPresentationOrderReg}),
              (std::vector<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(link.mListLinkDescriptionPresentationIcon3Shadow, QString());
    // A localised shadow starts with no entries.
    EXPECT_TRUE(link.mListLinkDescriptionIdentificationLocShadow.entries().isEmpty());

    AutoGenIf_DesktopCollection collection(&tree, &parser, &log, nullptr, true, 0);
    EXPECT_FALSE(collection.mc_Extended_ContextFileRemoved_Preset);
    // The collection's selection starts as the empty text.
    EXPECT_EQ(collection.mSelectedDesktop, QString());
    EXPECT_TRUE(log.entries().isEmpty());
}

// The undo of a fresh object takes the starting shadows: the texts with a
// preset other than the empty text become empty, flags and numbers stay.
TEST_F(DesktopClassIdentityTest, UndoOfAFreshDesktopEmptiesTheTextsWithAPreset)
{
    AutoGenIf_Desktop desktop(&tree, &parser, &log, &references.node, nullptr, true, 1);
    ASSERT_TRUE(desktop.undo());
    EXPECT_EQ(desktop.getDesktopDescriptionIdentificationVersion(), QString());
    EXPECT_EQ(desktop.getDesktopDescriptionPresentationColour3(), QString());
    EXPECT_EQ(desktop.getDesktopDescriptionPresentationIcon(), QString());
    EXPECT_TRUE(desktop.getDesktopDescriptionAccessVisible());
    // Undo changes members only; the tree stays empty.
    EXPECT_EQ(tree, QJsonObject());
}

// The three patterns as the views use them (QRegExp, whole text): the code
// asks for 1 to 100 characters and admits "." after the first, the
// selection admits the empty text and no ".".
TEST_F(DesktopClassIdentityTest, ThePatternsAcceptWhatTheTablesSay)
{
    AutoGenIf_Desktop desktop(&tree, &parser, &log, &references.node, nullptr, true, 1);
    AutoGenIf_Link link(&tree, &parser, &log, &references.node, &references.index, nullptr, true, 1);
    AutoGenIf_DesktopCollection collection(&tree, &parser, &log, nullptr, true, 0);
    // Desktop, link and collection share the code pattern.
    const QString code = desktop.getDesktopDescriptionIdentificationCode_RegExp();
    EXPECT_EQ(link.getDesktopListLinkDescriptionIdentificationCode_RegExp(), code);
    EXPECT_EQ(collection.getDesktopCollectionSelectedDesktop_RegExp(), code);
    // The four selection members share one pattern.
    const QString selection = desktop.getDesktopSelectedUser_RegExp();
    for (const QString& other : {desktop.getDesktopSelectedMaterial_RegExp(), desktop.getDesktopSelectedProgram_RegExp(),
                                 desktop.getDesktopSelectedRCode_RegExp()})
        EXPECT_EQ(other, selection);
    const QString version = desktop.getDesktopDescriptionIdentificationVersion_RegExp();
    EXPECT_EQ(link.getDesktopListLinkDescriptionIdentificationVersion_RegExp(), version);

    struct PatternCase
    {
        QString pattern;
        QString text;
        bool matches;
    };
    const std::vector<PatternCase> cases = {
        {code, QString(), false},
        {code, QStringLiteral("Desk 1 (a)#+-_.x"), true},
        {code, QStringLiteral(".Desk"), false},
        {code, QStringLiteral("-x"), true},
        {code, QString(100, QLatin1Char('a')), true},
        {code, QString(101, QLatin1Char('a')), false},
        {code, QStringLiteral("D\u00e4"), false},
        {selection, QString(), true},
        {selection, QStringLiteral("User_1 (x)"), true},
        {selection, QStringLiteral("User.1"), false},
        {selection, QStringLiteral("-User"), false},
        {version, QStringLiteral("0.0.0.0"), true},
        {version, QStringLiteral("1.22.333.4"), true},
        {version, QStringLiteral("1.2.3"), false},
        {version, QStringLiteral("1.2.3.4444"), false},
    };
    // The whole text must match; matching only a prefix does not count.
    for (const PatternCase& c : cases)
        EXPECT_EQ(QRegExp(c.pattern).exactMatch(c.text), c.matches) << c.pattern.toStdString() << " / "
                                                                     << c.text.toStdString();
}

} // namespace
