#include "Interfaces/DataInterface/OZRIValidator.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/LocalisationMap.h"

#include <QJsonValue>
#include <QStringList>

namespace {

const QString kSource = QStringLiteral("Interfaces/DataInterface/OZRIValidator");
const int kDuplicateKeyCode = 32;
const QString kDuplicateKey = QStringLiteral("duplicate key");
const QString kMaterialRoot = QStringLiteral("Material");
const QString kTemplateRoot = QStringLiteral("MaterialTemplate");
const QString kMaterialCollection = QStringLiteral("_MaterialCollection");
const QString kTemplateCollection = QStringLiteral("_TemplateCollection");
const QString kRemovedFlag = QStringLiteral("ArrayEntryRemoved");

bool matchesWhole(const QString& pattern, const QString& text)
{
    QRegExp expression(pattern);
    return expression.exactMatch(text);
}

} // namespace

OZRIValidator::OZRIValidator(EventLog* log)
    : GenericValidator(log)
{}

OZRIValidator::~OZRIValidator() = default;

bool OZRIValidator::convertTopLevelNode(const QString& rootName, ValidatorNode& rootNode)
{
    bool result = true;
    if (rootName == kMaterialRoot)
        result = addCollection(rootName, kMaterialCollection, rootNode);
    else if (rootName == kTemplateRoot)
        result = addCollection(rootName, kTemplateCollection, rootNode);
    offerRoot(rootNode);
    return result;
}

// The working copy of the root becomes the collection root: flagged, its
// paths rewritten and numbered, then stored under the validation root. The
// copy that the validation root holds under rootName keeps its own paths.
bool OZRIValidator::addCollection(const QString& rootName, const QString& collection, ValidatorNode& rootNode)
{
    rootNode.mDescriptor.mbCollection = true;
    rekeySubtree(rootNode, collection, QRegExp(QLatin1Char('^') + rootName, Qt::CaseSensitive));
    if (mRoot.mqhashChildren.contains(collection)) {
        if (mpEventLog)
            mpEventLog->addError(kDuplicateKeyCode, kSource, __LINE__, collection, kDuplicateKey);
        return false;
    }
    mRoot.addChild(collection, collection, rootNode);
    return true;
}

// Every root goes to the takers of schema facts, which keep what they find
// the first time it is there.
void OZRIValidator::offerRoot(ValidatorNode& rootNode)
{
    LocalisationMap::resolveKeys(rootNode, mpEventLog);
    const ResourceLinkTypeCollector& collector = resourceLinkTypeCollector();
    if (collector)
        collector(rootNode, mpEventLog);
}

void OZRIValidator::rekeySubtree(ValidatorNode& node, const QString& replacement, const QRegExp& pattern)
{
    node.mqsPath.replace(pattern, replacement);
    const int keyIndex = miKeyCount;
    if (registerKeyPath(node.mqsPath))
        node.mDescriptor.miKeyIndex = keyIndex;
    else if (mpEventLog)
        mpEventLog->addError(kDuplicateKeyCode, kSource, __LINE__, node.mqsPath, kDuplicateKey);
    QStringList names = node.mqhashChildren.keys();
    names.sort();
    for (const QString& name : names)
        rekeySubtree(node.mqhashChildren[name], replacement, pattern);
}

bool OZRIValidator::descriptorAssigned(XValueDescriptor& descriptor, const QString& key)
{
    const bool internal =
        (key == mqsContextBaseType && matchesWhole(mqsInternalGradientTypePattern, descriptor.mqsBaseType)) ||
        (key == mqsContextOrigType && (matchesWhole(mqsInternalPhaseDurationTypePattern, descriptor.mqsOrigType) ||
                                       matchesWhole(mqsInternalBooleanTypePattern, descriptor.mqsOrigType)));
    if (internal)
        descriptor.mbInternal = true;
    return internal;
}

bool OZRIValidator::skipNode(const QJsonObject& element, const ValidatorNode& node, const QString& name) const
{
    if (!node.mDescriptor.mbArray)
        return false;
    if (name == QLatin1String("Program") || name == QLatin1String("ProgramChoice")) {
        for (auto it = node.mqhashChildren.constBegin(); it != node.mqhashChildren.constEnd(); ++it) {
            const QJsonValue removed = element.value(it.key()).toObject().value(kRemovedFlag);
            if (removed.isBool())
                return removed.toBool();
        }
        return false;
    }
    if (name == QLatin1String("Link")) {
        const QJsonValue removed = element.value(kRemovedFlag);
        return removed.isBool() && removed.toBool();
    }
    return false;
}

void OZRIValidator::registerResourceLinkTypeCollector(const ResourceLinkTypeCollector& collector)
{
    resourceLinkTypeCollector() = collector;
}

OZRIValidator::ResourceLinkTypeCollector& OZRIValidator::resourceLinkTypeCollector()
{
    static ResourceLinkTypeCollector collector;
    return collector;
}
