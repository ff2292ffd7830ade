// The QML surface of the generated data classes: the meta-objects against
// the surface listing that the generator derives from the class description,
// the sizes and the user class's method order as the classes' contract
// states them, and the cast to the common base.
#include "Interfaces/DataInterface/Generated/AutoGenIf_Desktop.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_DesktopCollection.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Double.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Dry.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Link.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Material.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_MaterialTemplate.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Press.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_ProgramChoice.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Settings.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Single.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Sinter.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_User.h"

#include <QFile>
#include <QMap>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Expected surface of one class as read from the listing; the counts come from the class line and
// the two lists are kept in file order, so they can be compared element by element with the
// meta-object's own lists.
struct ClassSurface
{
    int propertyCount = 0;
    int methodCount = 0;
    QStringList properties; // name|type|rw or r
    QStringList methods;    // signature|QML result type
};

// Each non-empty line is split on '|' and its first field picks the action: "class" starts a new
// entry, "property" adds to the current entry's properties, and any other tag adds to its methods.
// For example, "property|a|int|rw" is stored as "a|int|rw".
QMap<QString, ClassSurface> readSurfaceListing()
{
    QMap<QString, ClassSurface> surfaces;
    QFile file(QStringLiteral(KILN_CLASS_SURFACE_FILE));
    // An unreadable file gives an empty map, which the test's size check of 13 then reports as a
    // failure.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return surfaces;
    // Property and method lines attach to the last class line read; lines that come before any
    // class line go to an entry under an empty name.
    QString current;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('|'));
        if (fields.first() == QLatin1String("class")) {
            // A repeated class line keeps that class's earlier lists and overwrites only its two
            // counts.
            current = fields.at(1);
            surfaces[current].propertyCount = fields.at(2).toInt();
            surfaces[current].methodCount = fields.at(3).toInt();
        } else if (fields.first() == QLatin1String("property")) {
            // The remaining fields are joined again so the stored text matches the format that
            // ownProperties produces.
            surfaces[current].properties.append(fields.mid(1).join(QLatin1Char('|')));
        } else {
            surfaces[current].methods.append(fields.mid(1).join(QLatin1Char('|')));
        }
    }
    return surfaces;
}

// Only the properties the class declares itself, starting at propertyOffset, in meta-object order
// and in the listing's "name|type|rw or r" form.
QStringList ownProperties(const QMetaObject& meta)
{
    QStringList properties;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        properties.append(QStringLiteral("%1|%2|%3")
                              .arg(QString::fromLatin1(property.name()), QString::fromLatin1(property.typeName()),
                                   property.isWritable() ? QStringLiteral("rw") : QStringLiteral("r")));
    }
    return properties;
}

// Only the class's own methods, each as its full signature plus the return type name, in the same
// form as the listing's method lines.
QStringList ownMethods(const QMetaObject& meta)
{
    QStringList methods;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        methods.append(QString::fromLatin1(method.methodSignature()) + QLatin1Char('|') +
                       QString::fromLatin1(method.typeName()));
    }
    return methods;
}

// Bare names without parameter lists, so an overload appears once per signature; for example,
// getUserIdentificationLoc appears twice in the expected order.
QStringList methodNames(const QMetaObject& meta)
{
    QStringList names;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        names.append(QString::fromLatin1(meta.method(i).name()));
    return names;
}

// One class with the property and method counts its contract states and a factory for an instance
// whose meta-object can be inspected.
struct ClassCase
{
    const char* name;
    int properties;
    int methods;
    std::function<std::unique_ptr<QObject>()> make;
};

// References shared by every constructed object; being globals, they outlive the objects that hold
// their addresses.
QString node = QStringLiteral("u1");
int index = 0;
int programIndex = 0;
QString curveName = QStringLiteral("Dry");

// A program-kind object over the references above.
template <typename Kind> std::unique_ptr<QObject> makeKind()
{
    return std::make_unique<Kind>(nullptr, nullptr, nullptr, &node, &index, &programIndex, &curveName, nullptr, true,
                                  1);
}

// Thirteen cases, the same number the listing must contain; a new class needs an entry both here
// and in the listing.
std::vector<ClassCase> classCases()
{
    return {
        {"AutoGenIf_User", 18, 66,
         [] { return std::make_unique<AutoGenIf_User>(nullptr, nullptr, nullptr, &node, nullptr, true, 1); }},
        {"AutoGenIf_Settings", 174, 547,
         [] { return std::make_unique<AutoGenIf_Settings>(nullptr, nullptr, nullptr, nullptr, true, 0); }},
        {"AutoGenIf_Material", 14, 58,
         [] {
             return std::make_unique<AutoGenIf_Material>(nullptr, nullptr, nullptr, &node, &index, nullptr, true, 1);
         }},
        {"AutoGenIf_MaterialTemplate", 12, 49,
         [] {
             return std::make_unique<AutoGenIf_MaterialTemplate>(nullptr, nullptr, nullptr, &node, &index, nullptr,
                                                                 true, 1);
         }},
        {"AutoGenIf_Double", 58, 270, makeKind<AutoGenIf_Double>},
        {"AutoGenIf_Dry", 29, 117, makeKind<AutoGenIf_Dry>},
        {"AutoGenIf_Press", 36, 151, makeKind<AutoGenIf_Press>},
        {"AutoGenIf_Single", 47, 215, makeKind<AutoGenIf_Single>},
        {"AutoGenIf_Sinter", 74, 324, makeKind<AutoGenIf_Sinter>},
        {"AutoGenIf_ProgramChoice", 3, 8,
         [] {
             return std::make_unique<AutoGenIf_ProgramChoice>(nullptr, nullptr, nullptr, &node, &index, &programIndex,
                                                              nullptr, true, 1);
         }},
        {"AutoGenIf_Desktop", 24, 100,
         [] { return std::make_unique<AutoGenIf_Desktop>(nullptr, nullptr, nullptr, &node, nullptr, true, 1); }},
        {"AutoGenIf_Link", 24, 86,
         [] { return std::make_unique<AutoGenIf_Link>(nullptr, nullptr, nullptr, &node, &index, nullptr, true, 1); }},
        {"AutoGenIf_DesktopCollection", 4, 23,
         [] { return std::make_unique<AutoGenIf_DesktopCollection>(nullptr, nullptr, nullptr, nullptr, true, 0); }},
    };
}

TEST(AutoGenClassSurfaceTest, MetaObjectsEqualTheDescribedSurfaceWithTheContractsSizes)
{
    const QMap<QString, ClassSurface> surfaces = readSurfaceListing();
    // The listing must describe exactly thirteen classes, so an extra or missing class in the
    // generator's output fails here.
    ASSERT_EQ(surfaces.size(), 13);
    for (const ClassCase& c : classCases()) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QObject> object = c.make();
        const QMetaObject& meta = *object->metaObject();
        // For a name missing from the listing, value() returns an empty surface with zero counts,
        // so the checks below fail instead of crashing.
        const ClassSurface& surface = surfaces.value(QString::fromLatin1(c.name));
        EXPECT_STREQ(meta.className(), c.name);
        // The two checks below tie the listing's counts to the contract, and the later ones tie
        // the meta-object to both.
        EXPECT_EQ(surface.propertyCount, c.properties);
        EXPECT_EQ(surface.methodCount, c.methods);
        // Order matters: the lists must match entry by entry, not only as sets.
        EXPECT_EQ(ownProperties(meta), surface.properties);
        EXPECT_EQ(ownMethods(meta), surface.methods);
        EXPECT_EQ(meta.methodCount() - meta.methodOffset(), c.methods);
        EXPECT_EQ(meta.propertyCount() - meta.propertyOffset(), c.properties);
        // Every method the class declares itself must be a plain invokable method, not a signal or
        // slot.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            EXPECT_EQ(meta.method(i).methodType(), QMetaMethod::Method) << meta.method(i).methodSignature().data();
        // destroyed() must resolve to QObject's own index, so no generated class declares a signal
        // that shadows it.
        EXPECT_EQ(meta.indexOfSignal("destroyed()"), QObject::staticMetaObject.indexOfSignal("destroyed()"));
    }
}

TEST(AutoGenClassSurfaceTest, CastToTheCommonBaseAnswersTheBasePart)
{
    for (const ClassCase& c : classCases()) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QObject> object = c.make();
        // qt_metacast by the base's name must return the base subobject of the object.
        auto* base = static_cast<AutoGenCommonBase*>(object->qt_metacast("AutoGenCommonBase"));
        ASSERT_NE(base, nullptr);
        // getClassName must report the concrete class, not the base.
        EXPECT_STREQ(base->getClassName(), c.name);
        // The address must equal the one dynamic_cast gives, so the pointer from qt_metacast is
        // correctly adjusted to the base.
        EXPECT_EQ(base, dynamic_cast<AutoGenCommonBase*>(object.get()));
    }
}

// The user class's methods in the contract's order.
TEST(AutoGenClassSurfaceTest, UserMethodsFollowTheContractsOrder)
{
    // Each member's getters with their facet accessors come first and the setters follow; an
    // overloaded name is listed once per signature.
    const QStringList expected = {"boxIntoClassMemberFromDataObject",
                                  "boxOutOfClassMemberToDataObject",
                                  "resetJson",
                                  "copyFrom",
                                  "undoJson",
                                  "undo",
                                  "doValidateDataObject",
                                  "doValidateClassMembers",
                                  "getUser_Extended_ContextFile",
                                  "getUser_Extended_ContextFile_Preset",
                                  "getUser_Extended_ContextFileRemoved",
                                  "getUser_Extended_ContextFileRemoved_Preset",
                                  "getUser_Extended_ContextPath",
                                  "getUser_Extended_ContextPath_Preset",
                                  "getUserAccessHideEnable",
                                  "getIsOverlayDesktopUser",
                                  "getUserAccessPassword",
                                  "getUserAccessPassword_Preset",
                                  "getUserAccessReadOnly",
                                  "getUserAccessVisible",
                                  "getUserAccessVisible_Preset",
                                  "getUserAccessinTrash",
                                  "getUserAccessinTrash_Preset",
                                  "getUserCondDesktop",
                                  "getUserIdentificationCode",
                                  "getUserIdentificationCode_MinLen",
                                  "getUserIdentificationCode_MaxLen",
                                  "getUserIdentificationCode_RegExp",
                                  "getUserIdentificationLoc",
                                  "getUserIdentificationLoc",
                                  "getUserIdentificationLocKeys",
                                  "getUserIdentificationVersion",
                                  "getUserIdentificationVersion_Preset",
                                  "getUserIdentificationVersion_RegExp",
                                  "getUserPresentationBackground",
                                  "getUserPresentationBackground_Preset",
                                  "getUserPresentationColour",
                                  "getUserPresentationColour_Min",
                                  "getUserPresentationColour_Preset",
                                  "getUserPresentationColour_Reg",
                                  "getUserPresentationIcon",
                                  "getUserPresentationIcon_Preset",
                                  "getUserPresentationOrder",
                                  "getUserPresentationOrder_Min",
                                  "getUserPresentationOrder_Preset",
                                  "getUserPresentationOrder_Reg",
                                  "setUser_Extended_ContextFile",
                                  "setUser_Extended_ContextFileRemoved",
                                  "setUser_Extended_ContextPath",
                                  "setUserAccessHideEnable",
                                  "setIsOverlayDesktopUser",
                                  "setUserAccessPassword",
                                  "setUserAccessReadOnly",
                                  "setUserAccessVisible",
                                  "setUserAccessinTrash",
                                  "setUserCondDesktop",
                                  "setUserIdentificationCode",
                                  "setUserIdentificationLoc",
                                  "setUserIdentificationLoc",
                                  "remUserIdentificationLoc",
                                  "dumpUserIdentificationLoc",
                                  "setUserIdentificationVersion",
                                  "setUserPresentationBackground",
                                  "setUserPresentationColour",
                                  "setUserPresentationIcon",
                                  "setUserPresentationOrder"};
    // The static meta-object is enough here, so no instance is constructed.
    EXPECT_EQ(methodNames(AutoGenIf_User::staticMetaObject), expected);
}

// Text, list and localised-name getters and the Keys getter give QML no
// result; every other getter and accessor does.
TEST(AutoGenClassSurfaceTest, UserTextGettersHaveNoQmlResult)
{
    QStringList withoutResult;
    const QMetaObject& meta = AutoGenIf_User::staticMetaObject;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        // Collects the getters whose meta return type is void, which means QML receives no result
        // from them.
        if (method.name().startsWith("get") && method.returnType() == QMetaType::Void)
            withoutResult.append(QString::fromLatin1(method.methodSignature()));
    }
    EXPECT_EQ(withoutResult, QStringList({"getUser_Extended_ContextFile()", "getUser_Extended_ContextPath()",
                                          "getUserAccessPassword()", "getUserCondDesktop()",
                                          "getUserIdentificationCode()", "getUserIdentificationLoc()",
                                          "getUserIdentificationLocKeys()", "getUserIdentificationVersion()",
                                          "getUserPresentationBackground()", "getUserPresentationIcon()"}));
    // The one-argument overload of the localised-name getter does return a QString, unlike its
    // no-argument form listed above.
    EXPECT_EQ(meta.method(meta.indexOfMethod("getUserIdentificationLoc(QString)")).returnType(), QMetaType::QString);
}

} // namespace
