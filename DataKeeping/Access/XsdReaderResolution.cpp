#include "DataKeeping/Access/XsdReader.h"

#include <QPair>
#include <QVector>

#include <algorithm>

// Closes the open references of the named types and then of the tree; what
// stays open is reported once for the file.
void XsdReader::resolutionPass(QJsonObject& tree)
{
    QStringList keys = mpTypeTable->keys();
    std::sort(keys.begin(), keys.end());
    for (const QString& key : qAsConst(keys))
        resolveTypeEntry(key);
    miOpenReferences = 0;
    resolveReferences(tree);
    if (miOpenReferences > 0)
        error(mqsCurrentFile, QStringLiteral("failed to resolve references"), __LINE__);
}

// Resolves the references below node, the children before node itself;
// true when node changed.
bool XsdReader::resolveReferences(QJsonObject& node)
{
    bool open = false;
    if (node.contains(mqsContextRefResolvedTag)) {
        const QJsonValue resolved = node.value(mqsContextRefResolvedTag);
        if (resolved.isBool() && !resolved.toBool() && node.contains(mqsContextReferenceTag))
            open = true;
        else if (!resolved.isBool() || !resolved.toBool())
            error(mqsCurrentFile, QStringLiteral("algorithmic mistake"), __LINE__);
    }
    // The children are walked without a copy of the key list; the changed
    // ones are put back after the walk, which leaves the keys as they are.
    QVector<QPair<QString, QJsonObject>> changedChildren;
    for (auto it = node.constBegin(); it != node.constEnd(); ++it) {
        if (!it.value().isObject())
            continue;
        const QString key = it.key();
        if (key == mqsContextSchemaTag || key == mqsContextImportTag)
            continue;
        QJsonObject child = it.value().toObject();
        if (resolveReferences(child))
            changedChildren.append(qMakePair(key, child));
    }
    for (const auto& child : qAsConst(changedChildren))
        node[child.first] = child.second;
    return (open && closeReference(node)) || !changedChildren.isEmpty();
}

// Merges the named type of an open reference into it, once the type's own
// references are resolved; true when the reference was closed.
bool XsdReader::closeReference(QJsonObject& node)
{
    const QString key = node.value(mqsContextReferenceTag).toString();
    if (!canResolve(key)) {
        ++miOpenReferences;
        return false;
    }
    resolveTypeEntry(key);
    const QJsonObject content = mpTypeTable->value(key);
    if (!withinExpansionLimit(content)) {
        ++miOpenReferences;
        return false;
    }
    mergeInto(node, content);
    node.remove(mqsContextReferenceTag);
    node.remove(mqsContextRefResolvedTag);
    return true;
}

// False for a key that names no type, a type met again while it is being
// resolved (it contains itself) and any type once the expansion limit has
// been passed: nothing more is merged then, so nothing is resolved again.
bool XsdReader::canResolve(const QString& key)
{
    if (!mpTypeTable->contains(key)) {
        warn(key, QStringLiteral("could not resolve"), __LINE__);
        return false;
    }
    if (mqsetTypesUnderResolution.contains(key)) {
        if (!mqsetRecursiveTypes.contains(key)) {
            mqsetRecursiveTypes.insert(key);
            error(key, QStringLiteral("recursive type reference"), __LINE__);
        }
        return false;
    }
    return miExpandedValues <= kMaxExpandedValues;
}

void XsdReader::resolveTypeEntry(const QString& key)
{
    mqsetTypesUnderResolution.insert(key);
    QJsonObject content = mpTypeTable->value(key);
    if (resolveReferences(content))
        mpTypeTable->insert(key, content);
    mqsetTypesUnderResolution.remove(key);
}

// Registers the '/'-joined element path of every repeated node with its
// last name; context keys ("@ordered", "@single", ...) add nothing to the
// path.
void XsdReader::collectArrayPaths(const QJsonObject& node, QStringList& path)
{
    for (auto it = node.constBegin(); it != node.constEnd(); ++it) {
        if (it.key() == mqsContextArray && !path.isEmpty()) {
            const QString joined = path.join(mqsContextXMLKeyDelimeter);
            if (mpArrayPathTable->contains(joined))
                error(joined, QStringLiteral("algorithmic mistake"), __LINE__);
            else
                mpArrayPathTable->insert(joined, path.last());
        }
        if (!it.value().isObject())
            continue;
        const bool named = !it.key().startsWith(mqsContextPrefix);
        if (named)
            path.append(it.key());
        collectArrayPaths(it.value().toObject(), path);
        if (named)
            path.removeLast();
    }
}
