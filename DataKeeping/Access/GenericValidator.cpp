/*
 * Builds the schema model from a JSON form of XSD files. walkLevelZero visits each file tree,
 * walkSchema turns each root into a ValidatorNode tree through walkNode, and addRoot files that
 * tree into mRoot with its namespace and context attributes. walkNode recurses through a facet
 * pass and a child pass, with walkGroup handling restriction, choice, sequence and unknown groups.
 * Each registered attribute and element gets a running key index, kept in a path-to-index and an
 * index-to-path table. Repeated nodes file their descriptors by path and must use up every path in
 * the caller's arrayPaths. Errors go to the event log when there is one and make the result false,
 * but the walk always carries on.
 */
#include "DataKeeping/Access/GenericValidator.h"

#include "DataKeeping/Access/EventLog.h"
#include "panel/DebugHelper.h"

#include <QJsonValue>
#include <QtDebug>

namespace {

const QString kSource = QStringLiteral("DataKeeping/Access/GenericValidator");
// Code under which every error and warning of the validator is logged.
const int kModelCode = 5;
// Capacity of a simple array that the schema leaves unbounded.
const int kUnboundedArrayCapacity = 2000;

// A key with the context prefix holds a facet when its value is plain and a group when it is an
// object; any other key names a child element or attribute.
bool isContextKey(const QString& key)
{
    return key.startsWith(XParseWorkTags::mqsContextPrefix);
}

// Every caller reports such a value as a schema error.
bool isMissing(const QJsonValue& value)
{
    return value.isNull() || value.isUndefined();
}

void debugLine(const QString& text)
{
    qDebug("%s", text.toUtf8().constData());
}

} // namespace

// The debug switch is read once here, so later changes to the debug helper do not reach mbDebug.
GenericValidator::GenericValidator(EventLog* log)
    : XParseWorkTags()
    , mpEventLog(log)
    , mbDebug(DebugHelper::instance()->isDebuggingActivated())
    , miKeyCount(0)
{}

GenericValidator::~GenericValidator()
{
    resetModel();
}

// Restarts key numbering at 0. walkLevelZero does not call this, so walking a second schema
// without it adds to the existing tables, and repeated roots then collide as duplicate keys.
void GenericValidator::resetModel()
{
    miKeyCount = 0;
    mRoot.mqhashChildren.clear();
    mqhashRootAttributes.clear();
    mqhashArrayDescriptors.clear();
    mqhashKeyIndexByPath.clear();
    mqhashKeyPathByIndex.clear();
}

bool GenericValidator::isInternal(const XValueDescriptor& descriptor) const
{
    return descriptor.mbInternal;
}

bool GenericValidator::walkLevelZero(const QJsonObject& schemaModel, QHash<QString, QString>& arrayPaths)
{
    bool result = true;
    QString indent;
    QStringList keys = schemaModel.keys();
    keys.sort();
    // Files are walked in sorted key order, which fixes the order in which key indices are handed
    // out across files.
    for (const QString& key : keys) {
        const QJsonValue value = schemaModel.value(key);
        if (isMissing(value)) {
            reportError(__LINE__, key, QStringLiteral("undefined nodes"));
            result = false;
        } else if (value.isObject() && !walkSchema(indent, value.toObject(), arrayPaths)) {
            result = false;
        }
    }
    // registerNode removes each path of a repeated node it files, so any path left here was
    // expected by the caller but is not declared as an array in the schema.
    if (!arrayPaths.isEmpty()) {
        reportError(__LINE__, QStringLiteral("GenericValidator::walkLevelZero()"), QStringLiteral("model mismatch"));
        result = false;
    }
    // Run last, once no more children are added, so each child's mpParent points at the node that
    // holds it within mRoot.
    relinkParents(mRoot);
    return result;
}

bool GenericValidator::walkSchema(QString& indent, const QJsonObject& schemaTree, QHash<QString, QString>& arrayPaths)
{
    // The indent grows by one space per level and is used only in debug lines.
    indent.append(QLatin1Char(' '));
    bool result = true;
    // Computed once per file tree and shared by every root in it.
    const QStringList attributes = namespaceAttributes(schemaTree, result);
    for (auto it = schemaTree.constBegin(); it != schemaTree.constEnd(); ++it) {
        const QString& rootName = it.key();
        if (isContextKey(rootName))
            continue;
        if (!it.value().isObject()) {
            reportError(__LINE__, rootName, QStringLiteral("descendants missing"));
            result = false;
            continue;
        }
        // The root name serves as both path and tag, and the null descriptorOut makes walkNode
        // register the root itself.
        ValidatorNode rootNode;
        if (!walkNode(rootNode, rootName, it.value().toObject(), arrayPaths, rootName, indent, nullptr))
            result = false;
        // Called even when the walk failed, so a root with errors still enters the model.
        if (!addRoot(rootName, rootNode, attributes))
            result = false;
    }
    indent.chop(1);
    return result;
}

// The namespace attribute texts of the start tag of every root of one XSD
// file; ok becomes false when the tree's context path or schema is missing.
QStringList GenericValidator::namespaceAttributes(const QJsonObject& schemaTree, bool& ok)
{
    QString contextPath;
    // A path that is present but not a string is ignored without error, as is an absent one;
    // either way no schema location is written.
    if (schemaTree.contains(mqsContextPath)) {
        const QJsonValue value = schemaTree.value(mqsContextPath);
        if (isMissing(value)) {
            reportError(__LINE__, mqsContextPath, QStringLiteral("invalid context path"));
            ok = false;
        } else if (value.isString()) {
            contextPath = value.toString();
        }
    }
    QStringList attributes;
    // Returning no attributes here leads addRoot to report an undefined schema.
    if (!schemaTree.contains(mqsContextSchemaTag))
        return attributes;
    const QJsonValue schema = schemaTree.value(mqsContextSchemaTag);
    if (isMissing(schema)) {
        reportError(__LINE__, mqsContextSchemaTag, QStringLiteral("invalid schema reference"));
        ok = false;
        return attributes;
    }
    const QJsonObject schemaObject = schema.toObject();
    if (!schemaObject.contains(mqsXsdTargetNamespaceTag))
        return attributes;
    const QJsonValue targetNamespace = schemaObject.value(mqsXsdTargetNamespaceTag);
    if (isMissing(targetNamespace)) {
        reportError(__LINE__, mqsContextPath, QStringLiteral("invalid context path"));
        ok = false;
        return attributes;
    }
    if (!targetNamespace.isString())
        return attributes;
    const QString space = targetNamespace.toString();
    // Builds one attribute text: prefix, the namespace delimiter, name, then the value in double
    // quotes.
    const auto text = [](const QString& prefix, const QString& name, const QString& value) {
        return prefix + mqsXsdXmlnsDelimiterTag + name + QStringLiteral("=\"") + value + QLatin1Char('"');
    };
    attributes << text(mqsXsdXmlnsTag, mqsContextArbitraryTargetNSpace, space);
    // The instance namespace and schema location are added only when the tree had a context path;
    // the location is the target namespace, followed by the base file name, followed by that path.
    if (!contextPath.isEmpty()) {
        attributes << text(mqsXsdXmlnsTag, mqsXsdBaseSupportInstanceURINSpace, mqsXsdBaseSupportInstanceURI)
                   << text(mqsXsdBaseSupportInstanceURINSpace, mqsXsdSchemaLocationTag,
                           space + mqsXsdBaseXSIFile + contextPath);
    }
    return attributes;
}

// Stores the root's attribute list, gives it the context attributes, offers
// it to mRoot and hands it to the top-level hook.
bool GenericValidator::addRoot(const QString& rootName, ValidatorNode& rootNode, const QStringList& attributes)
{
    bool result = true;
    if (attributes.isEmpty()) {
        reportError(__LINE__, rootName, QStringLiteral("undefined schema"));
        result = false;
    } else if (mqhashRootAttributes.contains(rootName)) {
        reportError(__LINE__, rootName, QStringLiteral("duplicate key"));
        result = false;
    } else {
        mqhashRootAttributes.insert(rootName, attributes);
    }
    // Each later step runs even after an earlier one failed, so every problem with the root is
    // reported.
    if (!addContextAttributes(rootName, rootNode))
        result = false;
    if (!mRoot.addChild(rootName, rootName, rootNode)) {
        reportError(__LINE__, rootName, QStringLiteral("duplicate key"));
        result = false;
    }
    if (!convertTopLevelNode(rootName, rootNode)) {
        reportError(__LINE__, rootName, QStringLiteral("conversion failed"));
        result = false;
    }
    return result;
}

bool GenericValidator::addContextAttributes(const QString& rootName, ValidatorNode& rootNode)
{
    bool result = true;
    // Matches the three members importXmlFile adds to each document: path and file as strings
    // preset to empty, and the removal flag as a boolean preset to false.
    for (const QString& name : {mqsContextPath, mqsContextFile, mqsContextFileRemoved}) {
        const bool flag = name == mqsContextFileRemoved;
        ValidatorNode attribute;
        XValueDescriptor& descriptor = attribute.mDescriptor;
        descriptor.mbAssigned = true;
        descriptor.mbContext = true;
        descriptor.mbAttribute = true;
        descriptor.mqsNodeName = rootName;
        descriptor.mqsOrigType = name;
        descriptor.miWhiteSpace = WS_PRESERVE;
        // Taken before registerKeyPath advances the count, so the descriptor's index equals the
        // registered one. On a duplicate the count does not advance, and the next attribute reuses
        // the index.
        descriptor.miKeyIndex = miKeyCount;
        descriptor.miStorage = flag ? IDR_BOOL : IDR_STRING;
        descriptor.miDataType = flag ? DT_BOOLEAN : DT_STRING;
        descriptor.mqvPreset = flag ? QVariant(false) : QVariant(QString());
        const QString path = rootName + mqsContextXMLKeyDelimeter + name;
        rootNode.addChild(name, path, attribute);
        if (!registerKeyPath(path)) {
            reportError(__LINE__, path, QStringLiteral("duplicate attribute key"));
            result = false;
        }
    }
    return result;
}

bool GenericValidator::walkNode(ValidatorNode& node, const QString& nodePath, const QJsonObject& schemaNode,
                                QHash<QString, QString>& arrayPaths, const QString& tag, QString& indent,
                                XValueDescriptor* descriptorOut)
{
    indent.append(QLatin1Char(' '));
    XValueDescriptor descriptor;
    bool result = assignFacets(descriptor, nodePath, schemaNode, tag, indent);
    descriptor.clampToBaseType();
    // Marking runs before walkChildren, so facets that restriction or choice groups merge in later
    // cannot make the node a simple array.
    markSimpleArray(descriptor);
    if (!walkChildren(node, descriptor, nodePath, schemaNode, arrayPaths, indent))
        result = false;
    // A descriptor with no facets assigned is neither checked nor registered, so such a node gets
    // no key index.
    if (descriptor.mbAssigned) {
        if (!checkAttributeKind(descriptor, nodePath))
            result = false;
        // With descriptorOut, as walkGroup passes it, the descriptor goes back for merging instead
        // of being registered; a node with an empty path is never registered.
        if (descriptorOut) {
            *descriptorOut = descriptor;
        } else if (!nodePath.isEmpty()) {
            correctType(descriptor, nodePath);
            if (!registerNode(node, nodePath, descriptor, arrayPaths))
                result = false;
        }
    }
    indent.chop(1);
    return result;
}

// The facet pass: every "@" key with a plain value goes to the descriptor,
// followed by the descriptor hook whatever the descriptor answered.
bool GenericValidator::assignFacets(XValueDescriptor& descriptor, const QString& nodePath,
                                    const QJsonObject& schemaNode, const QString& tag, const QString& indent)
{
    bool result = true;
    for (auto it = schemaNode.constBegin(); it != schemaNode.constEnd(); ++it) {
        const QString& key = it.key();
        const QJsonValue value = it.value();
        // A missing value is reported, and the loop goes on with the remaining keys.
        if (isMissing(value)) {
            reportError(__LINE__, nodePath, QStringLiteral("undefined node"));
            result = false;
        } else if (value.isObject()) {
            // Object values are left to walkChildren.
            continue;
        } else if (!isContextKey(key)) {
            reportError(__LINE__, key, QStringLiteral("unexpected value name"));
            result = false;
        } else {
            if (!descriptor.assign(key, value, tag, mpEventLog)) {
                debugLine(indent + QStringLiteral("@ '") + nodePath + mqsContextXMLKeyDelimeter + key +
                          QStringLiteral("' missed (TODO)"));
                reportError(__LINE__, nodePath, QStringLiteral("unresolved tag"));
            }
            descriptorAssigned(descriptor, key);
        }
    }
    return result;
}

// An element that repeats and carries a simple type holds a list of values.
void GenericValidator::markSimpleArray(XValueDescriptor& descriptor)
{
    // Repeated means flagged as an array, or an element whose maximum count is other than 1.
    // Attributes, and nodes without a data type or storage, never become lists.
    const bool repeated = descriptor.mbArray || (descriptor.mbNode && descriptor.miMaxCount != 1);
    if (descriptor.mbAttribute || !repeated || descriptor.miDataType == DT_NONE || descriptor.miStorage == IDR_NONE)
        return;
    debugLine(QStringLiteral("SIMPLE ARRAY: '") + descriptor.mqsOrigType + QStringLiteral("' '") +
              descriptor.mqsNodeName + QLatin1Char('\''));
    descriptor.mbSimpleArray = true;
    // A maximum below 1 (unbounded) gives 2000, and a maximum of 5 gives 5. serialiseChild writes
    // a list item by item only when the capacity exceeds 1.
    descriptor.miArrayCapacity = descriptor.miMaxCount < 1 ? kUnboundedArrayCapacity : descriptor.miMaxCount;
}

// The child pass: groups and restrictions replace the node's children by
// their own, child elements and attributes are added under their names.
bool GenericValidator::walkChildren(ValidatorNode& node, XValueDescriptor& descriptor, const QString& nodePath,
                                    const QJsonObject& schemaNode, QHash<QString, QString>& arrayPaths, QString& indent)
{
    bool result = true;
    for (auto it = schemaNode.constBegin(); it != schemaNode.constEnd(); ++it) {
        const QString& key = it.key();
        // Plain values were facets and were handled in assignFacets.
        if (!it.value().isObject())
            continue;
        const QJsonObject value = it.value().toObject();
        ValidatorNode child;
        if (isContextKey(key)) {
            if (!walkGroup(child, descriptor, nodePath, key, value, arrayPaths, indent))
                result = false;
            // The whole node is replaced by the group's tree, so children added earlier in this
            // loop are dropped and a later group replaces an earlier one.
            node = child;
            node.mqsPath = nodePath;
            continue;
        }
        // The parent path, the delimiter and the key; nesting adds one such segment per level.
        const QString childPath = nodePath + mqsContextXMLKeyDelimeter + key;
        if (!walkNode(child, childPath, value, arrayPaths, key, indent, nullptr))
            result = false;
        if (!node.addChild(key, childPath, child)) {
            reportError(__LINE__, childPath, key + QStringLiteral(" is a duplicate tree node key"));
            result = false;
        }
    }
    return result;
}

// Walks a restriction, choice, sequence or unknown group into group and
// folds what it says about the node's values into descriptor.
bool GenericValidator::walkGroup(ValidatorNode& group, XValueDescriptor& descriptor, const QString& nodePath,
                                 const QString& key, const QJsonObject& schemaGroup,
                                 QHash<QString, QString>& arrayPaths, QString& indent)
{
    const bool restriction = key == mqsContextRestrictionTag;
    const bool choice = key == mqsContextSingle;
    if (restriction || choice) {
        XValueDescriptor groupDescriptor;
        // The group walks under the node's own path and returns its descriptor, so its facets are
        // merged below instead of being registered under a second path. A failed walk skips the
        // merge.
        if (!walkNode(group, nodePath, schemaGroup, arrayPaths, key, indent, &groupDescriptor))
            return false;
        bool result = true;
        if (!descriptor.mergeFrom(groupDescriptor)) {
            reportError(__LINE__, key, QStringLiteral("unexpected value name"));
            result = false;
        }
        // A choice marks the node single, and it keeps the member names only when there are at
        // least two alternatives.
        if (choice) {
            descriptor.mbSingle = true;
            QStringList members;
            collectGroupMembers(members, schemaGroup, indent);
            if (members.size() > 1)
                descriptor.mqslGroupMembers = members;
        }
        return result;
    }
    // A sequence records its member order when there are at least two members, then walks as an
    // ordinary node.
    if (key == mqsContextOrdered) {
        QStringList members;
        collectGroupMembers(members, schemaGroup, indent);
        if (members.size() > 1) {
            descriptor.mqslGroupMembers = members;
            if (!descriptor.mbAssigned)
                debugLine(indent + QStringLiteral("Fault @ ordered node ''"));
        }
        return walkNode(group, nodePath, schemaGroup, arrayPaths, key, indent, nullptr);
    }
    // An unknown group is walked under a separate, marked path, so whatever it registers does not
    // land on the parent's path.
    const QString faultPath = nodePath + mqsContextXMLKeyDelimeter + QStringLiteral("TODO::") + key;
    if (mbDebug)
        debugLine(indent + QStringLiteral("Fault @ node '") + faultPath + QLatin1Char('\''));
    return walkNode(group, faultPath, schemaGroup, arrayPaths, key, indent, nullptr);
}

bool GenericValidator::checkAttributeKind(const XValueDescriptor& descriptor, const QString& nodePath)
{
    if (!descriptor.mbAttribute)
        return true;
    bool result = true;
    // An attribute may be neither repeated nor an element; each violation is reported on its own.
    if (descriptor.mbArray) {
        reportError(__LINE__, nodePath, QStringLiteral("unexpected attribute"));
        result = false;
    }
    if (descriptor.mbNode) {
        reportError(__LINE__, nodePath, QStringLiteral("unexpected attribute"));
        result = false;
    }
    return result;
}

// A node without any type takes one from its preset or fixed value.
void GenericValidator::correctType(XValueDescriptor& descriptor, const QString& nodePath)
{
    // Applies only when the type, the storage and the original type are all unset.
    if (descriptor.miDataType != DT_NONE || descriptor.miStorage != IDR_NONE || !descriptor.mqsOrigType.isEmpty())
        return;
    const auto usable = [](const QVariant& value) { return value.isValid() && !value.isNull(); };
    QVariant value;
    if (usable(descriptor.mqvPreset))
        value = descriptor.mqvPreset;
    else if (usable(descriptor.mqvFixed))
        value = descriptor.mqvFixed;
    else
        return;
    // Int is tried first: a preset of "3" becomes int, "3.5" fails toInt and becomes double, and
    // "abc" becomes string.
    bool isInt = false;
    bool isDouble = false;
    value.toInt(&isInt);
    value.toDouble(&isDouble);
    if (isInt) {
        reportWarning(__LINE__, nodePath, QStringLiteral("correcting an unknown data type to int"));
        descriptor.miDataType = DT_INTEGER;
        descriptor.miStorage = IDR_INT;
    } else if (isDouble) {
        reportWarning(__LINE__, nodePath, QStringLiteral("correcting an unknown data type to double"));
        descriptor.miDataType = DT_DOUBLE;
        descriptor.miStorage = IDR_DOUBLE;
    } else {
        reportWarning(__LINE__, nodePath, QStringLiteral("correcting an unknown data type to string"));
        descriptor.miDataType = DT_STRING;
        descriptor.miStorage = IDR_STRING;
    }
    // Setting an original type also makes any later call return at once.
    descriptor.mqsOrigType = mqsUnknownOrigType;
}

// Numbers an attribute or element and files a repeated node's descriptor.
bool GenericValidator::registerNode(ValidatorNode& node, const QString& nodePath, XValueDescriptor& descriptor,
                                    QHash<QString, QString>& arrayPaths)
{
    bool result = true;
    // A descriptor flagged as both attribute and element registers the same path twice, so the
    // second attempt fails as a duplicate node key.
    if (descriptor.mbAttribute && !registerKey(node, nodePath, descriptor)) {
        reportError(__LINE__, nodePath, QStringLiteral("duplicate attribute key"));
        result = false;
    }
    if (descriptor.mbNode && !registerKey(node, nodePath, descriptor)) {
        reportError(__LINE__, nodePath, QStringLiteral("duplicate node key"));
        result = false;
    }
    if (descriptor.mbArray) {
        // remove returns 0 when the caller did not expect an array at this path.
        if (arrayPaths.remove(nodePath) == 0) {
            reportError(__LINE__, nodePath, QStringLiteral("mismatch - duplicate array key"));
            result = false;
        }
        if (mqhashArrayDescriptors.contains(nodePath)) {
            reportError(__LINE__, nodePath, QStringLiteral("duplicate array key"));
            result = false;
        } else {
            mqhashArrayDescriptors.insert(nodePath, descriptor);
        }
    }
    return result;
}

// Always returns true. A member with a context key is reported but still listed.
bool GenericValidator::collectGroupMembers(QStringList& members, const QJsonObject& group, const QString& indent)
{
    for (auto it = group.constBegin(); it != group.constEnd(); ++it) {
        if (!it.value().isObject())
            continue;
        if (isContextKey(it.key())) {
            if (mbDebug)
                debugLine(indent + QStringLiteral("TODO '") + it.key() + QLatin1Char('\''));
            reportError(__LINE__, it.key(), QStringLiteral("undefined node"));
        }
        members.append(it.key());
    }
    return true;
}

bool GenericValidator::registerKey(ValidatorNode& node, const QString& path, XValueDescriptor& descriptor)
{
    // The descriptor is stored with the current index even when the path proves a duplicate, in
    // which case that index goes to the next key as well.
    descriptor.miKeyIndex = miKeyCount;
    node.mDescriptor = descriptor;
    return registerKeyPath(path);
}

bool GenericValidator::registerKeyPath(const QString& path)
{
    // A path is numbered only once; the count advances only on success, which keeps the two tables
    // in step.
    if (mqhashKeyIndexByPath.contains(path))
        return false;
    mqhashKeyIndexByPath.insert(path, miKeyCount);
    mqhashKeyPathByIndex.insert(miKeyCount, path);
    ++miKeyCount;
    return true;
}

void GenericValidator::relinkParents(ValidatorNode& node)
{
    // The names are copied first, and operator[] is used only on existing keys, so the recursion
    // adds no children; its depth equals the depth of the tree.
    const QStringList names = node.mqhashChildren.keys();
    for (const QString& name : names) {
        ValidatorNode& child = node.mqhashChildren[name];
        child.mpParent = &node;
        relinkParents(child);
    }
}

void GenericValidator::reportError(int line, const QString& key, const QString& hint)
{
    // Without an event log, errors are dropped silently.
    if (mpEventLog)
        mpEventLog->addError(kModelCode, kSource, line, key, hint);
}

void GenericValidator::reportWarning(int line, const QString& key, const QString& hint)
{
    if (mpEventLog)
        mpEventLog->addWarning(kModelCode, kSource, line, key, hint);
}
