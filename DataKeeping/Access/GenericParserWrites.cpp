// The write side of the path access: setValue and setArray walk the data
// and the validation model side by side, create what the model allows and
// convert values to the model's storage class. Every level works on a copy
// of its child container and stores it back into its parent when the deeper
// walk succeeded; the objects a creation walk makes are stored whatever its
// outcome.
#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/GenericParser.h"
#include "DataKeeping/Access/GenericValidator.h"
#include "DataKeeping/Access/ValidatorNode.h"

#include <QtDebug>

namespace {

const QString kSource = QStringLiteral("DataKeeping/Access/GenericParser");
const int kCode = 1;

enum StorageClass
{
    StorageString = 0,
    StorageBool = 1,
    StorageInt = 2,
    StorageDouble = 3,
    StorageNone = -1
};

// Stands for a model node that the model does not have: no facets, no
// children.
const ValidatorNode& emptyNode()
{
    static const ValidatorNode node;
    return node;
}

const ValidatorNode& childOf(const ValidatorNode& node, const QString& key)
{
    const auto found = node.mqhashChildren.constFind(key);
    return found == node.mqhashChildren.constEnd() ? emptyNode() : found.value();
}

bool isSimpleList(const XValueDescriptor& descriptor)
{
    return descriptor.mbSimpleArray && descriptor.mbArray && descriptor.miArrayCapacity > 1 &&
           descriptor.miDataType != 0;
}

// A node whose objects stand in an array: a collection member, or an array
// that is not an element holding a simple list of known storage.
bool holdsArray(const XValueDescriptor& descriptor)
{
    const bool simpleListElement = descriptor.mbNode && isSimpleList(descriptor) && descriptor.miStorage != StorageNone;
    return descriptor.mbCollection || (descriptor.mbArray && !simpleListElement);
}

} // namespace

// One call of setValue or setArray: the split path, the value to store and
// whether it was stored.
struct GenericParser::PathWrite
{
    QStringList keys;
    bool forArray = false;
    QVariant value;
    QJsonArray array;
    bool stored = false;

    bool isLast(int level) const { return level == keys.size() - 1; }
};

bool GenericParser::setValue(QJsonObject& data, const QString& rootNode, const QString& path, const QVariant& value,
                             int skipLevels, const int* indexes)
{
    PathWrite write;
    write.value = value;
    return runWrite(write, data, rootNode, path, skipLevels, indexes);
}

bool GenericParser::setArray(QJsonObject& data, const QString& rootNode, const QString& path, const QJsonArray& value,
                             int skipLevels, const int* indexes)
{
    PathWrite write;
    write.forArray = true;
    write.array = value;
    return runWrite(write, data, rootNode, path, skipLevels, indexes);
}

// The common steps: split the path, check it and the root node, then walk
// from the model's root (the first key after the skipped ones is matched
// against the root's children).
bool GenericParser::runWrite(PathWrite& write, QJsonObject& data, const QString& rootNode, const QString& path,
                             int skipLevels, const int* indexes)
{
    try {
        write.keys = path.split(mqsContextXMLKeyDelimeter);
        while (!write.keys.isEmpty() && write.keys.first().isEmpty())
            write.keys.removeFirst();
        if (write.keys.isEmpty()) {
            mpEventLog->addWarning(kCode, kSource, __LINE__, QStringLiteral("qslKeyList"),
                                   QStringLiteral("empty list"));
            return false;
        }
        if (!mpValidator->root().mqhashChildren.contains(rootNode)) {
            mpEventLog->addError(kCode, kSource, __LINE__, rootNode, QStringLiteral("validator main node missed"));
            return false;
        }
        if (!walkWrite(write, data, mpValidator->root(), 0, skipLevels, indexes)) {
            qDebug("MISSED KEY: '%s'\n\t%s @ %d", qUtf8Printable(write.keys.join(mqsContextXMLKeyDelimeter)),
                   qUtf8Printable(kSource), __LINE__);
            return false;
        }
        return write.stored;
    } catch (...) {
        // Nothing leaves the engine; the write counts as not stored.
        return false;
    }
}

bool GenericParser::walkWrite(PathWrite& write, QJsonObject& object, const ValidatorNode& node, int level,
                              int skipLevels, const int* indexes)
{
    const QString& key = write.keys.at(level);
    if (skipLevels > 0)
        return walkSkipped(write, object, node, level, skipLevels, indexes);
    const bool textOfValue = !write.forArray && write.isLast(level) && key == mqsContextNodeValue;
    if (!object.contains(key) && !textOfValue)
        return write.forArray ? createArray(write, object, node, level) : createValue(write, object, node, level);
    if (write.isLast(level))
        return write.forArray ? walkArrayLast(write, object, node, level) : walkValueLast(write, object, node, level);
    return walkInner(write, object, node, level, indexes);
}

// A key that exists only in the data: taken from the data without moving in
// the validation model. Only an object is walked, so that a collection
// array or a value is never replaced by an object.
bool GenericParser::walkSkipped(PathWrite& write, QJsonObject& object, const ValidatorNode& node, int level,
                                int skipLevels, const int* indexes)
{
    const QString& key = write.keys.at(level);
    const QJsonValue value = object.value(key);
    if (!value.isObject() || write.isLast(level)) {
        mpEventLog->addWarning(kCode, kSource, __LINE__, node.mqsPath, QStringLiteral("tree match failed ") + key);
        return false;
    }
    QJsonObject child = value.toObject();
    if (!walkWrite(write, child, node, level + 1, skipLevels - 1, indexes))
        return false;
    object.insert(key, child);
    return true;
}

// setValue at the last key, which the object holds (its value is the
// previous value of the conversions), or at a missing "@".
bool GenericParser::walkValueLast(PathWrite& write, QJsonObject& object, const ValidatorNode& node, int level)
{
    const QString& key = write.keys.at(level);
    const QJsonValue previous = object.value(key);
    const auto child = node.mqhashChildren.constFind(key);
    if (key == mqsContextNodeValue) {
        if (!assignByStorage(object, key, node, write.value))
            assignTextFallback(object, previous, write.value, node);
    } else if (child == node.mqhashChildren.constEnd()) {
        mpEventLog->addWarning(kCode, kSource, __LINE__, node.mqsPath,
                               QStringLiteral("validation match failed ") + key);
        assignByPreviousType(object, key, previous, write.value, node);
    } else if (!assignByStorage(object, key, child.value(), write.value)) {
        assignByPreviousType(object, key, previous, write.value, child.value());
    }
    write.stored = !object.value(key).isNull();
    return true;
}

// setArray at the last key, which the object holds: the array replaces the
// present value, with warnings when the model does not mark the key as an
// array.
bool GenericParser::walkArrayLast(PathWrite& write, QJsonObject& object, const ValidatorNode& node, int level)
{
    const QString& key = write.keys.at(level);
    const auto child = node.mqhashChildren.constFind(key);
    const bool known = child != node.mqhashChildren.constEnd();
    if (!known || !child.value().mDescriptor.mbArray) {
        mpEventLog->addWarning(
            kCode, kSource, __LINE__, node.mqsPath,
            (known ? QStringLiteral("validation match failed ") : QStringLiteral("validation match failed")) + key);
        reportUnresolved(__LINE__, key, node);
        if (!object.value(key).isArray())
            mpEventLog->addWarning(kCode, kSource, __LINE__, node.mqsPath,
                                   QStringLiteral("validation match failed ") + key);
    }
    object.insert(key, write.array);
    write.stored = true;
    return true;
}

// A key the object holds where the path goes on.
bool GenericParser::walkInner(PathWrite& write, QJsonObject& object, const ValidatorNode& node, int level,
                              const int* indexes)
{
    const QString& key = write.keys.at(level);
    const QJsonValue value = object.value(key);
    const ValidatorNode& child = childOf(node, key);
    if (value.isNull()) {
        qDebug("EMPTY NODE: '%s' @ %d", qUtf8Printable(write.forArray ? key : node.mqsPath), level);
        mpEventLog->addWarning(kCode, kSource, __LINE__, node.mqsPath,
                               (write.forArray ? QStringLiteral("empty node ") : QStringLiteral("empty node")) + key);
        return false;
    }
    if (value.isArray())
        return walkArrayStep(write, object, child, level, indexes);
    if (!value.isObject()) {
        qDebug("MISSED NODE (UNEXPECTED): '%s' @ %d", qUtf8Printable(node.mqsPath), level);
        mpEventLog->addWarning(kCode, kSource, __LINE__, node.mqsPath,
                               QStringLiteral("missed node (unexpected) ") + key);
        return false;
    }
    QJsonObject inner = value.toObject();
    if (!walkWrite(write, inner, child, level + 1, 0, indexes))
        return false;
    object.insert(key, inner);
    return true;
}

// An array where the path goes on: the element the index entry selects, a
// new element for an entry equal to the length, or the first object element
// through which the write succeeds.
bool GenericParser::walkArrayStep(PathWrite& write, QJsonObject& object, const ValidatorNode& child, int level,
                                  const int* indexes)
{
    const QString& key = write.keys.at(level);
    QJsonArray array = object.value(key).toArray();
    const int entry = indexes != nullptr ? *indexes : -1;
    if (entry > array.size()) {
        qDebug("WRONG INDEX: '%s' [%d] @ %d", qUtf8Printable(key), entry, level);
        return false;
    }
    if (entry == array.size()) {
        QJsonObject element;
        if (!walkWrite(write, element, child, level + 1, 0, indexes + 1))
            return false;
        array.append(element);
        object.insert(key, array);
        return true;
    }
    for (int index = entry >= 0 ? entry : 0; index < (entry >= 0 ? entry + 1 : array.size()); ++index) {
        if (!array.at(index).isObject())
            continue;
        QJsonObject element = array.at(index).toObject();
        if (!walkWrite(write, element, child, level + 1, 0, entry >= 0 ? indexes + 1 : indexes))
            continue;
        array.replace(index, element);
        object.insert(key, array);
        return true;
    }
    return false;
}

// The creation walk of setValue from a key the object lacks.
bool GenericParser::createValue(PathWrite& write, QJsonObject& object, const ValidatorNode& node, int level)
{
    const QString& key = write.keys.at(level);
    if (!write.isLast(level))
        return createInner(write, object, node, level, false);
    const XValueDescriptor& own = node.mDescriptor;
    if (key == mqsContextNodeValue && own.mbAssigned && own.mbNode && !own.mbAttribute) {
        if (!assignByStorage(object, key, node, write.value))
            assignByVariantType(object, key, write.value, node);
        write.stored = !object.value(key).isNull();
        return true;
    }
    const auto child = node.mqhashChildren.constFind(key);
    if (child == node.mqhashChildren.constEnd()) {
        reportUnresolved(__LINE__, key, node);
        return false;
    }
    const XValueDescriptor& descriptor = child.value().mDescriptor;
    if (descriptor.mbAssigned && descriptor.mbAttribute) {
        if (!assignByStorage(object, key, child.value(), write.value))
            assignByVariantType(object, key, write.value, child.value());
        write.stored = !object.value(key).isNull();
    }
    return true;
}

// The creation walk of setArray from a key the object lacks.
bool GenericParser::createArray(PathWrite& write, QJsonObject& object, const ValidatorNode& node, int level)
{
    const QString& key = write.keys.at(level);
    const auto child = node.mqhashChildren.constFind(key);
    if (child == node.mqhashChildren.constEnd()) {
        reportUnresolved(__LINE__, key, node);
        return false;
    }
    if (!write.isLast(level))
        return createInner(write, object, node, level, true);
    if (!child.value().mDescriptor.mbArray)
        reportUnresolved(__LINE__, key, node);
    object.insert(key, write.array);
    write.stored = true;
    return true;
}

// Creates the object (or the one-element array of it) under a missing key
// where the path goes on, and fills it by the creation walk. The new
// container is stored whatever the deeper outcome.
bool GenericParser::createInner(PathWrite& write, QJsonObject& object, const ValidatorNode& node, int level,
                                bool forArray)
{
    const QString& key = write.keys.at(level);
    const auto child = node.mqhashChildren.constFind(key);
    if (child == node.mqhashChildren.constEnd()) {
        reportUnresolved(__LINE__, key, node);
        return false;
    }
    const XValueDescriptor& descriptor = child.value().mDescriptor;
    const bool asArray = forArray ? descriptor.mbCollection || descriptor.mbArray : holdsArray(descriptor);
    if (!asArray && !descriptor.mbNode) {
        reportUnresolved(__LINE__, key, node);
        return false;
    }
    QJsonObject created;
    const bool success = forArray ? createArray(write, created, child.value(), level + 1)
                                  : createValue(write, created, child.value(), level + 1);
    object.insert(key, asArray ? QJsonValue(QJsonArray{created}) : QJsonValue(created));
    return success;
}

// The element text of a node whose storage does not apply: by the previous
// value when there was one, else as the unresolved variant.
void GenericParser::assignTextFallback(QJsonObject& object, const QJsonValue& previous, const QVariant& value,
                                       const ValidatorNode& node)
{
    if (!previous.isUndefined()) {
        assignByPreviousType(object, mqsContextNodeValue, previous, value, node);
        return;
    }
    reportUnresolved(__LINE__, mqsContextNodeValue, node);
    assignByVariantType(object, mqsContextNodeValue, value, node);
}

void GenericParser::reportUnresolved(int line, const QString& key, const ValidatorNode& node)
{
    qDebug("VALIDATOR#unresolved: '%s' @ %d\n\t'%s' vs. '%s'", qUtf8Printable(kSource), line, qUtf8Printable(key),
           qUtf8Printable(node.mqsPath));
    mpEventLog->addWarning(kCode, kSource, line, node.mqsPath, QStringLiteral("VALIDATOR: unresolved ") + key);
}

bool GenericParser::assignByStorage(QJsonObject& object, const QString& key, const ValidatorNode& node,
                                    const QVariant& value)
{
    const XValueDescriptor& descriptor = node.mDescriptor;
    if (!descriptor.mbAssigned)
        return false;
    if (isSimpleList(descriptor)) {
        if (descriptor.miStorage == StorageNone)
            return false;
        if (value.isValid()) {
            object.insert(key, QJsonArray::fromStringList(value.toStringList()));
            return true;
        }
    }
    switch (descriptor.miStorage) {
    case StorageString:
        object.insert(key, value.toString());
        return true;
    case StorageBool:
        object.insert(key, value.toBool());
        return true;
    case StorageInt:
        object.insert(key, value.toInt());
        return true;
    case StorageDouble:
        object.insert(key, value.toDouble());
        return true;
    default:
        return false;
    }
}

bool GenericParser::assignByVariantType(QJsonObject& object, const QString& key, const QVariant& value,
                                        const ValidatorNode& node)
{
    mpEventLog->addWarning(kCode, kSource, __LINE__, node.mqsPath,
                           QStringLiteral("validation failed, resolving value from QVariant ") + key);
    switch (value.userType()) {
    case QMetaType::Int:
        object.insert(key, value.toInt());
        return true;
    case QMetaType::Double:
        object.insert(key, value.toDouble());
        return true;
    case QMetaType::Bool:
        object.insert(key, value.toBool());
        return true;
    case QMetaType::QString:
        object.insert(key, value.toString());
        return true;
    default:
        object.insert(key, QJsonValue::fromVariant(value));
        return false;
    }
}

bool GenericParser::assignByPreviousType(QJsonObject& object, const QString& key, const QJsonValue& previous,
                                         const QVariant& value, const ValidatorNode& node)
{
    if (assignByVariantType(object, key, value, node))
        return true;
    mpEventLog->addWarning(kCode, kSource, __LINE__, node.mqsPath,
                           QStringLiteral("validation failed, resolving value from previous JSON ") + key);
    if (previous.isBool())
        object.insert(key, value.toBool());
    else if (previous.isDouble())
        object.insert(key, value.toInt());
    else if (previous.isString())
        object.insert(key, value.toString());
    else
        return false;
    return true;
}
