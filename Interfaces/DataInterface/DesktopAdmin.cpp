#include "Interfaces/DataInterface/DesktopAdmin.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/ValidatorNode.h"
#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "panel/DebugHelper.h"

#include <QtQml>

#include <algorithm>

namespace {

const QString kSource = QStringLiteral("Interfaces/DataInterface/DesktopAdmin");
const int kArchiveCode = 28;
const QString kResourceTypePath = QStringLiteral("Desktop/List/Link/Resource/Type");

// The node of the link resource type at or below node, children in name
// order; null when there is none. The model is only read: a written
// children table would move its nodes away from their parent pointers.
const ValidatorNode* findResourceTypeNode(const ValidatorNode& node)
{
    if (node.mqsPath == kResourceTypePath)
        return &node;
    QStringList names = node.mqhashChildren.keys();
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        const ValidatorNode* found = findResourceTypeNode(*node.mqhashChildren.constFind(name));
        if (found)
            return found;
    }
    return nullptr;
}

} // namespace

QStringList DesktopAdmin::mqslEnumResourceLinkType;
int DesktopAdmin::miRegisterDesktopAdmin = -1;

DesktopAdmin::DesktopAdmin(DataStoreParser* dataStore, EventLog* log, QObject* parent)
    : QObject(parent)
    , mpDataStore(dataStore)
    , mpEventLog(log)
    , mbDebug(DebugHelper::instance()->isDebuggingActivated())
{
    OZRIValidator::registerResourceLinkTypeCollector(&DesktopAdmin::collectResourceLinkTypes);
}

DesktopAdmin::~DesktopAdmin() = default;

void DesktopAdmin::registerQmlTypes()
{
    if (miRegisterDesktopAdmin >= 0)
        return;
    miRegisterDesktopAdmin = qmlRegisterUncreatableType<DesktopAdmin>("DesktopEnums", 1, 0, "DesktopEnums",
                                                                      QStringLiteral("unexpected error"));
}

void DesktopAdmin::collectResourceLinkTypes(ValidatorNode& node, EventLog*)
{
    if (!mqslEnumResourceLinkType.isEmpty())
        return;
    const ValidatorNode* typeNode = findResourceTypeNode(node);
    if (typeNode)
        mqslEnumResourceLinkType = typeNode->mDescriptor.mqslEnumeration;
}

bool DesktopAdmin::desasterRecovery(const QString& root)
{
    DataStoreArchive* const archive = mpDataStore->getDataStoreArchive();
    if (root.isEmpty() || !archive->hasDesktopRecoveryFile(root))
        return false;
    archive->purgeSubfolders(root);
    if (archive->restoreDesktopFolder(root, root)) {
        archive->purgeFile(root + QLatin1Char('/') + DataStoreArchive::mcqsDesktopRecoveryFileName);
        return true;
    }
    mpEventLog->addError(kArchiveCode, kSource, __LINE__, QStringLiteral("desasterRecovery"),
                         QStringLiteral("desaster recovery failed"));
    return false;
}

void DesktopAdmin::loadDesktopHierarchy(const QString& root)
{
    if (root.isEmpty()) {
        if (mbDebug)
            qDebug("NO DESKTOP HIERARCHY (empty folder name)");
        return;
    }
    mqsDesktopRoot = root;
}
