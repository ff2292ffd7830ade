/*
 * Builds the validator's node tree the way the data store does. Converting Material or
 * MaterialTemplate adds a copy of that root under mRoot as a collection node, rewriting and
 * registering every path in it. Descriptors of the internal types are marked, and removed array
 * entries are skipped.
 */
#include "bench/BenchDataValidator.h"

#include "DataKeeping/Access/EventLog.h"

#include <QJsonValue>
#include <QRegExp>
#include <QStringList>

namespace {

const int kDuplicateKeyCode = 32;
const QString kSource = QStringLiteral("bench/BenchDataValidator");
const QString kRemovedFlag = QStringLiteral("ArrayEntryRemoved");

// Anchored pattern checked with exactMatch; "^(.+:|)X$" accepts X alone or X after a prefix ending
// in a colon, such as ns:X.
bool matches(const char* pattern, const QString& text)
{
    QRegExp expression(QString::fromLatin1(pattern));
    return expression.exactMatch(text);
}

// QHash gives its keys in no fixed order; sorting makes the recursion and the key numbering the
// same on every run.
QStringList sortedChildNames(const ValidatorNode& node)
{
    QStringList names = node.mqhashChildren.keys();
    names.sort();
    return names;
}

} // namespace

BenchDataValidator::BenchDataValidator(EventLog* log)
    : GenericValidator(log)
{}

bool BenchDataValidator::convertTopLevelNode(const QString& rootName, ValidatorNode& rootNode)
{
    if (rootName == QLatin1String("Material"))
        return addCollection(QStringLiteral("_MaterialCollection"), rootName, rootNode);
    if (rootName == QLatin1String("MaterialTemplate"))
        return addCollection(QStringLiteral("_TemplateCollection"), rootName, rootNode);
    return true;
}

bool BenchDataValidator::addCollection(const QString& collectionName, const QString& rootName,
                                       const ValidatorNode& rootNode)
{
    // A second conversion of the same root is refused with error 32 and adds nothing.
    if (mRoot.mqhashChildren.contains(collectionName)) {
        mpEventLog->addError(kDuplicateKeyCode, kSource, __LINE__, collectionName, QStringLiteral("duplicate key"));
        return false;
    }
    ValidatorNode collection = rootNode;
    collection.mDescriptor.mbCollection = true;
    rewritePaths(collection, rootName, collectionName);
    mRoot.addChild(collectionName, collectionName, collection);
    return true;
}

// Replaces the leading root name of every path below node by the collection
// name and numbers the new paths, children before their parent.
void BenchDataValidator::rewritePaths(ValidatorNode& node, const QString& rootName, const QString& collectionName)
{
    for (const QString& name : sortedChildNames(node))
        rewritePaths(node.mqhashChildren[name], rootName, collectionName);
    // Cuts the root name's length off the front: root Material and a path Material plus a suffix
    // give _MaterialCollection plus the same suffix. A key clash is logged, but the walk goes on.
    node.mqsPath = collectionName + node.mqsPath.mid(rootName.size());
    if (!registerKey(node, node.mqsPath, node.mDescriptor))
        mpEventLog->addError(kDuplicateKeyCode, kSource, __LINE__, node.mqsPath, QStringLiteral("duplicate key"));
}

bool BenchDataValidator::descriptorAssigned(XValueDescriptor& descriptor, const QString& key)
{
    // The base type is checked only under the base-type context key and the original type only
    // under the original-type key; the result tells the caller whether a mark was set.
    const bool internal =
        (key == mqsContextBaseType && matches("^(.+:|)InternalGradientType$", descriptor.mqsBaseType)) ||
        (key == mqsContextOrigType && (matches("^(.+:|)InternalPhaseDurationType$", descriptor.mqsOrigType) ||
                                       matches("^(.+:|)InternalBooleanType$", descriptor.mqsOrigType)));
    if (internal)
        descriptor.mbInternal = true;
    return internal;
}

bool BenchDataValidator::skipNode(const QJsonObject& element, const ValidatorNode& node, const QString& name) const
{
    if (!node.mDescriptor.mbArray)
        return false;
    if (name == QLatin1String("Program") || name == QLatin1String("ProgramChoice")) {
        // The first child in name order whose object carries a boolean removal flag decides;
        // without one the entry is kept.
        for (const QString& childName : sortedChildNames(node)) {
            const QJsonValue removed = element.value(childName).toObject().value(kRemovedFlag);
            if (removed.isBool())
                return removed.toBool();
        }
        return false;
    }
    if (name == QLatin1String("Link"))
        return element.value(kRemovedFlag).toBool(false);
    return false;
}
