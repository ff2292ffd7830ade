// The whole QML boundary of the desktop service, index by index: every
// property with its type, notify signal and writability, every signal, slot
// and invokable method from index 0 to 69 with its result, argument types
// and names and whether it is a cloned overload. The expected rows are kept
// here as the documented interface writes them, independent of the class's
// declaration; the calls then show that the READ slots hand out nothing and
// that a cloned overload runs the full method with its default.

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "tests/Interfaces/DataInterface/SampleDesktops.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlEngine>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace {

// Every lookup adds the class's own offsets to a local index, so members inherited from QObject
// are skipped and index 0 is the class's first own member.
const QMetaObject& meta()
{
    return DesktopAdmin::staticMetaObject;
}

// --- Properties -------------------------------------------------------------

struct PropertyRow
{
    int index;
    const char* type;
    const char* name;
    bool writable;
    const char* notify; // "-": none
};

// The rows are in the class's property order; `index` is local, counted from propertyOffset.
const PropertyRow kProperties[] = {
    {0, "bool", "hasDesktopHierarchy", false, "-"},
    {1, "QStringList", "desktopNames", true, "xDesktopNames"},
    {2, "QString", "selectedDesktop", true, "xSelectedDesktop"},
    {3, "AutoGenIf_Desktop*", "currentDesktopAccess", false, "-"},
    {4, "QStringList", "allowedLocKeys", false, "-"},
    {5, "QStringList", "allowedResourceTypes", false, "-"},
    {6, "QStringList", "desktopLinkNames", true, "xDesktopLinkNames"},
    {7, "QString", "selectedDesktopLink", true, "xSelectedDesktopLink"},
    {8, "AutoGenIf_Link*", "currentDesktopLinkAccess", false, "-"},
};

TEST(DesktopQmlContractTest, EveryProperty)
{
    // An exact count, so an added or removed property fails here even if every listed row still
    // matches.
    ASSERT_EQ(meta().propertyCount() - meta().propertyOffset(), int(std::size(kProperties)));
    for (const PropertyRow& row : kProperties) {
        SCOPED_TRACE(row.name);
        const QMetaProperty property = meta().property(meta().propertyOffset() + row.index);
        EXPECT_STREQ(property.name(), row.name);
        EXPECT_STREQ(property.typeName(), row.type);
        EXPECT_TRUE(property.isReadable());
        EXPECT_EQ(property.isWritable(), row.writable);
        EXPECT_FALSE(property.isResettable());
        // "-" marks a property without a notify signal.
        const bool notifies = std::string(row.notify) != "-";
        EXPECT_EQ(property.hasNotifySignal(), notifies);
        if (notifies) {
            // Notify signals take no arguments, so "xDesktopNames" must appear as the signature
            // "xDesktopNames()".
            EXPECT_EQ(property.notifySignal().methodSignature().toStdString(), std::string(row.notify) + "()");
        }
    }
}

// The two object property types are registered as metatypes when the
// meta-object is asked; any other property index answers -1.
TEST(DesktopQmlContractTest, ObjectPropertyTypesRegistered)
{
    // The index passed to static_metacall is local. For each of the nine properties it asks which
    // metatype id the meta-object registers.
    for (int index = 0; index < int(std::size(kProperties)); ++index) {
        SCOPED_TRACE(index);
        // Starting at -2 tells a call that writes nothing apart from one that answers -1.
        int registered = -2;
        void* argv[] = {&registered};
        meta().static_metacall(QMetaObject::RegisterPropertyMetaType, index, argv);
        const int expected = index == 3   ? qMetaTypeId<AutoGenIf_Desktop*>()
                             : index == 8 ? qMetaTypeId<AutoGenIf_Link*>()
                                          : -1;
        EXPECT_EQ(registered, expected);
    }
    // After the loop the two pointer types also resolve by name, as QML's engine needs in order to
    // look them up.
    EXPECT_NE(QMetaType::type("AutoGenIf_Desktop*"), QMetaType::UnknownType);
    EXPECT_NE(QMetaType::type("AutoGenIf_Link*"), QMetaType::UnknownType);
}

// --- Signals, slots and methods -------------------------------------------

enum class Kind
{
    // Kind::Cloned marks an extra entry the meta-object holds for a method with a default
    // argument: the same method with its last argument dropped.
    Signal,
    PrivateSlot,
    Method,
    Cloned
};

struct MethodRow
{
    // The local method index; SeventyIndexesInOrder checks that it equals the row's position,
    // which the cloned-call cases rely on when they use kMethods[c.index].
    int index;
    Kind kind;
    const char* result;
    const char* signature; // "name(Type argument, ...)"; an argument may be unnamed
};

// Signals occupy 0–4, private READ and refresh slots 5–12, and invokable methods 13–69. Each
// Cloned row comes directly after its full method.
const MethodRow kMethods[] = {
    {0, Kind::Signal, "void", "xRootData()"},
    {1, Kind::Signal, "void", "xDesktopNames()"},
    {2, Kind::Signal, "void", "xSelectedDesktop()"},
    {3, Kind::Signal, "void", "xDesktopLinkNames()"},
    {4, Kind::Signal, "void", "xSelectedDesktopLink()"},
    {5, Kind::PrivateSlot, "void", "getDesktopNames()"},
    {6, Kind::PrivateSlot, "void", "getSelectedDesktop()"},
    {7, Kind::PrivateSlot, "void", "getDesktopLinkNames()"},
    {8, Kind::PrivateSlot, "void", "getSelectedDesktopLink()"},
    {9, Kind::PrivateSlot, "void", "getAllowedLocKeys()"},
    {10, Kind::PrivateSlot, "void", "getAllowedResourceTypes()"},
    {11, Kind::PrivateSlot, "void", "refreshObjectPropertiess(AutoGenIf_Desktop& objRef, bool bDataObjectSet)"},
    {12, Kind::PrivateSlot, "void", "refreshObjectPropertiess(AutoGenIf_Link& objRef, bool bDataObjectSet)"},
    {13, Kind::Method, "PresentationProperties*", "getDesktopProperties(QString qsDesktopCode)"},
    {14, Kind::Method, "bool", "saveDesktop(QString qsDesktopCode)"},
    {15, Kind::Method, "bool", "saveSelectedDesktop()"},
    {16, Kind::Method, "bool", "createDesktop(QString desktopCode)"},
    {17, Kind::Method, "QString", "getDesktopNode(QString qsDesktopCode)"},
    {18, Kind::Method, "bool", "setSelectedDesktop(QString qsDesktopCode)"},
    {19, Kind::Method, "AutoGenIf_Desktop*", "getCurrentDesktop()"},
    {20, Kind::Method, "bool", "copyDesktop(QString qsNewDesktopCode, QString qsExistingDesktopCode)"},
    {21, Kind::Method, "bool", "removeDesktop(QString qsDesktopCode)"},
    {22, Kind::Method, "bool", "saveDesktopList()"},
    {23, Kind::Method, "bool", "renameDesktop(QString qsNewDesktopCode, QString qsDesktopCode)"},
    {24, Kind::Method, "bool", "validateSelectedDesktop()"},
    {25, Kind::Method, "bool", "exportDesktop(QString qsRootFolder, QString qsDesktopCode, QString qsExportName)"},
    {26, Kind::Cloned, "bool", "exportDesktop(QString qsRootFolder, QString qsDesktopCode)"},
    {27, Kind::Method, "bool", "exportDesktop2(QString qsRootFolder, QString qsDesktopCode, QString qsExportName)"},
    {28, Kind::Cloned, "bool", "exportDesktop2(QString qsRootFolder, QString qsDesktopCode)"},
    {29, Kind::Method, "bool", "exportUserAndDesktops(QString qsRootFolder, QString qsUserCode, QString qsExportName)"},
    {30, Kind::Cloned, "bool", "exportUserAndDesktops(QString qsRootFolder, QString qsUserCode)"},
    {31, Kind::Method, "DesktopAdmin::OvenImportResult",
     "importDesktop(QString importDesktopPath, bool untarDeletion)"},
    {32, Kind::Cloned, "DesktopAdmin::OvenImportResult", "importDesktop(QString importDesktopPath)"},
    {33, Kind::Method, "DesktopAdmin::OvenImportResult", "importUserAndDesktops(QString importUserDesktopPath)"},
    {34, Kind::Method, "bool", "importChangeNameDesktop(QString importDesktopPath, bool untarDeletion)"},
    {35, Kind::Cloned, "bool", "importChangeNameDesktop(QString importDesktopPath)"},
    {36, Kind::Method, "bool", "importReplaceDesktop(QString importDesktopPath)"},
    {37, Kind::Method, "bool", "createUserCurrentDesktop(QString qsNewUserCode)"},
    {38, Kind::Method, "bool", "copyUserToCurrentDesktop(QString qsNewUserCode, QString qsExistingUserCode)"},
    {39, Kind::Method, "bool", "removeUser(QString qsUserCode)"},
    {40, Kind::Method, "bool", "createMaterial(QString qsDesktopUserCode, QString qsMaterialCode)"},
    {41, Kind::Method, "bool",
     "copyMaterialToCurrentDesktop(QString qsUserCode, QString qsMaterialCode, QString qsDesktopUserCode, "
     "QString qsNewMaterialCode)"},
    {42, Kind::Method, "bool", "removeMaterial(QString qsMaterialCode)"},
    {43, Kind::Method, "bool",
     "copyProgramToCurrentDesktop(QString qsUserCode, QString qsMaterialCode, QString qsProgramCode, "
     "QString qsDesktopUserCode, QString qsDesktopMaterialCode, QString qsNewProgramCode, "
     "QString sourceDesktopOfProgram)"},
    {44, Kind::Cloned, "bool",
     "copyProgramToCurrentDesktop(QString qsUserCode, QString qsMaterialCode, QString qsProgramCode, "
     "QString qsDesktopUserCode, QString qsDesktopMaterialCode, QString qsNewProgramCode)"},
    {45, Kind::Method, "bool", "removeProgram(QString qsProgramCode)"},
    {46, Kind::Method, "bool", "importOld(QString qsOldXmlFile)"},
    {47, Kind::Method, "bool", "importUser(QString importUserPath)"},
    {48, Kind::Method, "PresentationProperties*", "getDesktopLinkProperties(QString qsDesktopLinkCode)"},
    {49, Kind::Method, "bool", "saveDesktopLink(QString qsDesktopCode, QString qsDesktopLinkCode)"},
    {50, Kind::Method, "bool", "removeDesktopLink(QString qsDesktopLinkCode)"},
    {51, Kind::Method, "bool", "removeSelectedDesktopLink()"},
    {52, Kind::Method, "bool", "setSelectedDesktopLink(QString qsDesktopLinkCode)"},
    {53, Kind::Method, "bool",
     "createDesktopLink(QString qsDesktopCode, QString qsDesktopLinkCode, DesktopAdmin::LinkType typeOfLink, "
     "QString qsLink)"},
    {54, Kind::Method, "bool",
     "copyDesktopLink(QString qsDesktopCode, QString qsExistingDesktopLinkCode, QString qsNewDesktopLinkCode)"},
    {55, Kind::Method, "bool",
     "copyDesktopLinkAtLocation(QString qsDesktopCode, QString qsExistingDesktopLinkCode, "
     "QString qsotherDesktopCode, QString qsNewDesktopLinkCode)"},
    {56, Kind::Method, "bool",
     "renameDesktopLink(QString qsDesktopCode, QString qsExistingDesktopLinkCode, QString qsNewLinkCode)"},
    {57, Kind::Method, "bool",
     "exportDesktopLink(QString qsRootFolder, QString qsDesktopCode, QString qsDesktopLinkCode, "
     "QString qsExportName)"},
    {58, Kind::Cloned, "bool",
     "exportDesktopLink(QString qsRootFolder, QString qsDesktopCode, QString qsDesktopLinkCode)"},
    {59, Kind::Method, "DesktopAdmin::OvenImportResult",
     "importDesktopLink(QString qsDesktopCode, QString importDesktopLinkPath)"},
    {60, Kind::Method, "bool",
     "importChangeNameDesktopLink(QString qsDesktopCode, QString importDesktopLinkPath, "
     "bool ignoreDesktopElementArtefakt, bool replaceDesktopElementArtefakt)"},
    {61, Kind::Method, "bool",
     "importReplaceDesktopLink(QString qsDesktopCode, QString importDesktopLinkPath, "
     "bool ignoreDesktopElementArtefakt, bool replaceDesktopElementArtefakt)"},
    {62, Kind::Method, "QString", "getLastChangeDesktopCode()"},
    {63, Kind::Method, "bool", "restoreDesktopSettings()"},
    {64, Kind::Method, "bool", "removeDesktopFromUser(QString qsUserCode, QString qsDesktopCode)"},
    {65, Kind::Method, "bool", "addDesktopToUser(QString qsUserCode, QString qsDesktopCode)"},
    {66, Kind::Method, "QStringList", "getDesktopsFromUser(QString qsUserCode)"},
    {67, Kind::Method, "bool", "systemBackupUntar(QString)"},
    {68, Kind::Method, "QStringList", "getLinkListByDesktopCode(QString qsDesktopCode)"},
    {69, Kind::Method, "PresentationProperties*",
     "getLinkPropertyByDesktopLinkCode(QString qsDesktopCode, QString qsLinkCode)"},
};

// A row's signature split into its parts.
struct Signature
{
    QByteArray name;
    QList<QByteArray> types;
    QList<QByteArray> names; // empty for an unnamed argument
};

// Splits a row's signature into name, types and argument names. For example,
// "exportDesktop(QString qsRootFolder, QString qsDesktopCode)" gives name "exportDesktop", types
// {"QString", "QString"} and names {"qsRootFolder", "qsDesktopCode"}.
Signature parsed(const char* text)
{
    const QRegularExpressionMatch call = QRegularExpression(R"(^(\w+)\((.*)\)$)").match(QString::fromLatin1(text));
    Signature signature;
    signature.name = call.captured(1).toLatin1();
    const QString arguments = call.captured(2).trimmed();
    // A method without arguments, such as "xRootData()", keeps empty type and name lists.
    if (arguments.isEmpty())
        return signature;
    // The lazy type group grows until an optional space and name can end the text. So
    // "AutoGenIf_Desktop& objRef" splits into "AutoGenIf_Desktop&" and "objRef", while a bare
    // "QString" gives that type and an empty name.
    const QRegularExpression argument(R"(^(.*?[\w:&*]+?)(?:\s+(\w+))?$)");
    // Arguments are split at commas, which works because no type in the tables contains a comma.
    for (const QString& text : arguments.split(',')) {
        const QRegularExpressionMatch match = argument.match(text.trimmed());
        signature.types << match.captured(1).toLatin1();
        signature.names << match.captured(2).toLatin1();
    }
    return signature;
}

// Maps a row's kind to the meta-object's method type. Cloned rows are plain methods too; they
// differ only by the Cloned attribute.
QMetaMethod::MethodType methodType(Kind kind)
{
    switch (kind) {
    case Kind::Signal:
        return QMetaMethod::Signal;
    case Kind::PrivateSlot:
        return QMetaMethod::Slot;
    case Kind::Method:
    case Kind::Cloned:
        return QMetaMethod::Method;
    }
    // Reached only for a value outside the four kinds. No row has such a value, so it never
    // matches a real method.
    return QMetaMethod::Constructor;
}

// Turns a local index into the absolute one the meta-object uses.
QMetaMethod localMethod(int index)
{
    return meta().method(meta().methodOffset() + index);
}

// A row's signature as the meta-object normalises it.
std::string normalised(const MethodRow& row)
{
    // Drops the argument names and joins the types with commas and no spaces. For example, row 26
    // becomes "exportDesktop(QString,QString)", the form methodSignature() reports.
    const Signature signature = parsed(row.signature);
    return (signature.name + '(' + signature.types.join(',') + ')').toStdString();
}

TEST(DesktopQmlContractTest, SeventyIndexesInOrder)
{
    // Checks the exact count of the class's own methods (70), so the table cannot silently miss an
    // added method.
    ASSERT_EQ(meta().methodCount() - meta().methodOffset(), int(std::size(kMethods)));
    for (int i = 0; i < int(std::size(kMethods)); ++i)
        EXPECT_EQ(kMethods[i].index, i);
}

TEST(DesktopQmlContractTest, EveryMethod)
{
    for (const MethodRow& row : kMethods) {
        SCOPED_TRACE(std::to_string(row.index) + " " + row.signature);
        const QMetaMethod method = localMethod(row.index);
        ASSERT_TRUE(method.isValid());
        const Signature expected = parsed(row.signature);
        EXPECT_EQ(method.methodSignature().toStdString(), normalised(row));
        const QList<QByteArray> names = method.parameterNames();
        // Names are compared only up to the shorter list and only where the row gives one; row
        // 67's argument is unnamed and is skipped.
        for (int i = 0; i < std::min(names.size(), expected.names.size()); ++i) {
            if (!expected.names[i].isEmpty()) {
                EXPECT_EQ(names[i].toStdString(), expected.names[i].toStdString()) << "argument " << i;
            }
        }
        EXPECT_STREQ(method.typeName(), row.result);
        EXPECT_EQ(method.methodType(), methodType(row.kind));
        // Only the READ and refresh slots are private; every signal and method in the table is
        // public.
        EXPECT_EQ(method.access(), row.kind == Kind::PrivateSlot ? QMetaMethod::Private : QMetaMethod::Public);
        EXPECT_EQ(bool(method.attributes() & QMetaMethod::Cloned), row.kind == Kind::Cloned);
        // A clone must share the full method's name and leading argument types and have exactly
        // one argument fewer. This holds because every clone in the table drops a single default
        // argument.
        if (row.kind == Kind::Cloned) {
            // The full method stands right before its clone.
            const QMetaMethod full = localMethod(row.index - 1);
            EXPECT_EQ(full.name().toStdString(), method.name().toStdString());
            EXPECT_EQ(full.parameterTypes().mid(0, method.parameterCount()), method.parameterTypes());
            EXPECT_EQ(full.parameterCount(), method.parameterCount() + 1);
        }
    }
}

// --- Calls through the meta-object ------------------------------------------

// Sample system and desktops below a temporary root, "Start" selected, and
// a stick folder for packages.
class DesktopQmlCallTest : public ::testing::Test
{
protected:
    // Registers the QML types once for the whole suite, before any fixture is built.
    static void SetUpTestSuite() { DesktopAdmin::registerQmlTypes(); }

    // Copies the sample system and desktops (Start, Lab) under the root, runs start-up and creates
    // "media/sda1" as the target folder for exported packages.
    void SetUp() override
    {
        root.copySampleSystem();
        ASSERT_TRUE(desktoptest::copySampleDesktops(root));
        ASSERT_TRUE(root.init(access));
        ASSERT_TRUE(QDir().mkpath(stick()));
    }

public:
    DesktopAdmin* admin() { return access.getDesktopAdmin(); }
    QString stick() const { return root.path(QStringLiteral("media/sda1")); }
    // The folder DataStoreArchive unpacks packages into; the import cases check that it is gone
    // afterwards.
    static QString stagingRoot() { return DataStoreArchive::stagingRoot(); }

    // Invokes a local method index with the arguments, as QML's engine
    // does: through the meta-object, the result written into its place.
    QVariant invoke(int index, const QVariantList& arguments)
    {
        const QMetaMethod method = localMethod(index);
        // A default-constructed value of the return type. Its data pointer goes into argv[0], so
        // the call writes the result straight into it.
        QVariant result(method.returnType(), nullptr);
        QVariantList values = arguments;
        std::vector<void*> argv{result.data()};
        // Each argument is converted to the declared parameter type before its address is passed.
        // The copy in `values` keeps the argument alive until the call returns.
        for (int i = 0; i < values.size(); ++i) {
            values[i].convert(method.parameterType(i));
            argv.push_back(values[i].data());
        }
        // The absolute index is passed, bypassing QMetaMethod::invoke in the same way QML's engine
        // calls into the object.
        QMetaObject::metacall(admin(), QMetaObject::InvokeMetaMethod, meta().methodOffset() + index, argv.data());
        return result;
    }

    datastoretest::StoreRoot root;
    QQmlEngine engine;
    DataStoreAccess access{&engine};
};

// The READ slots hand their value out by reference, which the meta-object
// does not pass on: the result's place stays as it was.
TEST_F(DesktopQmlCallTest, ReadSlotsYieldNothing)
{
    // Shows the properties do hold values, so the untouched results below come from how the slots
    // are called, not from empty data.
    ASSERT_EQ(admin()->property("desktopNames").toStringList(), QStringList({"Start", "Lab"}));
    // Indexes 5–10 are the READ slots. 6 and 8 (selected desktop and selected link) are QString,
    // the others QStringList.
    for (int index = 5; index <= 10; ++index) {
        SCOPED_TRACE(index);
        const bool text = index == 6 || index == 8;
        QStringList list{QStringLiteral("untouched")};
        QString string = QStringLiteral("untouched");
        // argv[0] points to a sentinel value that must still read "untouched" after the call.
        void* argv[] = {text ? static_cast<void*>(&string) : static_cast<void*>(&list)};
        QMetaObject::metacall(admin(), QMetaObject::InvokeMetaMethod, meta().methodOffset() + index, argv);
        EXPECT_EQ(list, QStringList{QStringLiteral("untouched")});
        EXPECT_EQ(string, QStringLiteral("untouched"));
        EXPECT_EQ(localMethod(index).returnType(), int(QMetaType::Void));
    }
}

struct ClonedCase
{
    // The cloned method's local index.
    int index;
    // Optional setup; nullptr skips it.
    std::function<void(DesktopQmlCallTest&)> prepare;
    // Built after `prepare` because the arguments need the fixture's stick path.
    std::function<QVariantList(DesktopQmlCallTest&)> arguments;
    // Compared through toInt, so `true` counts as 1 and an OvenImportResult compares by its
    // numeric value.
    QVariant result;
    // What the default shows: true when it holds afterwards.
    std::function<bool(DesktopQmlCallTest&)> defaultTaken;
};

void PrintTo(const ClonedCase& c, std::ostream* os)
{
    *os << "index " << c.index;
}

class DesktopQmlClonedTest : public DesktopQmlCallTest, public ::testing::WithParamInterface<ClonedCase>
{
};

TEST_P(DesktopQmlClonedTest, RunsTheFullMethodWithItsDefault)
{
    const ClonedCase& c = GetParam();
    if (c.prepare)
        c.prepare(*this);
    // An ASSERT failing inside `prepare` only returns from that helper, so the failure is checked
    // here before the test continues.
    ASSERT_FALSE(HasFailure());
    // Confirms that the case's index still names the clone listed in the table.
    ASSERT_EQ(localMethod(c.index).methodSignature().toStdString(), normalised(kMethods[c.index]));
    const QVariant result = invoke(c.index, c.arguments(*this));
    // Compares the returned value with the case's expected result.
    EXPECT_EQ(result.toInt(), c.result.toInt());
    // Checks that the effect of the default argument is visible afterwards.
    EXPECT_TRUE(c.defaultTaken(*this));
}

bool inStick(DesktopQmlCallTest& t, const QString& name)
{
    // Tests whether a file of that name now exists in the stick folder.
    return QFileInfo::exists(t.stick() + '/' + name);
}

QStringList desktopNames(DesktopQmlCallTest& t)
{
    // Reads the current desktop names through the QML property.
    return t.admin()->property("desktopNames").toStringList();
}

// "Lab" exported to the stick and then removed from the panel.
void labPackageOnly(DesktopQmlCallTest& t)
{
    ASSERT_TRUE(t.admin()->exportDesktop(t.stick(), QStringLiteral("Lab"), QString()));
    ASSERT_TRUE(t.admin()->removeDesktop(QStringLiteral("Lab")));
}

// "Lab" exported to the stick.
void labPackage(DesktopQmlCallTest& t)
{
    // Lab stays on the panel, so the change-name import in case 35 has to create "Lab_1".
    ASSERT_TRUE(t.admin()->exportDesktop(t.stick(), QStringLiteral("Lab"), QString()));
}

INSTANTIATE_TEST_SUITE_P(
    Defaults, DesktopQmlClonedTest,
    ::testing::Values(
        // An empty export name: the package is named after the folder.
        ClonedCase{26, nullptr,
                   [](DesktopQmlCallTest& t) {
                       return QVariantList{t.stick(), "Lab"};
                   },
                   true, [](DesktopQmlCallTest& t) { return inStick(t, "Lab.2kxd"); }},
        ClonedCase{28, nullptr,
                   [](DesktopQmlCallTest& t) {
                       return QVariantList{t.stick(), "Lab"};
                   },
                   true, [](DesktopQmlCallTest& t) { return inStick(t, "Lab.2kxd2"); }},
        ClonedCase{30, nullptr,
                   [](DesktopQmlCallTest& t) {
                       return QVariantList{t.stick(), "Labor"};
                   },
                   true, [](DesktopQmlCallTest& t) { return inStick(t, "Labor.2kxud"); }},
        ClonedCase{58, nullptr,
                   [](DesktopQmlCallTest& t) {
                       return QVariantList{t.stick(), "Start", "Picture"};
                   },
                   true, [](DesktopQmlCallTest& t) { return inStick(t, "Picture.2kxdl"); }},
        // untarDeletion true: the staging root is gone afterwards.
        ClonedCase{32, labPackageOnly, [](DesktopQmlCallTest& t) { return QVariantList{t.stick() + "/Lab.2kxd"}; },
                   int(DesktopAdmin::OIR_Success),
                   [](DesktopQmlCallTest& t) {
                       // Clone 32 drops `untarDeletion`. The desktop is back, and the staging root
                       // is gone, showing the default `true` was taken.
                       return desktopNames(t).contains("Lab") && !QFileInfo::exists(t.stagingRoot());
                   }},
        ClonedCase{35, labPackage, [](DesktopQmlCallTest& t) { return QVariantList{t.stick() + "/Lab.2kxd"}; }, true,
                   [](DesktopQmlCallTest& t) {
                       // The name clash with the existing Lab is resolved by renaming to "Lab_1",
                       // and staging is again removed by default.
                       return desktopNames(t).contains("Lab_1") && !QFileInfo::exists(t.stagingRoot());
                   }},
        // No source desktop: the program comes from the data store's own
        // user.
        ClonedCase{
            44, [](DesktopQmlCallTest& t) { ASSERT_TRUE(t.admin()->setSelectedDesktop("Lab")); },
            [](DesktopQmlCallTest&) { return QVariantList{"Labor", "Layering", "Wash", "Lab_user", "Lab_mat", "W2"}; },
            true,
            [](DesktopQmlCallTest& t) {
                return t.root.dir.read(datastoretest::StoreRoot::mcqsDesktops + "/Lab/Lab_user/Lab_mat.xml")
                    .contains("Code=\"W2\"");
            }}));

} // namespace
