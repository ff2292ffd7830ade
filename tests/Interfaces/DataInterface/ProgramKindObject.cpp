/*
 * Builds the fixtures that the program-kind tests share and checks their results. materialDocument
 * gives a JSON tree to bind an object to, and makeKindObject creates the generated object of a
 * kind over it. commonBase, findMethod and callMethod reach into that object through Qt's
 * meta-object. collectLeaves flattens a JSON subtree into path/value pairs so a test can compare
 * exactly what was written. sameValue and PrintTo turn mismatches into readable GoogleTest
 * messages.
 */
#include "tests/Interfaces/DataInterface/ProgramKindObject.h"

#include "Interfaces/DataInterface/Generated/AutoGenIf_Double.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Dry.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Press.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Single.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Sinter.h"

#include <QJsonArray>

#include <stdexcept>

namespace dataclasstest {

namespace {

// Forwards the common constructor arguments to one generated class, so makeKindObject needs one
// line per kind.
template <typename Class>
std::unique_ptr<QObject> make(QJsonObject* tree, GenericParser* parser, EventLog* log, KindReferences& references,
                              bool keyPrefix)
{
    // The four reference fields are passed by address, so the object stays bound to the caller's
    // KindReferences, which must outlive it; later changes to those fields are seen through these
    // pointers.
    return std::make_unique<Class>(tree, parser, log, &references.node, &references.material, &references.program,
                                   &references.curve, nullptr, keyPrefix, keyPrefix ? 1 : 0);
}

} // namespace

QJsonObject materialDocument(Kind kind)
{
    // The filler program always has a kind other than the tested one: "Single" for Dry, "Dry" for
    // every other kind. A lookup by name therefore cannot find the tested kind at index 0.
    const QString filler = QLatin1String(kind == Kind::Dry ? "Single" : "Dry");
    const QString name = QLatin1String(kindInfo(kind).name);
    // The tested kind's empty node sits at program index 1, which is why tests bind with program
    // reference 1.
    const QJsonArray programs{QJsonObject{{filler, QJsonObject()}}, QJsonObject{{name, QJsonObject()}}};
    // Result for Double:
    // {"_MaterialCollection":[{"List":{"Program":[{"Dry":{}},{"Double":{}}]}}]}, so the kind node
    // is at "_MaterialCollection/0/List/Program/1/Double".
    return QJsonObject{
        {QStringLiteral("_MaterialCollection"),
         QJsonArray{QJsonObject{{QStringLiteral("List"), QJsonObject{{QStringLiteral("Program"), programs}}}}}}};
}

void collectLeaves(const QJsonObject& node, const QString& prefix, QMap<QString, QJsonValue>& leaves)
{
    for (auto it = node.begin(); it != node.end(); ++it) {
        // Keys at the top level carry no leading slash. For example, key "Temp" under prefix
        // "Process/Burn" becomes "Process/Burn/Temp". An empty nested object adds no leaf at all.
        const QString path = prefix.isEmpty() ? it.key() : prefix + QLatin1Char('/') + it.key();
        if (it.value().isObject())
            collectLeaves(it.value().toObject(), path, leaves);
        else
            leaves.insert(path, it.value());
    }
}

std::unique_ptr<QObject> makeKindObject(Kind kind, QJsonObject* tree, GenericParser* parser, EventLog* log,
                                        KindReferences& references, bool keyPrefix)
{
    // A value outside the five enumerators matches no case and falls through to the throw below.
    switch (kind) {
    case Kind::Double:
        return make<AutoGenIf_Double>(tree, parser, log, references, keyPrefix);
    case Kind::Dry:
        return make<AutoGenIf_Dry>(tree, parser, log, references, keyPrefix);
    case Kind::Press:
        return make<AutoGenIf_Press>(tree, parser, log, references, keyPrefix);
    case Kind::Single:
        return make<AutoGenIf_Single>(tree, parser, log, references, keyPrefix);
    case Kind::Sinter:
        return make<AutoGenIf_Sinter>(tree, parser, log, references, keyPrefix);
    }
    throw std::invalid_argument("unknown kind");
}

AutoGenCommonBase& commonBase(QObject& object)
{
    // qt_metacast matches by class name and gives null when the object's class does not list
    // AutoGenCommonBase among its bases.
    void* base = object.qt_metacast("AutoGenCommonBase");
    if (base == nullptr)
        throw std::logic_error("not a generated data object");
    return *static_cast<AutoGenCommonBase*>(base);
}

QMetaMethod findMethod(const QObject& object, const QString& signature)
{
    const QMetaObject& meta = *object.metaObject();
    // Normalising lets callers write spaces or const forms freely. indexOfMethod returns -1 when
    // no such method exists, and that is mapped to a default-constructed, invalid QMetaMethod.
    const int index = meta.indexOfMethod(QMetaObject::normalizedSignature(signature.toLatin1().constData()));
    return index < 0 ? QMetaMethod() : meta.method(index);
}

QVariant callMethod(QObject& object, const QString& name)
{
    const QMetaMethod method = findMethod(object, name + QStringLiteral("()"));
    // A missing method and a void method both give an invalid QVariant, the same result as a
    // failed call below.
    if (!method.isValid() || method.returnType() == QMetaType::Void)
        return QVariant();
    // Constructs a default value of the return type so that invoke has storage of the right type
    // to write into through data().
    QVariant result(method.returnType(), nullptr);
    if (!method.invoke(&object, Qt::DirectConnection, QGenericReturnArgument(method.typeName(), result.data())))
        return QVariant();
    return result;
}

::testing::AssertionResult sameValue(const QVariant& actual, const QVariant& expected)
{
    // The types must match first, so an Int result never equals a Double expectation even when the
    // numbers agree.
    if (actual.userType() != expected.userType())
        return ::testing::AssertionFailure() << "type " << actual.typeName() << ", expected " << expected.typeName();
    const bool equal =
        expected.userType() == QMetaType::Double ? actual.toDouble() == expected.toDouble() : actual == expected;
    if (equal)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "value " << actual.toString().toStdString() << ", expected "
                                         << expected.toString().toStdString();
}

} // namespace dataclasstest

// Declared at global scope, the namespace of QString, so GoogleTest finds it by argument-dependent
// lookup and prints quoted text.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
