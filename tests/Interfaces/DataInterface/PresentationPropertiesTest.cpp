// The presentation record: its QML surface, the values it takes from each
// source class (one case per class), the localised names with their English
// fallback, and the refresh of a listed element that keeps the flags it was
// added with.
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Desktop.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Double.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Dry.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Link.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Material.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_MaterialTemplate.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Press.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Single.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Sinter.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_User.h"
#include "Interfaces/DataInterface/LocalisationMap.h"
#include "tests/Interfaces/DataInterface/ClassTestEngine.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using dataclasstest::ClassTestEngine;

// What a source object is bound to.
struct SourceBinding
{
    // Each source is built with pointers into this binding, so the binding has to outlive every
    // source made from it.
    ClassTestEngine engine;
    QJsonObject tree;
    // The record copies this node at construction, so the expected records use "u7" unless a test
    // changes it first.
    QString node = QStringLiteral("u7");
    // Sources that take a material index read it through this pointer, which is why the expected
    // records show 2 for levelAIndex, resourceIndex and materialIndex.
    int materialIndex = 2;
    // Only the five program kinds receive this pointer; they report 3 as levelBIndex and
    // programIndex, and the other sources leave both at -1.
    int programIndex = 3;
    // The source-case test sets this from the case's expected "curve", so a program kind sees its
    // own kind name and every other source sees an empty string.
    QString curveName;
};

// The source classes take three constructor shapes, chosen at compile time by type, and each gets
// the same tree, parser, log and node pointers.
template <class Source> std::unique_ptr<Source> makeSource(SourceBinding& b)
{
    if constexpr (std::is_same_v<Source, AutoGenIf_User> || std::is_same_v<Source, AutoGenIf_Desktop>) {
        // User and desktop sources get no index pointers, which leaves all their index properties
        // at -1 in the record.
        return std::make_unique<Source>(&b.tree, &b.engine.parser, &b.engine.log, &b.node, nullptr, true, 1);
    } else if constexpr (std::is_same_v<Source, AutoGenIf_Material> ||
                         std::is_same_v<Source, AutoGenIf_MaterialTemplate> || std::is_same_v<Source, AutoGenIf_Link>) {
        // Material, template and link sources also get the material index, but no program index or
        // curve name.
        return std::make_unique<Source>(&b.tree, &b.engine.parser, &b.engine.log, &b.node, &b.materialIndex, nullptr,
                                        true, 1);
    } else {
        // The remaining types, the five program kinds, take the material index, the program index
        // and the curve name.
        return std::make_unique<Source>(&b.tree, &b.engine.parser, &b.engine.log, &b.node, &b.materialIndex,
                                        &b.programIndex, &b.curveName, nullptr, true, 1);
    }
}

// The source's members set by property name, its localised names by its
// setter; then the record built from it.
struct SourceValues
{
    // Each entry is applied with QObject::setProperty, so keys must be property names the source
    // class declares.
    QVariantMap members;
    // Name of an invokable on the source that takes a language and a text and returns whether it
    // stored the pair.
    QByteArray locSetter;
    // Pairs of language code and text, handed to the setter in this order.
    QList<std::pair<QString, QString>> names;
};

// A failed assertion here ends only this helper; the calling test carries on with whatever was set
// up to that point.
void setSourceValues(QObject& source, const SourceValues& values)
{
    // setProperty returns false for a name the class does not declare (Qt then adds a dynamic
    // property instead), so a misspelt key fails here rather than silently leaving the member
    // unset.
    for (auto it = values.members.constBegin(); it != values.members.constEnd(); ++it)
        ASSERT_TRUE(source.setProperty(it.key().toUtf8().constData(), it.value())) << it.key().toStdString();
    for (const auto& name : values.names) {
        bool stored = false;
        // The call is made by name, so it fails if the source has no invokable with exactly this
        // signature of two QString arguments returning bool.
        ASSERT_TRUE(QMetaObject::invokeMethod(&source, values.locSetter.constData(), Q_RETURN_ARG(bool, stored),
                                              Q_ARG(QString, name.first), Q_ARG(QString, name.second)));
        // A false return means the source refused the pair, and the case's localised-name
        // expectations would not hold.
        ASSERT_TRUE(stored) << name.first.toStdString();
    }
}

// The source is destroyed when this function returns, so every later read of the record shows that
// it holds its own copies of the values.
template <class Source>
std::unique_ptr<PresentationProperties> recordOf(SourceBinding& binding, const SourceValues& values, bool readOnly,
                                                 bool hiddenEnable)
{
    std::unique_ptr<Source> source = makeSource<Source>(binding);
    setSourceValues(*source, values);
    // The record gets no parent; the caller owns it through the returned pointer.
    return std::make_unique<PresentationProperties>(*source, readOnly, hiddenEnable, nullptr);
}

using RecordBuilder =
    std::function<std::unique_ptr<PresentationProperties>(SourceBinding&, const SourceValues&, bool, bool)>;

// Two languages, so a record built with them lists its keys as "de", "en" in sorted order.
const QList<std::pair<QString, QString>> kNames = {{QStringLiteral("en"), QStringLiteral("English")},
                                                   {QStringLiteral("de"), QStringLiteral("Deutsch")}};

// The record of a source that sets nothing: every property QML sees, plus
// the context path under "contextPath".
QVariantMap emptyRecord()
{
    // readOnly true and hiddenEnable false match the flags the source-case test passes, and each
    // -1 index marks a source that has no such index. order is a uint, so a plain 0 would compare
    // unequal to it as a QVariant.
    QVariantMap record{{"node", QStringLiteral("u7")},
                       {"levelAIndex", -1},
                       {"resourceIndex", -1},
                       {"materialIndex", -1},
                       {"levelBIndex", -1},
                       {"programIndex", -1},
                       {"code", QString()},
                       {"order", 0u},
                       {"readOnly", true},
                       {"hiddenEnable", false},
                       {"visible", true},
                       {"inTrash", false},
                       {"fromDesktop", false},
                       {"background", QString()},
                       {"colour", 0},
                       {"icon", QString()},
                       {"password", QString()},
                       {"curve", QString()},
                       {"desktopContext", QString()},
                       {"contextPath", QString()}};
    // The desktop colour texts and the link's resource texts stay empty for every source that does
    // not set them.
    for (const char* name : {"dcolour", "dcolour2", "dcolour3", "dcolour4", "dlExtName", "dlIcon", "dlIcon2", "dlIcon3",
                             "dlIcon4", "dlPath", "dlType"})
        record.insert(QLatin1String(name), QString());
    // Every source case stores kNames, so its records list these two keys.
    record.insert(QStringLiteral("locKeys"), QStringList{"de", "en"});
    return record;
}

// Overrides start from the empty record, so a case names only the values that differ; a misspelt
// key would add an entry and then fail the key comparison in the test.
QVariantMap recordWith(const QVariantMap& changes)
{
    QVariantMap record = emptyRecord();
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

// Starting at propertyOffset skips the properties inherited from QObject, such as objectName, so
// only the record's own QML surface is read.
QVariantMap recordValues(const PresentationProperties& record)
{
    QVariantMap values;
    const QMetaObject* meta = record.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        values.insert(QLatin1String(meta->property(i).name()), meta->property(i).read(&record));
    // The context path is not a property, so it is read through its getter and added under a key
    // of its own.
    values.insert(QStringLiteral("contextPath"), record.getContextPath());
    return values;
}

// One source class: how to build the record, what to set on the source, and the full map the
// record must read back.
struct SourceCase
{
    const char* name;
    RecordBuilder build;
    SourceValues values;
    QVariantMap expected;
};

// The five program kinds share one rule: code, order and look of the kind,
// the material and program index, the kind's name as the curve.
template <class Kind> SourceCase kindCase(const QString& kind, int order, uint expectedOrder)
{
    // For "Double" the prefix is "materialListProgramDouble", which with an upper-case first
    // letter gives the setter "setMaterialListProgramDoubleIdentificationLoc"; the replace runs on
    // a copy, so the member names keep the lower-case prefix.
    const QString prefix = QStringLiteral("materialListProgram") + kind;
    return SourceCase{"program kind",
                      recordOf<Kind>,
                      {{{prefix + "IdentificationCode", QString("P-" + kind)},
                        {prefix + "PresentationOrder", order},
                        {prefix + "PresentationBackground", QString("bg-" + kind)},
                        {prefix + "PresentationColour", 5},
                        {prefix + "PresentationIcon", QString("icon-" + kind)}},
                       QString("set" + QString(prefix).replace(0, 1, 'M') + "IdentificationLoc").toLatin1(),
                       kNames},
                      recordWith({{"code", QString("P-" + kind)},
                                  {"levelAIndex", 2},
                                  {"resourceIndex", 2},
                                  {"materialIndex", 2},
                                  {"levelBIndex", 3},
                                  {"programIndex", 3},
                                  {"order", expectedOrder},
                                  {"background", QString("bg-" + kind)},
                                  {"colour", 5},
                                  {"icon", QString("icon-" + kind)},
                                  {"curve", kind}})};
}

// Each case sets a few members on a fresh source and lists every value that differs from the empty
// record.
std::vector<SourceCase> sourceCases()
{
    std::vector<SourceCase> cases;
    // A user has no index pointers, so all five indices stay -1; its visible flag, trash flag and
    // overlay flag map directly to visible, inTrash and fromDesktop.
    cases.push_back({"user",
                     recordOf<AutoGenIf_User>,
                     {{{"userIdentificationCode", QStringLiteral("Ulrike")},
                       {"user_Extended_ContextPath", QStringLiteral("/user/Ulrike/Ulrike.xml")},
                       {"userPresentationOrder", 7},
                       {"userAccessVisible", false},
                       {"userAccessinTrash", true},
                       {"isOverlayDesktopUser", true},
                       {"userPresentationBackground", QStringLiteral("bg-user")},
                       {"userPresentationColour", 5},
                       {"userPresentationIcon", QStringLiteral("icon-user")},
                       {"userAccessPassword", QStringLiteral("1234")}},
                      "setUserIdentificationLoc",
                      kNames},
                     recordWith({{"code", QStringLiteral("Ulrike")},
                                 {"contextPath", QStringLiteral("/user/Ulrike/Ulrike.xml")},
                                 {"order", 7u},
                                 {"visible", false},
                                 {"inTrash", true},
                                 {"fromDesktop", true},
                                 {"background", QStringLiteral("bg-user")},
                                 {"colour", 5},
                                 {"icon", QStringLiteral("icon-user")},
                                 {"password", QStringLiteral("1234")}})});
    // A material sets no visible or trash member, so visible stays true and inTrash false; its
    // overlay flag becomes fromDesktop.
    cases.push_back({"material",
                     recordOf<AutoGenIf_Material>,
                     {{{"materialDescriptionIdentificationCode", QStringLiteral("Zirconia")},
                       {"material_Extended_ContextPath", QStringLiteral("/user/Ulrike/Zirconia.xml")},
                       {"materialDescriptionPresentationOrder", 7},
                       {"isOverlayDesktopMaterial", true},
                       {"materialDescriptionPresentationBackground", QStringLiteral("bg-material")},
                       {"materialDescriptionPresentationColour", 5},
                       {"materialDescriptionPresentationIcon", QStringLiteral("icon-material")}},
                      "setMaterialDescriptionIdentificationLoc",
                      kNames},
                     recordWith({{"code", QStringLiteral("Zirconia")},
                                 {"contextPath", QStringLiteral("/user/Ulrike/Zirconia.xml")},
                                 {"levelAIndex", 2},
                                 {"resourceIndex", 2},
                                 {"materialIndex", 2},
                                 {"order", 7u},
                                 {"fromDesktop", true},
                                 {"background", QStringLiteral("bg-material")},
                                 {"colour", 5},
                                 {"icon", QStringLiteral("icon-material")}})});
    // A template's look comes from its PreDefined members rather than Presentation ones, and with
    // no overlay member fromDesktop stays false.
    cases.push_back({"material template",
                     recordOf<AutoGenIf_MaterialTemplate>,
                     {{{"materialTemplateIdentificationCode", QStringLiteral("Glaze")},
                       {"materialTemplate_Extended_ContextPath", QStringLiteral("/user/Ulrike/Templates.xml")},
                       {"materialTemplatePreDefinedOrder", 7},
                       {"materialTemplatePreDefinedBackground", QStringLiteral("bg-template")},
                       {"materialTemplatePreDefinedColour", 5},
                       {"materialTemplatePreDefinedIcon", QStringLiteral("icon-template")}},
                      "setMaterialTemplateIdentificationLoc",
                      kNames},
                     recordWith({{"code", QStringLiteral("Glaze")},
                                 {"contextPath", QStringLiteral("/user/Ulrike/Templates.xml")},
                                 {"levelAIndex", 2},
                                 {"resourceIndex", 2},
                                 {"materialIndex", 2},
                                 {"order", 7u},
                                 {"background", QStringLiteral("bg-template")},
                                 {"colour", 5},
                                 {"icon", QStringLiteral("icon-template")}})});
    cases.push_back(kindCase<AutoGenIf_Double>(QStringLiteral("Double"), 7, 7u));
    cases.push_back(kindCase<AutoGenIf_Dry>(QStringLiteral("Dry"), 7, 7u));
    cases.push_back(kindCase<AutoGenIf_Press>(QStringLiteral("Press"), 7, 7u));
    cases.push_back(kindCase<AutoGenIf_Single>(QStringLiteral("Single"), 7, 7u));
    // The order -1 comes back as the uint 4294967295, which is 2^32 - 1, the unsigned value of -1.
    cases.push_back(kindCase<AutoGenIf_Sinter>(QStringLiteral("Sinter"), -1, 4294967295u));
    // A desktop and a link: always visible and from a desktop whatever their
    // flags, colour 0; the desktop's four colour texts and its context path
    // twice; the link's index, its resource and its first icon twice.
    cases.push_back({"desktop",
                     recordOf<AutoGenIf_Desktop>,
                     {{{"desktopDescriptionIdentificationCode", QStringLiteral("Desk-1")},
                       {"desktop_Extended_ContextPath", QStringLiteral("/data/desktop/Desk1/Desktop.xml")},
                       {"desktopDescriptionPresentationOrder", 7},
                       {"desktopDescriptionAccessVisible", false},
                       {"desktopDescriptionAccessinTrash", true},
                       {"isOverlayDesktopUser", false},
                       {"desktopDescriptionPresentationBackground", QStringLiteral("bg-desktop")},
                       {"desktopDescriptionPresentationColour", QStringLiteral("c1")},
                       {"desktopDescriptionPresentationColour2", QStringLiteral("c2")},
                       {"desktopDescriptionPresentationColour3", QStringLiteral("c3")},
                       {"desktopDescriptionPresentationColour4", QStringLiteral("c4")},
                       {"desktopDescriptionPresentationIcon", QStringLiteral("icon-desktop")},
                       {"desktopDescriptionAccessPassword", QStringLiteral("secret")}},
                      "setDesktopDescriptionIdentificationLoc",
                      kNames},
                     recordWith({{"code", QStringLiteral("Desk-1")},
                                 {"contextPath", QStringLiteral("/data/desktop/Desk1/Desktop.xml")},
                                 {"desktopContext", QStringLiteral("/data/desktop/Desk1/Desktop.xml")},
                                 {"order", 7u},
                                 {"inTrash", true},
                                 {"fromDesktop", true},
                                 {"background", QStringLiteral("bg-desktop")},
                                 {"dcolour", QStringLiteral("c1")},
                                 {"dcolour2", QStringLiteral("c2")},
                                 {"dcolour3", QStringLiteral("c3")},
                                 {"dcolour4", QStringLiteral("c4")},
                                 {"icon", QStringLiteral("icon-desktop")},
                                 {"password", QStringLiteral("secret")}})});
    // The link has no context path member set, so contextPath stays empty, and without a program
    // index its levelBIndex and programIndex stay -1.
    cases.push_back({"desktop link",
                     recordOf<AutoGenIf_Link>,
                     {{{"desktopListLinkDescriptionIdentificationCode", QStringLiteral("Link-1")},
                       {"desktopListLinkDescriptionPresentationOrder", 4},
                       {"desktopListLinkDescriptionAccessVisible", false},
                       {"desktopListLinkDescriptionAccessinTrash", true},
                       {"desktopListLinkDescriptionPresentationBackground", QStringLiteral("bg-link")},
                       {"desktopListLinkDescriptionPresentationColour", 5},
                       {"desktopListLinkDescriptionPresentationIcon", QStringLiteral("i1")},
                       {"desktopListLinkDescriptionPresentationIcon2", QStringLiteral("i2")},
                       {"desktopListLinkDescriptionPresentationIcon3", QStringLiteral("i3")},
                       {"desktopListLinkDescriptionPresentationIcon4", QStringLiteral("i4")},
                       {"desktopListLinkDescriptionAccessPassword", QStringLiteral("pin")},
                       {"desktopListLinkResourceExtName", QStringLiteral("Manual.pdf")},
                       {"desktopListLinkResourcePath", QStringLiteral("docs/manual.pdf")},
                       {"desktopListLinkResourceType", QStringLiteral("pdf")}},
                      "setDesktopListLinkDescriptionIdentificationLoc",
                      kNames},
                     recordWith({{"code", QStringLiteral("Link-1")},
                                 {"levelAIndex", 2},
                                 {"resourceIndex", 2},
                                 {"materialIndex", 2},
                                 {"order", 4u},
                                 {"inTrash", true},
                                 {"fromDesktop", true},
                                 {"background", QStringLiteral("bg-link")},
                                 {"icon", QStringLiteral("i1")},
                                 {"dlIcon", QStringLiteral("i1")},
                                 {"dlIcon2", QStringLiteral("i2")},
                                 {"dlIcon3", QStringLiteral("i3")},
                                 {"dlIcon4", QStringLiteral("i4")},
                                 {"password", QStringLiteral("pin")},
                                 {"dlExtName", QStringLiteral("Manual.pdf")},
                                 {"dlPath", QStringLiteral("docs/manual.pdf")},
                                 {"dlType", QStringLiteral("pdf")}})});
    return cases;
}

// Each case builds its own binding and source, so no values carry over from one case to the next.
TEST(PresentationPropertiesTest, EachSourceFillsTheRecordByItsRow)
{
    for (const SourceCase& c : sourceCases()) {
        // The trace names both the case and its code, because all five program kinds share the
        // name "program kind".
        SCOPED_TRACE(c.name + std::string(" ") + c.expected.value("code").toString().toStdString());
        SourceBinding binding;
        ASSERT_TRUE(binding.engine.loaded);
        // A key missing from expected reads as an empty string here, which gives the non-program
        // sources an empty curve name.
        binding.curveName = c.expected.value("curve").toString();
        // The flags true and false are the ones emptyRecord expects for readOnly and hiddenEnable.
        const std::unique_ptr<PresentationProperties> record = c.build(binding, c.values, true, false);
        const QVariantMap actual = recordValues(*record);
        // Comparing the sorted key lists first reports a property that is missing or extra, apart
        // from any value that differs.
        EXPECT_EQ(actual.keys(), c.expected.keys());
        // Values are compared as QVariants, so the type counts as well as the text: an int 7 does
        // not equal the uint 7 an order reads as.
        for (auto it = c.expected.constBegin(); it != c.expected.constEnd(); ++it)
            EXPECT_EQ(actual.value(it.key()), it.value())
                << it.key().toStdString() << ": '" << actual.value(it.key()).toString().toStdString() << "', expected '"
                << it.value().toString().toStdString() << "'";
        // Every case stored kNames, so German has its own text.
        EXPECT_EQ(record->getLoc(QStringLiteral("de")), QStringLiteral("Deutsch"));
        // recordOf passes no parent.
        EXPECT_EQ(record->parent(), nullptr);
    }
}

// A desktop's and a link's records take the objects' current members, not
// what the tree holds.
TEST(PresentationPropertiesTest, DesktopAndLinkRecordsTakeTheCurrentMembers)
{
    SourceBinding binding;
    ASSERT_TRUE(binding.engine.loaded);
    // The node is given an empty object in the tree before the sources are created on it.
    binding.tree.insert(binding.node, QJsonObject());
    // The link reads this index through its pointer.
    binding.materialIndex = 0;
    std::unique_ptr<AutoGenIf_Desktop> desktop = makeSource<AutoGenIf_Desktop>(binding);
    std::unique_ptr<AutoGenIf_Link> link = makeSource<AutoGenIf_Link>(binding);
    desktop->setDesktopDescriptionIdentificationCode(QStringLiteral("stored"));
    link->setDesktopListLinkResourcePath(QStringLiteral("stored.png"));
    // After resetJson the first values are what the tree holds; the setters that follow change
    // only the objects' members.
    ASSERT_TRUE(desktop->resetJson());
    ASSERT_TRUE(link->resetJson());
    desktop->setDesktopDescriptionIdentificationCode(QStringLiteral("current"));
    link->setDesktopListLinkResourcePath(QStringLiteral("current.png"));
    // Temporary records are enough here, since only the getter is read before they are destroyed.
    EXPECT_EQ(PresentationProperties(*desktop, false, false, nullptr).getCode(), QStringLiteral("current"));
    EXPECT_EQ(PresentationProperties(*link, false, false, nullptr).getDlPath(), QStringLiteral("current.png"));
}

// The record keeps its own copy of the node: re-pointing the source later
// does not move it.
TEST(PresentationPropertiesTest, RecordKeepsTheValuesItWasBuiltWith)
{
    SourceBinding binding;
    ASSERT_TRUE(binding.engine.loaded);
    AutoGenIf_Material material(&binding.tree, &binding.engine.parser, &binding.engine.log, &binding.node,
                                &binding.materialIndex, nullptr, true, 1);
    material.setMaterialDescriptionIdentificationCode(QStringLiteral("Zirconia"));
    QObject parent;
    // The parent owns the record and deletes it on leaving scope; it is declared after the
    // material, so it is destroyed first and the record never outlives its source.
    auto* record = new PresentationProperties(material, false, true, &parent);
    // These changes come after construction, so the node, index and code the record returns must
    // be the ones copied then: "u7", 2 and "Zirconia".
    binding.node = QStringLiteral("u8");
    binding.materialIndex = 0;
    material.setMaterialDescriptionIdentificationCode(QStringLiteral("Other"));
    EXPECT_EQ(record->parent(), &parent);
    EXPECT_EQ(record->getNode(), QStringLiteral("u7"));
    EXPECT_EQ(record->getLevelAIndex(), 2);
    EXPECT_EQ(record->getCode(), QStringLiteral("Zirconia"));
    // false and true are the flags passed to the constructor here.
    EXPECT_FALSE(record->getReadOnly());
    EXPECT_TRUE(record->getHiddenEnable());
}

TEST(PresentationPropertiesTest, MetaObjectOffersReadOnlyPropertiesAndOneNotifySignal)
{
    const QMetaObject& meta = PresentationProperties::staticMetaObject;
    EXPECT_STREQ(meta.className(), "PresentationProperties");
    const QList<std::pair<const char*, const char*>> expected = {
        {"node", "QString"},      {"levelAIndex", "int"},    {"resourceIndex", "int"},   {"materialIndex", "int"},
        {"levelBIndex", "int"},   {"programIndex", "int"},   {"code", "QString"},        {"order", "uint"},
        {"readOnly", "bool"},     {"hiddenEnable", "bool"},  {"visible", "bool"},        {"inTrash", "bool"},
        {"fromDesktop", "bool"},  {"background", "QString"}, {"colour", "int"},          {"dcolour", "QString"},
        {"dcolour2", "QString"},  {"dcolour3", "QString"},   {"dcolour4", "QString"},    {"icon", "QString"},
        {"password", "QString"},  {"curve", "QString"},      {"locKeys", "QStringList"}, {"desktopContext", "QString"},
        {"dlExtName", "QString"}, {"dlIcon", "QString"},     {"dlIcon2", "QString"},     {"dlIcon3", "QString"},
        {"dlIcon4", "QString"},   {"dlPath", "QString"},     {"dlType", "QString"}};
    // Counting from propertyOffset leaves out QObject's own properties, giving the record's 31
    // properties checked in declaration order.
    ASSERT_EQ(meta.propertyCount() - meta.propertyOffset(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QMetaProperty property = meta.property(meta.propertyOffset() + i);
        SCOPED_TRACE(i);
        EXPECT_STREQ(property.name(), expected.at(i).first);
        EXPECT_STREQ(property.typeName(), expected.at(i).second);
        // None is writable, which is also why QML assignment fails in the QML test.
        EXPECT_FALSE(property.isWritable());
        const bool isCode = QByteArray(property.name()) == "code";
        // code is the only property with a notify signal.
        EXPECT_EQ(property.hasNotifySignal(), isCode);
        if (isCode) {
            EXPECT_EQ(property.notifySignal().methodSignature(), QByteArray("xCode()"));
        }
    }
    // Beyond QObject the class declares two methods: the xCode signal first, then the invokable
    // getLoc.
    ASSERT_EQ(meta.methodCount() - meta.methodOffset(), 2);
    const QMetaMethod signal = meta.method(meta.methodOffset());
    EXPECT_EQ(signal.methodSignature(), QByteArray("xCode()"));
    EXPECT_EQ(signal.methodType(), QMetaMethod::Signal);
    const QMetaMethod getLoc = meta.method(meta.methodOffset() + 1);
    EXPECT_EQ(getLoc.methodSignature(), QByteArray("getLoc(QString)"));
    EXPECT_EQ(getLoc.methodType(), QMetaMethod::Method);
    // The parameter name is kept in the meta-object, so QML can see it.
    EXPECT_EQ(getLoc.parameterNames(), QList<QByteArray>{"qsLang"});
    EXPECT_STREQ(getLoc.typeName(), "QString");
}

// One stored set of names, the language asked for, the text expected and the keys the record
// lists.
struct LocCase
{
    const char* name;
    QList<std::pair<QString, QString>> names;
    QString lang;
    QString expected;
    QStringList keys;
};

TEST(PresentationPropertiesTest, LocalisedNameFallsBackToEnglish)
{
    // An empty German text falls back to English but still lists "de" as a key; with only French
    // stored, German gets an empty answer because there is no English to fall back to.
    const std::vector<LocCase> cases = {
        {"own language", {{"en", "Opaque"}, {"de", "Opak"}}, "de", "Opak", {"de", "en"}},
        {"missing language", {{"en", "Opaque"}}, "de", "Opaque", {"en"}},
        {"empty text", {{"en", "Opaque"}, {"de", ""}}, "de", "Opaque", {"de", "en"}},
        {"neither", {{"fr", "Opaque"}}, "de", "", {"fr"}},
        {"no names", {}, "en", "", {}},
    };
    for (const LocCase& c : cases) {
        SCOPED_TRACE(c.name);
        SourceBinding binding;
        ASSERT_TRUE(binding.engine.loaded);
        const std::unique_ptr<PresentationProperties> record =
            recordOf<AutoGenIf_User>(binding, {{}, "setUserIdentificationLoc", c.names}, false, false);
        EXPECT_EQ(record->getLoc(c.lang), c.expected);
        EXPECT_EQ(record->getLocKeys(), c.keys);
    }
}

// The record keeps its names apart from the source's map: for every valid
// language code, with the names stored in the reverse of the schema's order
// and one of them empty, the record answers as the map's own lookup with the
// English fallback does, and lists the codes in ascending order.
TEST(PresentationPropertiesTest, LocalisedNamesAnswerAsTheSourceMapForEveryLanguage)
{
    SourceBinding binding;
    ASSERT_TRUE(binding.engine.loaded);
    // mqslEnum is read as the full list of valid language codes.
    const QStringList codes = LocalisationMap::mqslEnum;
    // More than two codes are needed so that the empty entry at index 1 is neither the only entry
    // nor the whole of the rest.
    ASSERT_GT(codes.size(), 2);
    SourceValues values{{}, "setDesktopListLinkDescriptionIdentificationLoc", {}};
    // Codes are stored from last to first, and the one at index 1 gets an empty text to exercise
    // the English fallback.
    for (auto code = codes.crbegin(); code != codes.crend(); ++code)
        values.names.append({*code, *code == codes.at(1) ? QString() : QStringLiteral("Name ") + *code});
    std::unique_ptr<AutoGenIf_Link> link = makeSource<AutoGenIf_Link>(binding);
    setSourceValues(*link, values);
    const PresentationProperties record(*link, false, false, nullptr);
    // The source's own map is the reference the record is checked against.
    const LocalisationMap& map = link->getDesktopListLinkDescriptionIdentificationLoc();

    QStringList sorted = codes;
    // The expected keys are sorted case-sensitively, whatever order they were stored in.
    sorted.sort(Qt::CaseSensitive);
    EXPECT_EQ(record.getLocKeys(), sorted);
    // "xx" and the empty string are not valid codes, so the map has no text for them and the
    // English one is expected.
    for (const QString& lang : codes + QStringList{QStringLiteral("xx"), QString()}) {
        SCOPED_TRACE(lang.toStdString());
        const QString& text = map.value(lang);
        // An empty or missing text falls back to the map's English value.
        EXPECT_EQ(record.getLoc(lang), text.isEmpty() ? map.value(QStringLiteral("en")) : text);
    }
}

// One value serves for the element's readOnly, hiddenEnable and overlay flags, and the refresh
// uses its opposite.
struct RefreshCase
{
    const char* name;
    bool elementFlags;
};

// A listed element refreshed from a record of the edited material: every
// value follows the record but the three flags the element was added with,
// and nothing is emitted, not even for the new code.
TEST(PresentationPropertiesTest, RefreshKeepsTheFlagsAndEmitsNothing)
{
    // Running with both flag values shows that the element keeps its flags instead of just
    // happening to match the refresh.
    for (const RefreshCase& c : {RefreshCase{"flags set", true}, RefreshCase{"flags clear", false}}) {
        SCOPED_TRACE(c.name);
        SourceBinding binding;
        ASSERT_TRUE(binding.engine.loaded);
        QObject parent;
        AutoGenIf_Material material(&binding.tree, &binding.engine.parser, &binding.engine.log, &binding.node,
                                    &binding.materialIndex, nullptr, true, 1);
        setSourceValues(material, {{{"materialDescriptionIdentificationCode", QStringLiteral("Zirconia")},
                                    {"isOverlayDesktopMaterial", c.elementFlags}},
                                   "setMaterialDescriptionIdentificationLoc",
                                   kNames});
        // The element is built with the case's flags and a parent, as an element added to a list
        // would be.
        PresentationProperties element(material, c.elementFlags, c.elementFlags, &parent);
        int emitted = 0;
        // Counts any xCode signal fired by the assignment below.
        QObject::connect(&element, &PresentationProperties::xCode, [&emitted] { ++emitted; });

        // The record reads the index at construction, so the refresh will report levelAIndex 4.
        binding.materialIndex = 4;
        // No names are passed this time; the overlay flag is flipped so the refresh's fromDesktop
        // differs from the element's.
        setSourceValues(material, {{{"materialDescriptionIdentificationCode", QStringLiteral("Lithium")},
                                    {"materialDescriptionPresentationOrder", 9},
                                    {"isOverlayDesktopMaterial", !c.elementFlags}},
                                   "setMaterialDescriptionIdentificationLoc",
                                   {}});
        // After this only English remains in the source's map.
        material.remMaterialDescriptionIdentificationLoc(QStringLiteral("de"));
        const PresentationProperties refresh(material, !c.elementFlags, !c.elementFlags, nullptr);
        // Before the assignment the element still lists both languages even though the source has
        // dropped German, so it holds its own names.
        EXPECT_EQ(element.getLocKeys(), QStringList({"de", "en"}));
        // The assignment takes every value from the refresh except readOnly, hiddenEnable and
        // fromDesktop, keeps the parent, and emits nothing.
        element = refresh;

        // The expected map is the refresh's values with the element's three original flags put
        // back.
        QVariantMap expected = recordValues(refresh);
        expected.insert(QStringLiteral("readOnly"), c.elementFlags);
        expected.insert(QStringLiteral("hiddenEnable"), c.elementFlags);
        expected.insert(QStringLiteral("fromDesktop"), c.elementFlags);
        EXPECT_EQ(recordValues(element), expected);
        EXPECT_EQ(element.getCode(), QStringLiteral("Lithium"));
        EXPECT_EQ(element.getLevelAIndex(), 4);
        EXPECT_EQ(element.getLocKeys(), QStringList({"en"}));
        // With German gone after the refresh, the lookup falls back to English.
        EXPECT_EQ(element.getLoc(QStringLiteral("de")), QStringLiteral("English"));
        EXPECT_EQ(element.parent(), &parent);
        EXPECT_EQ(emitted, 0);
    }
}

// QML reads the record's properties and its localised names and cannot
// write any property.
TEST(PresentationPropertiesTest, QmlReadsTheRecordAndCannotWriteIt)
{
    SourceBinding binding;
    ASSERT_TRUE(binding.engine.loaded);
    binding.curveName = QStringLiteral("Dry");
    const std::unique_ptr<PresentationProperties> record =
        recordOf<AutoGenIf_Dry>(binding,
                                {{{"materialListProgramDryIdentificationCode", QStringLiteral("Quick dry")}},
                                 "setMaterialListProgramDryIdentificationLoc",
                                 kNames},
                                false, true);
    QQmlEngine qml;
    // The record is exposed to QML under the name "item" without passing ownership.
    qml.rootContext()->setContextProperty(QStringLiteral("item"), record.get());
    // Each evaluation must fail exactly when fails is true, and it returns whatever value QML
    // produced.
    const auto evaluate = [&qml](const QString& expression, bool fails = false) {
        QQmlExpression qmlExpression(qml.rootContext(), nullptr, expression);
        const QVariant value = qmlExpression.evaluate();
        EXPECT_EQ(qmlExpression.hasError(), fails) << expression.toStdString();
        return value;
    };
    EXPECT_EQ(evaluate(QStringLiteral("item.code")), QVariant(QStringLiteral("Quick dry")));
    EXPECT_EQ(evaluate(QStringLiteral("item.curve")), QVariant(QStringLiteral("Dry")));
    // The material index 2 and the program index 3 add up to 5.
    EXPECT_EQ(evaluate(QStringLiteral("item.resourceIndex + item.programIndex")).toInt(), 5);
    // Matches the flags passed to recordOf above: readOnly false and hiddenEnable true.
    EXPECT_EQ(evaluate(QStringLiteral("item.hiddenEnable && !item.readOnly")), QVariant(true));
    // No French text is stored, so getLoc falls back to English.
    EXPECT_EQ(evaluate(QStringLiteral("item.getLoc('fr')")), QVariant(QStringLiteral("English")));
    // locKeys arrives in JavaScript as an array, so join works on it.
    EXPECT_EQ(evaluate(QStringLiteral("item.locKeys.join(',')")), QVariant(QStringLiteral("de,en")));
    // The property is read-only, so the assignment raises an error instead of changing the value.
    evaluate(QStringLiteral("item.order = 3"), true);
    // The failed write leaves the order at its default of 0.
    EXPECT_EQ(record->getOrder(), 0u);
    // The context no longer refers to the record once the reference is cleared.
    qml.rootContext()->setContextProperty(QStringLiteral("item"), nullptr);
}

} // namespace
