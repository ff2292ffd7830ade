// Key validation: a member of a document and everything below it tested
// against the facets of the validation model. Each failed facet is a
// warning of the value check; the walk itself reports what the model does
// not describe.
#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/GenericParser.h"
#include "DataKeeping/Access/ValidatorNode.h"

#include <QtDebug>

namespace {

const QString kSource = QStringLiteral("DataKeeping/Access/GenericParser");
const int kCode = 1;

} // namespace

bool GenericParser::validateKey(const QJsonObject& data, const ValidatorNode& node, const QString& key)
{
    try {
        const auto member = data.constFind(key);
        if (member == data.constEnd()) {
            mpEventLog->addWarning(kCode, kSource, __LINE__, key, QStringLiteral("key missed for JSON"));
            return false;
        }
        const auto child = node.mqhashChildren.constFind(key);
        if (child == node.mqhashChildren.constEnd()) {
            mpEventLog->addError(kCode, kSource, __LINE__, key, QStringLiteral("key missed in validator"));
            return false;
        }
        const QJsonValue value = member.value();
        if (value.isNull() || value.isUndefined()) {
            mpEventLog->addWarning(kCode, kSource, __LINE__, key, QStringLiteral("invalid JSON object"));
            return false;
        }
        const bool checked = child.value().mDescriptor.check(key, value, mpEventLog);
        if (value.isObject() && !validateObject(value.toObject(), child.value())) {
            qDebug("OBJECT VALIDATION FAILED AT KEY: '%s'", qUtf8Printable(key));
            return false;
        }
        bool elementsValid = true;
        const QJsonArray elements = value.toArray();
        for (const QJsonValue& element : elements) {
            if (element.isObject() && !validateObject(element.toObject(), child.value())) {
                qDebug("ARRAY VALIDATION FAILED AT KEY: '%s'", qUtf8Printable(key));
                elementsValid = false;
            }
        }
        return checked && elementsValid;
    } catch (...) {
        // Nothing leaves the engine; the key counts as not valid.
        return false;
    }
}

bool GenericParser::validateObject(const QJsonObject& object, const ValidatorNode& node)
{
    const bool scalarsValid = validateScalars(object, node);
    const bool containersValid = validateContainers(object, node);
    return scalarsValid && containersValid;
}

// The first pass: the element text "@" against the node itself, every other
// scalar member against its child node. Data-only and context keys are
// passed over.
bool GenericParser::validateScalars(const QJsonObject& object, const ValidatorNode& node)
{
    bool valid = true;
    for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
        const QString& key = member.key();
        const QJsonValue value = member.value();
        if (key == mqsContextNodeValue) {
            valid = node.mDescriptor.check(node.mqsPath, value, mpEventLog) && valid;
            continue;
        }
        if (key.startsWith(mqsExtensionPrefix) || key.startsWith(mqsContextPrefix) || value.isNull() ||
            value.isObject() || value.isArray())
            continue;
        const auto child = node.mqhashChildren.constFind(key);
        if (child == node.mqhashChildren.constEnd())
            mpEventLog->addWarning(kCode, kSource, __LINE__, node.mqsPath,
                                   QStringLiteral("validation seriously failed"));
        else
            valid = child.value().mDescriptor.check(child.value().mqsPath, value, mpEventLog) && valid;
    }
    return valid;
}

// The second pass: object members and the object elements of array members
// against their child nodes.
bool GenericParser::validateContainers(const QJsonObject& object, const ValidatorNode& node)
{
    bool valid = true;
    for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
        const QString& key = member.key();
        const QJsonValue value = member.value();
        if (key.startsWith(mqsExtensionPrefix) || key.startsWith(mqsContextPrefix))
            continue;
        if (value.isObject()) {
            valid = validateMember(value.toObject(), node, key) && valid;
            continue;
        }
        const QJsonArray elements = value.toArray();
        for (const QJsonValue& element : elements) {
            if (element.isObject())
                valid = validateMember(element.toObject(), node, key) && valid;
        }
    }
    return valid;
}

// One object under key: validated against node's child key, or reported
// when node has no such child (which does not count as a failure).
bool GenericParser::validateMember(const QJsonObject& member, const ValidatorNode& node, const QString& key)
{
    const auto child = node.mqhashChildren.constFind(key);
    if (child == node.mqhashChildren.constEnd()) {
        mpEventLog->addWarning(kCode, kSource, __LINE__, node.mqsPath,
                               QStringLiteral("validation seriously failed ") + key);
        return true;
    }
    return validateObject(member, child.value());
}
