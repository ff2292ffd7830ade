/*
 * Adapts GenericValidator to this data store. Top-level material and template roots are flagged as
 * collections, have their paths rewritten and numbered, and are stored under the collection keys,
 * and every root is then passed to localisation key resolution and an optional registered
 * collector. Descriptors of internal types are flagged, and removed array entries of programs,
 * choices and links are skipped. Static helpers find free keys and file names and normalise colour
 * texts. The threshold handler is created on demand and deleted with the validator.
 */
#include "Interfaces/DataInterface/OZRIValidator.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/LocalisationMap.h"
#include "Interfaces/DataInterface/ThreshholdHandler.h"
#include "panel/DebugHelper.h"

#include <QDebug>
#include <QDir>
#include <QJsonValue>
#include <QStringList>

namespace {

const QString kSource = QStringLiteral("Interfaces/DataInterface/OZRIValidator");
const int kDuplicateKeyCode = 32;
const QString kDuplicateKey = QStringLiteral("duplicate key");

// A fresh QRegExp per call; exactMatch succeeds only when the pattern covers the whole text.
bool matchesWhole(const QString& pattern, const QString& text)
{
    QRegExp expression(pattern);
    return expression.exactMatch(text);
}

} // namespace

const QString OZRIValidator::mqsFolderOZRI = QStringLiteral("Ozri");

// The folder name "Ozri" starts out as both a read-only and an unhideable code.
OZRIValidator::OZRIValidator(EventLog* log, int userLimit)
    : GenericValidator(log)
    , mpThreshholdHandler(nullptr)
    , mbFreshSelection(true)
    , miUserLimit(userLimit)
    , mqsetReadOnlyCodes{mqsFolderOZRI}
    , mqsetUnhideableCodes{mqsFolderOZRI}
{}

OZRIValidator::~OZRIValidator()
{
    delete mpThreshholdHandler;
}

void OZRIValidator::createThresholdHandler(int mode, const QString& folder)
{
    // Only the first call creates the handler; later calls ignore their mode and folder.
    if (!mpThreshholdHandler)
        mpThreshholdHandler = new ThreshholdHandler(mode, folder);
}

bool OZRIValidator::convertTopLevelNode(const QString& rootName, ValidatorNode& rootNode)
{
    bool result = true;
    if (rootName == mqsWellKnownMaterialNode)
        result = addCollection(rootName, mqsMaterialCollection, rootNode);
    else if (rootName == mqsWellKnownMaterialTemplateNode)
        result = addCollection(rootName, mqsTemplateCollection, rootNode);
    // Runs for every root, also when adding the collection was refused and also for roots of other
    // names.
    offerRoot(rootNode);
    return result;
}

// The working copy of the root becomes the collection root: flagged, its
// paths rewritten and numbered, then stored under the validation root. The
// copy that the validation root holds under rootName keeps its own paths.
bool OZRIValidator::addCollection(const QString& rootName, const QString& collection, ValidatorNode& rootNode)
{
    rootNode.mDescriptor.mbCollection = true;
    // Rekeying happens before the duplicate check, so a refused root still has its paths rewritten
    // and numbered; "^Material" turns the path "Material/Code" into "_MaterialCollection/Code".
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
    // An unregistered collector tests false and is skipped.
    if (collector)
        collector(rootNode, mpEventLog);
}

void OZRIValidator::rekeySubtree(ValidatorNode& node, const QString& replacement, const QRegExp& pattern)
{
    node.mqsPath.replace(pattern, replacement);
    // The index is the key count read before registering; a path refused as a duplicate gets no
    // index and is reported.
    const int keyIndex = miKeyCount;
    if (registerKeyPath(node.mqsPath))
        node.mDescriptor.miKeyIndex = keyIndex;
    else if (mpEventLog)
        mpEventLog->addError(kDuplicateKeyCode, kSource, __LINE__, node.mqsPath, kDuplicateKey);
    // Children are visited in sorted name order, so the key indices do not depend on hash order.
    QStringList names = node.mqhashChildren.keys();
    names.sort();
    for (const QString& name : names)
        rekeySubtree(node.mqhashChildren[name], replacement, pattern);
}

bool OZRIValidator::descriptorAssigned(XValueDescriptor& descriptor, const QString& key)
{
    // Only the base type is tested against the gradient pattern and only the original type against
    // the other two; a descriptor once flagged is never unflagged here.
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
    if (name == mqsWellKnownProgramNode || name == mqsWellKnownProgramChoiceNode) {
        // For programs and choices, the first child, in hash iteration order, whose member in the
        // element holds a boolean removed flag decides.
        for (auto it = node.mqhashChildren.constBegin(); it != node.mqhashChildren.constEnd(); ++it) {
            const QJsonValue removed = element.value(it.key()).toObject().value(mqsWellKnownArrayEntryRemoved);
            if (removed.isBool())
                return removed.toBool();
        }
        return false;
    }
    if (name == mqsWellKnownDesktopLinkNode) {
        // A link entry carries the removed flag directly; a missing or non-boolean flag keeps it.
        const QJsonValue removed = element.value(mqsWellKnownArrayEntryRemoved);
        return removed.isBool() && removed.toBool();
    }
    return false;
}

// The numbering restarts at 1 each time: with Glaze_3 taken and Glaze_1
// free, Glaze_3 becomes Glaze_1.
void OZRIValidator::makeFree(QString& key, const std::function<bool(const QString&)>& taken)
{
    if (!taken(key))
        return;
    QString base = key;
    const int separator = key.lastIndexOf(QLatin1Char('_'));
    // The suffix is dropped only when it parses to a non-zero number: "Glaze_0" and "Glaze_x" keep
    // their whole text as the base and become "Glaze_0_1" and "Glaze_x_1", and "Glaze" becomes
    // "Glaze_1".
    if (separator >= 0 && key.midRef(separator + 1).toInt(nullptr, 10) != 0)
        base = key.left(separator);
    QString candidate;
    int number = 0;
    do
        candidate = base + QLatin1Char('_') + QString::number(++number);
    while (taken(candidate));
    key = candidate;
}

void OZRIValidator::traceNode(const char* label, const QString& node)
{
    if (DebugHelper::instance()->isDebuggingActivated())
        qDebug().noquote() << label << node;
}

// Listed through a folder of its own, so that filters the caller's folder
// may carry play no part.
void OZRIValidator::makeUniqueFileName(const QDir& folder, QString& name)
{
    QSet<QString> baseNames;
    for (const QString& file : QDir(folder.path()).entryList(QDir::Files, QDir::Unsorted))
        baseNames.insert(file.section(QLatin1Char('.'), 0, 0));
    QString candidate = name;
    // Each candidate adds the number to the original name: with Report.xml and Report_1.json
    // present, "Report" becomes "Report_2".
    for (int number = 1; baseNames.contains(candidate); ++number)
        candidate = name + QLatin1Char('_') + QString::number(number);
    name = candidate;
}

void OZRIValidator::normaliseColourText(QString& text)
{
    // Only one leading '#' is removed, and a text left empty becomes "0": "#" becomes "0" and
    // "#ff" becomes "ff".
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    if (text.isEmpty())
        text = QStringLiteral("0");
}

void OZRIValidator::registerResourceLinkTypeCollector(const ResourceLinkTypeCollector& collector)
{
    // Replaces any collector registered before; it is used by every validator from the next root
    // on.
    resourceLinkTypeCollector() = collector;
}

OZRIValidator::ResourceLinkTypeCollector& OZRIValidator::resourceLinkTypeCollector()
{
    // A function-local static, created on first use and shared by all validators.
    static ResourceLinkTypeCollector collector;
    return collector;
}
