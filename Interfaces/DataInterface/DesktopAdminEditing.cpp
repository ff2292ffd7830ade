#include "Interfaces/DataInterface/DesktopAdmin.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"
#include "Interfaces/DataInterface/LocalisationMap.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "Interfaces/DataInterface/PresentationProperties.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString kSource = QStringLiteral("Interfaces/DataInterface/DesktopAdmin");
const int kDesktopCode = 36;
const int kInterfaceCode = 26;

// One plain path component: not empty, no separator or NUL, no leading
// dot, at most 255 bytes.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0))
        && !name.startsWith(QLatin1Char('.')) && name.toUtf8().size() <= 255;
}

} // namespace

// A code that becomes a folder name must be a code the schema accepts and
// one plain path component.
bool DesktopAdmin::isValidFolderCode(const QString& code)
{
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(mDesktop.getDesktopDescriptionIdentificationCode_RegExp()));
    if (pattern.match(code).hasMatch() && isPlainName(code))
        return true;
    mpEventLog->addError(kInterfaceCode, kSource, __LINE__, code, QStringLiteral("invalid file or folder name"));
    return false;
}

bool DesktopAdmin::createDesktop(QString desktopCode)
{
    if (desktopCode.isEmpty()) {
        mpEventLog->addError(kDesktopCode, kSource, __LINE__, QStringLiteral("invalid"),
                             QStringLiteral("new desktop code is empty"));
        return false;
    }
    const QDir root(mqsDesktopRoot);
    if (mqsDesktopRoot.isEmpty() || !root.exists()) {
        mpEventLog->addError(kDesktopCode, kSource, __LINE__, mqsDesktopRoot,
                             QStringLiteral("serious interface error, folder does not exist!"));
        return false;
    }
    OZRIValidator::makeUniqueKey(mDesktopList, desktopCode);
    if (!isValidFolderCode(desktopCode))
        return false;
    QString folder = desktopCode;
    for (int counter = 0; QFileInfo::exists(root.filePath(folder)); ++counter)
        folder = desktopCode + QString::number(counter);
    const QString folderPath = root.absoluteFilePath(folder);
    if (!root.mkdir(folder)) {
        mpEventLog->addError(kDesktopCode, kSource, __LINE__, folderPath,
                             QStringLiteral("serious interface error, folder does not exist!"));
        return false;
    }
    if (mDesktops.contains(folder)) {
        mpEventLog->addError(kDesktopCode, kSource, __LINE__, desktopCode,
                             QStringLiteral("desktop code has already been a JSON key!"));
        return false;
    }
    QJsonObject document;
    if (!writeNewDesktop(document, folder, folderPath, desktopCode)) {
        mpEventLog->addError(kDesktopCode, kSource, __LINE__, desktopCode, QStringLiteral("failed to create"));
        return false;
    }
    mDesktops[folder] = document;
    if (!addDesktopToList(mDesktopList, document, folder)) {
        mpEventLog->addError(kDesktopCode, kSource, __LINE__, folder, QStringLiteral("failed to add"));
        return false;
    }
    mDesktopList.reorder();
    mDesktopList.mbReorderPending = false;
    emit xDesktopNames();
    emit xRootData();
    return true;
}

// The preset document of a new desktop, written to its folder.
bool DesktopAdmin::writeNewDesktop(QJsonObject& document, const QString& folder, const QString& folderPath,
                                   const QString& code)
{
    QString node = folder;
    AutoGenIf_Desktop desktop(&document, mpDataStore->engine(), mpEventLog, &node, nullptr, false, 0);
    desktop.resetJson();
    desktop.boxIntoClassMemberFromDataObject();
    desktop.setDesktop_Extended_ContextFile(mcqsWellKnownDesktopXml);
    desktop.setDesktop_Extended_ContextPath(folderPath + QLatin1Char('/') + mcqsWellKnownDesktopXml);
    desktop.setDesktopDescriptionIdentificationCode(code);
    desktop.setDesktopDescriptionAccessHideEnable(false);
    desktop.setDesktopDescriptionAccessReadOnly(false);
    desktop.setDesktopDescriptionAccessVisible(true);
    desktop.setDesktopDescriptionPresentationOrder(mDesktopList.mqslOrder.size() + 1);
    for (const QString& lang : LocalisationMap::mqslEnum)
        desktop.getDesktopDescriptionIdentificationLoc().insert(lang, code, mpEventLog);
    desktop.boxOutOfClassMemberToDataObject();
    return saveDesktop(desktop);
}

bool DesktopAdmin::removeDesktop(QString qsDesktopCode)
{
    const bool selected = qsDesktopCode == mDesktopList.mqsSelectedKey;
    if (!removeDesktopInternal(qsDesktopCode, true))
        return false;
    if (selected)
        setSelectedDesktop(QString(), true);
    return true;
}

// Only a node that is one plain entry of the desktops root is deleted, and
// never through a symbolic link.
bool DesktopAdmin::removeDesktopInternal(const QString& qsDesktopCode, bool notify)
{
    PresentationProperties* const entry = mDesktopList.find(qsDesktopCode, true);
    if (!entry) {
        mpEventLog->addWarning(kDesktopCode, kSource, __LINE__, qsDesktopCode, QStringLiteral("removing desktop failed"));
        return false;
    }
    const QString node = entry->getNode();
    const bool plain = !node.isEmpty() && node != QLatin1String(".") && node != QLatin1String("..")
        && !node.contains(QLatin1Char('/'));
    if (entry->getReadOnly() || !mDesktops.contains(node) || !plain) {
        mpEventLog->addWarning(kDesktopCode, kSource, __LINE__, qsDesktopCode, QStringLiteral("cannot remove desktop"));
        return false;
    }
    const QString folder = mqsDesktopRoot + QLatin1Char('/') + node;
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isSymLink()) {
        QFile::remove(folder + QLatin1Char('/') + mcqsWellKnownDesktopXml);
        if (folderInfo.isDir())
            QDir(folder).removeRecursively();
    }
    mDesktops.remove(node);
    emit xRootData();
    mDesktopList.remove(qsDesktopCode, true, true);
    mLinkListMap.removeDesktopCode(qsDesktopCode);
    if (notify)
        emit xDesktopNames();
    return true;
}

bool DesktopAdmin::removeDesktopLink(QString qsDesktopLinkCode)
{
    if (qsDesktopLinkCode.isEmpty())
        return false;
    const QString selectedLink = mDesktopLinkList.mqsSelectedKey;
    const QString selectedDesktop = mDesktopList.mqsSelectedKey;
    if (!removeDesktopLinkInternal(qsDesktopLinkCode, true))
        return false;
    if (selectedLink == qsDesktopLinkCode)
        setSelectedDesktopLink(QString());
    if (!selectedDesktop.isEmpty()) {
        // Selected anew without the leaving step, so that "dll" is rebuilt.
        mDesktopList.mqsSelectedKey.clear();
        setSelectedDesktop(selectedDesktop, true);
    }
    if (!selectedLink.isEmpty() && selectedLink != qsDesktopLinkCode)
        setSelectedDesktopLink(selectedLink);
    return true;
}

bool DesktopAdmin::removeSelectedDesktopLink()
{
    if (mDesktopLinkList.mqsSelectedKey.isEmpty())
        return false;
    return removeDesktopLink(mDesktopLinkList.mqsSelectedKey);
}

bool DesktopAdmin::removeDesktopLinkInternal(const QString& qsDesktopLinkCode, bool notify)
{
    if (mbDebug)
        qDebug("Removing link: %s", qUtf8Printable(qsDesktopLinkCode));
    PresentationProperties* const entry = mDesktopLinkList.find(qsDesktopLinkCode, true);
    if (!entry) {
        mpEventLog->addWarning(kInterfaceCode, kSource, __LINE__, qsDesktopLinkCode,
                               QStringLiteral("removing link failed"));
        return false;
    }
    if (entry->getReadOnly() || !mDesktops.contains(entry->getNode())) {
        mpEventLog->addWarning(kInterfaceCode, kSource, __LINE__, qsDesktopLinkCode, QStringLiteral("cannot remove"));
        return false;
    }
    QString node = entry->getNode();
    int index = entry->getLevelAIndex();
    AutoGenIf_Link link(&mDesktops, mpDataStore->engine(), mpEventLog, &node, &index, nullptr, true, 1);
    link.writeValue(kKeyDesktopListLinkArrayEntryRemoved, index, true);
    mDesktopLinkList.remove(qsDesktopLinkCode, true, true);
    mLinkListMap.removeLinkCode(mDesktopList.mqsSelectedKey, qsDesktopLinkCode);
    if (notify)
        emit xDesktopLinkNames();
    return true;
}
