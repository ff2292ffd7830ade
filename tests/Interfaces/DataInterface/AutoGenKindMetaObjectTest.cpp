// The meta-objects of the program kinds and the program choice: sizes, the
// eight data operations first, then the getters with their facets and then
// the setters, both in key order (the key table's order of the kind's keys),
// the parameter names, which getters give QML no result, no change signals,
// the reference properties last and the cast to the common base.
#include "Interfaces/DataInterface/Generated/AutoGenIf_Double.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Dry.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Press.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_ProgramChoice.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Single.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Sinter.h"
#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"

#include <QMap>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Each constructor gets these addresses; curve holds "Dry" for every kind, not only for
// AutoGenIf_Dry.
QString node = QStringLiteral("u1");
int material = 0;
int program = 0;
QString curve = QStringLiteral("Dry");

// The meta-object layout expected for one class.
struct MetaCase
{
    const char* name;
    std::function<std::unique_ptr<QObject>()> make;
    // The value getClassType() must return through the common base.
    int classType;
    // Counts of own properties and methods, i.e. those after the offsets inherited from the base
    // classes.
    int properties;
    int methods;
    quint32 nodeKey; // the kind node; 0 for the program choice
    // The kind's keys are nodeKey + 1 through lastKey, e.g. 469 to 502 for Dry, 34 keys.
    quint32 lastKey;
    QStringList voidGetters; // after "getMaterialListProgram<kind>"
    // Properties that must close the property list, in exactly this order.
    QStringList references;
};

template <typename Kind> std::unique_ptr<QObject> makeKind()
{
    // No tree, parser or log; only the meta-object and the base cast are examined.
    return std::make_unique<Kind>(nullptr, nullptr, nullptr, &node, &material, &program, &curve, nullptr, true, 1);
}

// Entries are signatures with the "getMaterialListProgram<kind>" prefix cut off, matched against
// the getters whose return type is void.
const QStringList kCommonVoidGetters = {"IdentificationCode()",     "IdentificationLoc()",
                                        "IdentificationLocKeys()",  "IdentificationVersion()",
                                        "PresentationBackground()", "PresentationIcon()"};
// The four reference properties every kind ends with; they must not be writable.
const QStringList kKindReferences = {"userNode", "materialIndex", "programIndex", "curveName"};

std::vector<MetaCase> metaCases()
{
    return {
        {"AutoGenIf_Double", makeKind<AutoGenIf_Double>, 3, 58, 270, 400, 467, kCommonVoidGetters, kKindReferences},
        {"AutoGenIf_Dry", makeKind<AutoGenIf_Dry>, 4, 29, 117, 468, 502, kCommonVoidGetters, kKindReferences},
        {"AutoGenIf_Press", makeKind<AutoGenIf_Press>, 5, 36, 151, 503, 544,
         kCommonVoidGetters + QStringList{"ProcessPressPressureLevel1()", "ProcessPressPressureLevel2()"},
         kKindReferences},
        {"AutoGenIf_Single", makeKind<AutoGenIf_Single>, 6, 47, 215, 545, 598, kCommonVoidGetters, kKindReferences},
        {"AutoGenIf_Sinter", makeKind<AutoGenIf_Sinter>, 7, 74, 324, 599, 688,
         kCommonVoidGetters + QStringList{"ProcessCoolingCoolingMode()"}, kKindReferences},
        {"AutoGenIf_ProgramChoice",
         [] {
             // The program choice constructor takes no curve pointer; with no keys of its own, its
             // node and last keys are 0 and it has only three references.
             return std::make_unique<AutoGenIf_ProgramChoice>(nullptr, nullptr, nullptr, &node, &material, &program,
                                                              nullptr, true, 1);
         },
         8,
         3,
         8,
         0,
         0,
         {},
         {"userNode", "materialIndex", "programIndex"}},
    };
}

// Starting at methodOffset skips inherited methods, so index 0 is the class's first own method.
QList<QMetaMethod> ownMethods(const QMetaObject& meta)
{
    QList<QMetaMethod> methods;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        methods.append(meta.method(i));
    return methods;
}

// Same as ownMethods, for property names.
QStringList ownProperties(const QMetaObject& meta)
{
    QStringList names;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        names.append(QString::fromLatin1(meta.property(i).name()));
    return names;
}

// The property of every key of the kind that has one, in key order: the
// key path joined, "_MaterialCollection" written "material"; a localised
// name by its Keys property.
QStringList keyOrderedProperties(const MetaCase& c, const QStringList& properties)
{
    QStringList names;
    // Walks every key of the kind in table order; a key with neither a property nor a Keys
    // property is skipped.
    for (quint32 key = c.nodeKey + 1; key <= c.lastKey; ++key) {
        QStringList parts = autoGenKeyName(key).split(QLatin1Char('/'));
        parts.first() = QStringLiteral("material");
        // For the path "_MaterialCollection/List/Program/Dry/Process/Burn/Temp", the parts join to
        // "materialListProgramDryProcessBurnTemp".
        const QString name = parts.join(QString());
        if (properties.contains(name))
            names.append(name);
        else if (properties.contains(name + QStringLiteral("Keys")))
            names.append(name + QStringLiteral("Keys"));
    }
    return names;
}

// The key name an accessor belongs to: its name without the prefix, without
// a facet and without the Keys ending of a localised name, first letter low.
QString accessedName(const QMetaMethod& method)
{
    // The lazy middle group leaves any suffix to the optional group, so
    // "getMaterialListProgramDryProcessBurnTemp_Min" captures
    // "MaterialListProgramDryProcessBurnTemp"; "_RegExp" still matches whole because "_Reg" then
    // fails at the end anchor.
    static const QRegularExpression accessor(
        QStringLiteral("^(get|set|rem|dump)(.*?)(_MinLen|_MaxLen|_Min|_Max|_Preset|_Fixed|_Reg|_RegExp|Keys)?$"));
    QString name = accessor.match(QString::fromLatin1(method.name())).captured(2);
    // A lower-case first letter makes the name match the property names, which start with
    // "material".
    name[0] = name[0].toLower();
    return name;
}

// Merges runs of equal adjacent names, so one key's getter and its facets count once; a key whose
// accessors are split into two runs would appear twice and fail the comparison.
QStringList collapsed(const QStringList& names)
{
    QStringList result;
    for (const QString& name : names) {
        if (result.isEmpty() || result.last() != name)
            result.append(name);
    }
    return result;
}

// Ranks 1 to 7 give the order facets must follow after their getter; 0 for no facet. _Preset and
// _Fixed share rank 5, and "_Reg$" does not match "_RegExp".
int facetRank(const QMetaMethod& method)
{
    static const QList<QRegularExpression> facets = {QRegularExpression(QStringLiteral("_MinLen$")),
                                                     QRegularExpression(QStringLiteral("_MaxLen$")),
                                                     QRegularExpression(QStringLiteral("_Min$")),
                                                     QRegularExpression(QStringLiteral("_Max$")),
                                                     QRegularExpression(QStringLiteral("_(Preset|Fixed)$")),
                                                     QRegularExpression(QStringLiteral("_Reg$")),
                                                     QRegularExpression(QStringLiteral("_RegExp$"))};
    const QString name = QString::fromLatin1(method.name());
    for (int rank = 0; rank < facets.size(); ++rank) {
        if (facets.at(rank).match(name).hasMatch())
            return rank + 1;
    }
    return 0;
}

// Names joined by commas, e.g. "qsLang,qsText", or empty for no parameters.
QString parameterNames(const QMetaMethod& method)
{
    QStringList names;
    for (const QByteArray& name : method.parameterNames())
        names.append(QString::fromLatin1(name));
    return names.join(QLatin1Char(','));
}

// The parameter names an accessor's signature calls for.
QString expectedParameterNames(const QMetaMethod& method)
{
    // The two-string check comes first, so a setter taking two strings gets "qsLang,qsText" rather
    // than a name from the type map.
    const QString signature = QString::fromLatin1(method.methodSignature());
    if (signature.endsWith(QLatin1String("(QString,QString)")))
        return QStringLiteral("qsLang,qsText");
    // A get or rem accessor takes at most a language; with no parameter it expects an empty
    // string.
    if (signature.startsWith(QLatin1String("rem")) || signature.startsWith(QLatin1String("get")))
        return method.parameterCount() == 1 ? QStringLiteral("qsLang") : QString();
    static const QMap<QByteArray, QString> bySetterType = {
        {"bool", "bVal"}, {"int", "iVal"}, {"double", "dblVal"}, {"QString", "qsVal"}, {"LocalisationMap", "olmVal"}};
    // A setter's one parameter is named by its type, e.g. int gives "iVal"; a type missing from
    // the map yields an empty expectation.
    return method.parameterCount() == 1 ? bySetterType.value(method.parameterTypes().first()) : QString();
}

TEST(AutoGenKindMetaObjectTest, SizesOperationsAndReferencesPerClass)
{
    // The eight data operations that must open the own-method list, in this exact order, each
    // returning bool.
    const QStringList operations = {"boxIntoClassMemberFromDataObject()",
                                    "boxOutOfClassMemberToDataObject()",
                                    "resetJson()",
                                    "copyFrom(AutoGenCommonBase)",
                                    "undoJson()",
                                    "undo()",
                                    "doValidateDataObject()",
                                    "doValidateClassMembers()"};
    for (const MetaCase& c : metaCases()) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QObject> object = c.make();
        const QMetaObject& meta = *object->metaObject();
        EXPECT_STREQ(meta.className(), c.name);
        EXPECT_EQ(meta.propertyCount() - meta.propertyOffset(), c.properties);
        EXPECT_EQ(meta.methodCount() - meta.methodOffset(), c.methods);
        const QList<QMetaMethod> methods = ownMethods(meta);
        for (int i = 0; i < operations.size(); ++i) {
            EXPECT_EQ(QString::fromLatin1(methods.at(i).methodSignature()), operations.at(i));
            EXPECT_EQ(methods.at(i).returnType(), QMetaType::Bool);
        }
        // copyFrom is the fourth operation; its one parameter must be named oShadowRef.
        EXPECT_EQ(parameterNames(methods.at(3)), QStringLiteral("oShadowRef"));
        // Every own method must be a plain invokable; with the hasNotifySignal check below, this
        // is how no change signals is enforced.
        for (const QMetaMethod& method : methods)
            EXPECT_EQ(method.methodType(), QMetaMethod::Method) << method.methodSignature().data();

        const QStringList properties = ownProperties(meta);
        // The last references.size() properties must be the references, in order.
        EXPECT_EQ(properties.mid(properties.size() - c.references.size()), c.references);
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
            const QMetaProperty property = meta.property(i);
            EXPECT_FALSE(property.hasNotifySignal()) << property.name();
            const bool reference = c.references.contains(QString::fromLatin1(property.name()));
            const bool keyList = QByteArray(property.name()).endsWith("LocKeys");
            // A property is writable exactly when it is neither a reference nor a LocKeys list.
            EXPECT_EQ(property.isWritable(), !reference && !keyList) << property.name();
        }

        // The cast by class name through the meta-object must give the same base address as
        // dynamic_cast.
        auto* base = static_cast<AutoGenCommonBase*>(object->qt_metacast("AutoGenCommonBase"));
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base, dynamic_cast<AutoGenCommonBase*>(object.get()));
        EXPECT_EQ(base->getClassType(), c.classType);
        EXPECT_STREQ(base->getClassName(), c.name);
        EXPECT_NE(object->qt_metacast(c.name), nullptr);
    }
}

TEST(AutoGenKindMetaObjectTest, AccessorsInKeyOrderWithTheirParameterNames)
{
    for (const MetaCase& c : metaCases()) {
        // The program choice has no keys, so there is no order to check.
        if (c.nodeKey == 0)
            continue;
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QObject> object = c.make();
        const QMetaObject& meta = *object->metaObject();
        const QStringList properties = ownProperties(meta);
        // Every property before the references belongs to a key, and their order must be the key
        // table's.
        QStringList keyProperties = properties.mid(0, properties.size() - c.references.size());
        EXPECT_EQ(keyOrderedProperties(c, properties), keyProperties);
        // The Keys ending is dropped because accessedName strips it from accessor names too.
        for (QString& name : keyProperties)
            name.remove(QRegularExpression(QStringLiteral("Keys$")));

        // The first eight own methods are the data operations checked above; everything after them
        // is an accessor.
        const QList<QMetaMethod> accessors = ownMethods(meta).mid(8);
        int firstSetter = 0;
        // firstSetter ends at the first accessor not named get...; the loop below requires that no
        // getter comes after it.
        while (firstSetter < accessors.size() && accessors.at(firstSetter).name().startsWith("get"))
            ++firstSetter;
        QStringList getterNames;
        QStringList setterNames;
        for (int i = 0; i < accessors.size(); ++i)
            (i < firstSetter ? getterNames : setterNames).append(accessedName(accessors.at(i)));
        // Once adjacent repeats are merged, getters and setters must each name every key property
        // once, in key order.
        EXPECT_EQ(collapsed(getterNames), keyProperties);
        EXPECT_EQ(collapsed(setterNames), keyProperties);
        for (int i = firstSetter; i < accessors.size(); ++i)
            EXPECT_FALSE(accessors.at(i).name().startsWith("get")) << accessors.at(i).methodSignature().data();

        // Within one key's run, each faceted getter must rank above the getter before it: getX
        // (0), getX_Min (3), getX_Max (4), getX_Reg (6) passes, and two facets of equal rank fail.
        for (int i = 1; i < firstSetter; ++i) {
            if (accessedName(accessors.at(i)) == accessedName(accessors.at(i - 1)) && facetRank(accessors.at(i)) > 0) {
                EXPECT_LT(facetRank(accessors.at(i - 1)), facetRank(accessors.at(i)))
                    << accessors.at(i).methodSignature().data();
            }
        }
        for (const QMetaMethod& method : accessors)
            EXPECT_EQ(parameterNames(method), expectedParameterNames(method)) << method.methodSignature().data();
    }
}

TEST(AutoGenKindMetaObjectTest, ExactlyTheListedGettersGiveNoResult)
{
    for (const MetaCase& c : metaCases()) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QObject> object = c.make();
        // The prefix is "getMaterialListProgram" plus the class name after "AutoGenIf_", e.g.
        // "getMaterialListProgramDry"; it is cut from each void getter's signature.
        const QString prefix =
            QStringLiteral("getMaterialListProgram") + QString::fromLatin1(c.name).mid(int(qstrlen("AutoGenIf_")));
        QStringList withoutResult;
        for (const QMetaMethod& method : ownMethods(*object->metaObject())) {
            if (method.name().startsWith("get") && method.returnType() == QMetaType::Void)
                withoutResult.append(QString::fromLatin1(method.methodSignature()).mid(prefix.size()));
        }
        // The lists are compared as a whole, so the void getters must appear in this order and no
        // others may exist; for the program choice none may exist.
        EXPECT_EQ(withoutResult, c.voidGetters);
    }
}

} // namespace
