// Round trips of every generated class through the generated schema set,
// with the key prefix on (a users tree, one skip level) and off; a program
// kind is created at the end of an empty material collection, as the first
// program of its material, by the kind object itself and through a program
// holder that loaded the kind by name: presets written by resetJson, then every member changed, saved, written as XML
// (which xmllint accepts), read back and boxed into a new object; then undo
// and undoJson on the object that read the file. The context members are
// left out of the comparison: the XML writer leaves them out and the reader
// takes them from the file.
#include "DataKeeping/Access/EventLogEntry.h"
#include "DataKeeping/Access/XConstraintRule.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Double.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Dry.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Material.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_MaterialTemplate.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Press.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Program.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Settings.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Single.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Sinter.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_User.h"
#include "tests/Interfaces/DataInterface/ClassTestEngine.h"
#include "tests/Interfaces/DataInterface/ClassTreeAccess.h"
#include "tests/support/TempDir.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QMetaProperty>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

using dataclasstest::ClassTestEngine;

const QString kUserNode = QStringLiteral("u7");

struct References
{
    QString node = kUserNode;
    int index = 0;
    int programIndex = 0;
    QString curveName;
};

using Factory = std::function<std::unique_ptr<QObject>(QJsonObject*, ClassTestEngine&, References&, bool)>;

struct Binding
{
    const char* name;
    QString document;   // the root element of the XML file
    QString collection; // the array that holds the element, or empty
    bool keyPrefix;
    Factory make;
};

template <typename Class> Factory referencedFactory()
{
    return [](QJsonObject* tree, ClassTestEngine& engine, References& references, bool prefix) {
        return std::make_unique<Class>(tree, &engine.parser, &engine.log, &references.node, &references.index, nullptr,
                                       prefix, prefix ? 1 : 0);
    };
}

template <typename Kind> Factory kindFactory()
{
    return [](QJsonObject* tree, ClassTestEngine& engine, References& references, bool prefix) {
        return std::make_unique<Kind>(tree, &engine.parser, &engine.log, &references.node, &references.index,
                                      &references.programIndex, &references.curveName, nullptr, prefix, prefix ? 1 : 0);
    };
}

// A program holding a curve of the kind, loaded by name; the tests reach
// the members through subject().
Factory programFactory(const char* kind)
{
    return [kind](QJsonObject* tree, ClassTestEngine& engine, References& references, bool prefix) {
        auto program = std::make_unique<AutoGenIf_Program>(tree, &engine.parser, &engine.log, &references.node,
                                                           &references.index, &references.programIndex, nullptr,
                                                           prefix, prefix ? 1 : 0);
        EXPECT_TRUE(program->loadCurve(QLatin1String(kind)));
        return std::unique_ptr<QObject>(std::move(program));
    };
}

std::unique_ptr<QObject> makeUser(QJsonObject* tree, ClassTestEngine& engine, References& references, bool prefix)
{
    return std::make_unique<AutoGenIf_User>(tree, &engine.parser, &engine.log, &references.node, nullptr, prefix,
                                            prefix ? 1 : 0);
}

std::unique_ptr<QObject> makeSettings(QJsonObject* tree, ClassTestEngine& engine, References&, bool prefix)
{
    return std::make_unique<AutoGenIf_Settings>(tree, &engine.parser, &engine.log, nullptr, prefix, 0);
}

const QString kMaterials = QStringLiteral("_MaterialCollection");
const QString kTemplates = QStringLiteral("_TemplateCollection");

const std::vector<Binding> kBindings = {
    {"UserPrefixOn", QStringLiteral("User"), QString(), true, makeUser},
    {"UserPrefixOff", QStringLiteral("User"), QString(), false, makeUser},
    {"Settings", QStringLiteral("Settings"), QString(), false, makeSettings},
    {"MaterialPrefixOn", QStringLiteral("Material"), kMaterials, true, referencedFactory<AutoGenIf_Material>()},
    {"MaterialPrefixOff", QStringLiteral("Material"), kMaterials, false, referencedFactory<AutoGenIf_Material>()},
    {"TemplatePrefixOn", QStringLiteral("MaterialTemplate"), kTemplates, true,
     referencedFactory<AutoGenIf_MaterialTemplate>()},
    {"TemplatePrefixOff", QStringLiteral("MaterialTemplate"), kTemplates, false,
     referencedFactory<AutoGenIf_MaterialTemplate>()},
    {"DoublePrefixOn", QStringLiteral("Material"), kMaterials, true, kindFactory<AutoGenIf_Double>()},
    {"DryPrefixOn", QStringLiteral("Material"), kMaterials, true, kindFactory<AutoGenIf_Dry>()},
    {"DryPrefixOff", QStringLiteral("Material"), kMaterials, false, kindFactory<AutoGenIf_Dry>()},
    {"PressPrefixOn", QStringLiteral("Material"), kMaterials, true, kindFactory<AutoGenIf_Press>()},
    {"SinglePrefixOn", QStringLiteral("Material"), kMaterials, true, kindFactory<AutoGenIf_Single>()},
    {"SinterPrefixOn", QStringLiteral("Material"), kMaterials, true, kindFactory<AutoGenIf_Sinter>()},
    {"DoubleThroughProgram", QStringLiteral("Material"), kMaterials, true, programFactory("Double")},
    {"DryThroughProgram", QStringLiteral("Material"), kMaterials, true, programFactory("Dry")},
    {"PressThroughProgram", QStringLiteral("Material"), kMaterials, false, programFactory("Press")},
    {"SingleThroughProgram", QStringLiteral("Material"), kMaterials, true, programFactory("Single")},
    {"SinterThroughProgram", QStringLiteral("Material"), kMaterials, true, programFactory("Sinter")},
};

AutoGenCommonBase& base(QObject& object)
{
    return *static_cast<AutoGenCommonBase*>(object.qt_metacast("AutoGenCommonBase"));
}

// The object whose properties hold the values: a program's curve object,
// else the object itself.
QObject& subject(QObject& object)
{
    auto* program = qobject_cast<AutoGenIf_Program*>(&object);
    if (program == nullptr)
        return object;
    auto* curve = dynamic_cast<QObject*>(program->mpSubObject);
    EXPECT_NE(curve, nullptr);
    return *curve;
}

QString upperFirst(const QString& name)
{
    return name.left(1).toUpper() + name.mid(1);
}

bool hasMethod(const QObject& object, const QString& signature)
{
    return object.metaObject()->indexOfMethod(signature.toLatin1().constData()) >= 0;
}

// Every member's value by property name; localised names as one entry per
// language; context members left out.
QMap<QString, QVariant> snapshot(QObject& object)
{
    QMap<QString, QVariant> values;
    const QMetaObject& meta = *object.metaObject();
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        const QString name = QString::fromLatin1(property.name());
        if (name.contains(QLatin1String("_Extended_")))
            continue;
        if (name.endsWith(QLatin1String("Keys"))) {
            const QByteArray getter = "get" + upperFirst(name.chopped(4)).toLatin1();
            for (const QString& lang : property.read(&object).toStringList()) {
                QString text;
                QMetaObject::invokeMethod(&object, getter.constData(), Q_RETURN_ARG(QString, text),
                                          Q_ARG(QString, lang));
                values.insert(name + QLatin1Char('/') + lang, text);
            }
        } else if (property.isWritable()) {
            values.insert(name, property.read(&object));
        }
    }
    return values;
}

// A text that keeps the member's pattern and length and, where it may,
// holds XML specials and non-ASCII characters.
QString sampleText(QObject& object, const QString& stem)
{
    if (hasMethod(object, QStringLiteral("get%1_RegExp()").arg(stem))) {
        QString pattern;
        QMetaObject::invokeMethod(&object, qPrintable(QStringLiteral("get%1_RegExp").arg(stem)),
                                  Q_RETURN_ARG(QString, pattern));
        if (pattern.contains(QLatin1String("\\.")))
            return QStringLiteral("1.22.3.40");
        if (pattern.startsWith(QLatin1String("[0-9]")))
            return QStringLiteral("4711");
        return QStringLiteral("Ab_1 (x)#+-.");
    }
    QString text = QStringLiteral("T <&>\"' \u00e4\u00f6\u00fc \u20ac ") + stem;
    if (hasMethod(object, QStringLiteral("get%1_MaxLen()").arg(stem))) {
        int longest = 0;
        QMetaObject::invokeMethod(&object, qPrintable(QStringLiteral("get%1_MaxLen").arg(stem)),
                                  Q_RETURN_ARG(int, longest));
        text.truncate(longest);
    }
    return text;
}

// The member's limit accessor's answer, or fallback where it has none.
template <typename T> T limit(QObject& object, const QString& name, const char* facet, T fallback)
{
    const QString getter = QStringLiteral("get%1%2").arg(upperFirst(name), QLatin1String(facet));
    if (!hasMethod(object, getter + QStringLiteral("()")))
        return fallback;
    T value = fallback;
    QMetaObject::invokeMethod(&object, qPrintable(getter),
                              QReturnArgument<T>(QMetaType::typeName(qMetaTypeId<T>()), value));
    return value;
}

// Members the change leaves alone: fixed members and integers whose limits
// meet (they have one allowed value), and the removal mark of a list entry
// (a removed entry is left out of the file).
bool keepsItsValue(QObject& object, const QString& name)
{
    return hasMethod(object, QStringLiteral("get%1_Fixed()").arg(upperFirst(name))) ||
           name.endsWith(QLatin1String("ArrayEntryRemoved")) ||
           limit<int>(object, name, "_Min", 0) == limit<int>(object, name, "_Max", 1);
}

// A number other than value within the member's limits: one step down (up
// from 0), else one step the other way.
template <typename T> T otherNumber(QObject& object, const QString& name, T value)
{
    const T lowest = limit<T>(object, name, "_Min", std::numeric_limits<T>::lowest());
    const T highest = limit<T>(object, name, "_Max", std::numeric_limits<T>::max());
    const T first = value == 0 ? value + 1 : value - 1;
    if (first >= lowest && first <= highest)
        return first;
    return value == 0 ? value - 1 : value + 1;
}

// Sets every member but those that keep their value to a value other than
// its preset that keeps its facets.
void changeEveryMember(QObject& object)
{
    const QMetaObject& meta = *object.metaObject();
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        const QString name = QString::fromLatin1(property.name());
        if (name.endsWith(QLatin1String("Keys"))) {
            const QByteArray setter = "set" + upperFirst(name.chopped(4)).toLatin1();
            bool inserted = false;
            QMetaObject::invokeMethod(&object, setter.constData(), Q_RETURN_ARG(bool, inserted),
                                      Q_ARG(QString, QStringLiteral("en")),
                                      Q_ARG(QString, QStringLiteral("N <&> \u00e9")));
            QMetaObject::invokeMethod(&object, setter.constData(), Q_RETURN_ARG(bool, inserted),
                                      Q_ARG(QString, QStringLiteral("de")),
                                      Q_ARG(QString, QStringLiteral("\"Gr\u00fc\u00df\"")));
            ASSERT_TRUE(inserted) << name.toStdString();
            continue;
        }
        if (!property.isWritable() || keepsItsValue(object, name))
            continue;
        const QVariant value = property.read(&object);
        QVariant changed;
        switch (static_cast<int>(value.type())) {
        case QMetaType::Bool:
            changed = !value.toBool();
            break;
        case QMetaType::Int:
            changed = otherNumber<int>(object, name, value.toInt());
            break;
        case QMetaType::Double:
            changed = otherNumber<double>(object, name, value.toDouble());
            break;
        case QMetaType::QStringList:
            changed = QStringList{QStringLiteral("Desk <1> \u00e4"), QStringLiteral("Desk 2")};
            break;
        default:
            changed = sampleText(object, upperFirst(name));
        }
        ASSERT_TRUE(property.write(&object, changed)) << name.toStdString();
    }
}

class AutoGenClassRoundTripTest : public ::testing::TestWithParam<Binding>
{
protected:
    void SetUp() override { ASSERT_TRUE(engine.loaded); }

    // An empty data tree of the binding: the user node for the key prefix.
    QJsonObject emptyTree() const
    {
        return GetParam().keyPrefix ? QJsonObject{{kUserNode, QJsonObject()}} : QJsonObject();
    }

    std::unique_ptr<QObject> make(QJsonObject* tree)
    {
        return GetParam().make(tree, engine, references, GetParam().keyPrefix);
    }

    // The document as the text of an XML file in the temporary folder.
    QString writeFile(const QJsonObject& tree, const QString& fileName)
    {
        const Binding& binding = GetParam();
        const QJsonObject container = binding.keyPrefix ? tree.value(kUserNode).toObject() : tree;
        QString text;
        const bool written =
            binding.collection.isEmpty()
                ? engine.parser.iterateSerialise(text, container, binding.document)
                : engine.parser.iterateSerialiseEntry(text, container, binding.document, binding.collection, 0);
        EXPECT_TRUE(written) << QJsonDocument(tree).toJson().toStdString();
        EXPECT_TRUE(folder.write(fileName, text.toUtf8()));
        return folder.filePath(fileName);
    }

    void expectSchemaAccepts(const QString& path)
    {
        QProcess xmllint;
        xmllint.start(QStringLiteral("xmllint"),
                      {QStringLiteral("--noout"), QStringLiteral("--schema"),
                       QStringLiteral(KILN_SCHEMA_SET_DIR "/%1.xsd").arg(GetParam().document), path});
        ASSERT_TRUE(xmllint.waitForFinished(60000));
        EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString()
                                         << folder.read(QFileInfo(path).fileName()).toStdString();
    }

    // The file read back into a data tree of the binding's form.
    QJsonObject readFile(const QString& fileName)
    {
        const Binding& binding = GetParam();
        QJsonObject imported;
        XConstraintRule keepAll;
        engine.parser.importXmlFile(imported, folder.path(), fileName, keepAll, QString());
        const QJsonObject document = imported.value(binding.document).toObject();
        EXPECT_FALSE(document.isEmpty());
        const QJsonObject container = binding.collection.isEmpty()
                                          ? QJsonObject{{binding.document, document}}
                                          : QJsonObject{{binding.collection, QJsonArray{document}}};
        return binding.keyPrefix ? QJsonObject{{kUserNode, container}} : container;
    }

    ClassTestEngine engine;
    References references;
    testsupport::TempDir folder;
};

TEST_P(AutoGenClassRoundTripTest, ResetOnAnEmptyDocumentReadsBackEveryPreset)
{
    QJsonObject tree = emptyTree();
    const std::unique_ptr<QObject> writer = make(&tree);
    ASSERT_TRUE(base(*writer).resetJson());
    QJsonObject readTree = readFile(QFileInfo(writeFile(tree, QStringLiteral("presets.xml"))).fileName());
    const std::unique_ptr<QObject> reader = make(&readTree);
    ASSERT_TRUE(base(*reader).boxIntoClassMemberFromDataObject());
    QJsonObject unused;
    EXPECT_EQ(snapshot(subject(*reader)), snapshot(subject(*make(&unused))));
}

TEST_P(AutoGenClassRoundTripTest, ChangedMembersSurviveTheFileThenUndoAndUndoJson)
{
    QJsonObject tree = emptyTree();
    const std::unique_ptr<QObject> writer = make(&tree);
    changeEveryMember(subject(*writer));
    const QMap<QString, QVariant> changed = snapshot(subject(*writer));
    QJsonObject unused;
    const QMap<QString, QVariant> presets = snapshot(subject(*make(&unused)));
    for (auto it = changed.constBegin(); it != changed.constEnd(); ++it) {
        if (keepsItsValue(subject(*writer), it.key()))
            continue;
        EXPECT_NE(it.value(), presets.value(it.key())) << it.key().toStdString();
    }
    ASSERT_TRUE(base(*writer).boxOutOfClassMemberToDataObject());
    const QString path = writeFile(tree, QStringLiteral("changed.xml"));
    expectSchemaAccepts(path);
    QJsonObject readTree = readFile(QStringLiteral("changed.xml"));
    ASSERT_TRUE(engine.log.entries().isEmpty()) << engine.log.entries().first()->text().toStdString();

    const std::unique_ptr<QObject> reader = make(&readTree);
    ASSERT_TRUE(base(*reader).boxIntoClassMemberFromDataObject());
    EXPECT_EQ(snapshot(subject(*reader)), changed);

    const QJsonObject readBefore = readTree;
    changeEveryMember(subject(*reader));
    ASSERT_TRUE(base(*reader).undo());
    EXPECT_EQ(snapshot(subject(*reader)), changed);
    EXPECT_EQ(readTree, readBefore);
    changeEveryMember(subject(*reader));
    ASSERT_TRUE(base(*reader).undoJson());
    EXPECT_EQ(snapshot(subject(*reader)), changed);
    const std::unique_ptr<QObject> again = make(&readTree);
    ASSERT_TRUE(base(*again).boxIntoClassMemberFromDataObject());
    EXPECT_EQ(snapshot(subject(*again)), changed);
    EXPECT_EQ(dataclasstest::leafCount(readTree), dataclasstest::leafCount(readBefore));
}

INSTANTIATE_TEST_SUITE_P(Classes, AutoGenClassRoundTripTest, ::testing::ValuesIn(kBindings),
                         [](const ::testing::TestParamInfo<Binding>& info) { return info.param.name; });

} // namespace
