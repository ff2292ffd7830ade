/*
 * Keeps one OZRISortedList per desktop code in a hash of owned pointers and routes each desktop
 * and link change to the right list. Each public operation wraps a private one in try/catch,
 * optionally writing a debug line first, and turns any exception into an error report and a false,
 * null or empty result. The private operations reject empty codes with an error, look the list up
 * and act on it. Order readers and link removes and renames go through orderedList, which runs a
 * pending reorder first, while single-record lookups use list directly.
 */
#include "Interfaces/DataInterface/OZRIDesktopLinkListMap.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Desktop.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Link.h"
#include "Interfaces/DataInterface/OZRISortedList.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "panel/DebugHelper.h"

#include <QtDebug>

namespace {

const QString kSource = QStringLiteral("Interfaces/DataInterface/OZRIDesktopLinkListMap");
const int kMapCode = 45;

// Report key naming two codes, e.g. D1 and L7 give D1/L7; renameDesktop passes the old desktop
// code first and the new one second.
QString linkKey(const QString& qsDesktopCode, const QString& qsLinkCode)
{
    return qsDesktopCode + QLatin1Char('/') + qsLinkCode;
}

} // namespace

// The log and the owner are handed on to every list that addDesktop creates.
OZRIDesktopLinkListMap::OZRIDesktopLinkListMap(EventLog* pEventLog, QObject* pOwner)
    : mpEventLog(pEventLog)
    , mpOwner(pOwner)
    , mbDebug(DebugHelper::instance()->isDebuggingActivated())
{}

OZRIDesktopLinkListMap::~OZRIDesktopLinkListMap()
{
    // clear catches every exception, so none leaves the destructor through it.
    clear();
}

void OZRIDesktopLinkListMap::clear()
{
    try {
        deleteLists();
    } catch (...) {
        exceptionCatched(__LINE__, QStringLiteral("OZRIDesktopLinkListMap::clear()"));
    }
}

// The hash is emptied before the lists go, so that it never holds a
// deleted list.
void OZRIDesktopLinkListMap::deleteLists()
{
    const QHash<QString, OZRISortedList*> lists = mqhLists;
    mqhLists.clear();
    qDeleteAll(lists);
}

bool OZRIDesktopLinkListMap::add(AutoGenIf_Desktop& desktop)
{
    // Read before the try so that the catch can name the desktop in its report.
    const QString& code = desktop.getDesktopDescriptionIdentificationCode();
    try {
        if (mbDebug)
            qDebug("add\t'%s'\t'%s'", qUtf8Printable(desktop.getNode()), qUtf8Printable(code));
        return addDesktop(code);
    } catch (...) {
        exceptionCatched(__LINE__, code);
        return false;
    }
}

bool OZRIDesktopLinkListMap::addDesktop(const QString& qsDesktopCode)
{
    // A duplicate is only a warning, and the list already held stays with its records.
    if (mqhLists.contains(qsDesktopCode)) {
        warn(__LINE__, qsDesktopCode, QStringLiteral("duplicate key"));
        return false;
    }
    // The new list is named after this code and stays in the hash until removeDesktop,
    // renameDesktop or clear deletes it.
    mqhLists.insert(qsDesktopCode, new OZRISortedList(qsDesktopCode, mpEventLog, mpOwner));
    return true;
}

bool OZRIDesktopLinkListMap::add(const QString& qsDesktopCode, AutoGenIf_Link& link)
{
    // Both link overloads share addWithDebugLine; they differ only in the code the duplicate check
    // looks for.
    return addWithDebugLine(qsDesktopCode, link, false);
}

bool OZRIDesktopLinkListMap::addBoxedIn(const QString& qsDesktopCode, AutoGenIf_Link& link)
{
    return addWithDebugLine(qsDesktopCode, link, true);
}

bool OZRIDesktopLinkListMap::addWithDebugLine(const QString& qsDesktopCode, AutoGenIf_Link& link, bool bBoxedIn)
{
    try {
        // The debug line shows the link's current code, also for a link that was not boxed in.
        if (mbDebug)
            qDebug("add('%s', '%s')", qUtf8Printable(qsDesktopCode),
                   qUtf8Printable(link.getDesktopListLinkDescriptionIdentificationCode()));
        return addLink(qsDesktopCode, link, bBoxedIn);
    } catch (...) {
        exceptionCatched(__LINE__, qsDesktopCode);
        return false;
    }
}

// A link already listed under its stored code is refused here without a
// report; the list reports only a clash of the current code. A link just
// boxed in holds its stored code as its current one.
bool OZRIDesktopLinkListMap::addLink(const QString& qsDesktopCode, AutoGenIf_Link& link, bool bBoxedIn)
{
    // An empty desktop code is an error, while an unknown desktop (null list) fails below without
    // a report.
    if (qsDesktopCode.isEmpty())
        return emptyArgument(__LINE__, QStringLiteral("add"), QStringLiteral("empty code"));
    OZRISortedList* links = list(qsDesktopCode);
    if (!links ||
        links->find(bBoxedIn ? link.getDesktopListLinkDescriptionIdentificationCode() : link.readStoredCode(), true))
        return false;
    return links->add(link, false, false);
}

const QStringList& OZRIDesktopLinkListMap::getLinkListByDesktopCode(const QString& qsDesktopCode)
{
    try {
        // The reference stays valid after return because it points into the list or to mqslEmpty,
        // a member that lives as long as the map.
        return linkList(qsDesktopCode);
    } catch (...) {
        exceptionCatched(__LINE__, qsDesktopCode);
        return mqslEmpty;
    }
}

const QStringList& OZRIDesktopLinkListMap::linkList(const QString& qsDesktopCode)
{
    // A marked list is reordered before its order is handed out, so the caller sees the current
    // order.
    const OZRISortedList* links = orderedList(qsDesktopCode);
    return links ? links->mqslOrder : mqslEmpty;
}

PresentationProperties* OZRIDesktopLinkListMap::getLinkPropertyByDesktopLinkCode(const QString& qsDesktopCode,
                                                                                 const QString& qsLinkCode)
{
    try {
        // A lookup by code needs no order, so a marked list stays marked here.
        OZRISortedList* links = list(qsDesktopCode);
        return links ? links->find(qsLinkCode, false) : nullptr;
    } catch (...) {
        exceptionCatched(__LINE__, qsDesktopCode);
        return nullptr;
    }
}

bool OZRIDesktopLinkListMap::removeDesktopCode(const QString& qsDesktopCode)
{
    try {
        if (mbDebug)
            qDebug("removeDesktopCode('%s')", qUtf8Printable(qsDesktopCode));
        return removeDesktop(qsDesktopCode);
    } catch (...) {
        exceptionCatched(__LINE__, qsDesktopCode);
        return false;
    }
}

bool OZRIDesktopLinkListMap::removeDesktop(const QString& qsDesktopCode)
{
    if (qsDesktopCode.isEmpty())
        return emptyArgument(__LINE__, QStringLiteral("removeDesktopCode"), QStringLiteral("empty code"));
    // Unlike an unknown desktop in addLink, an unknown code here is an error.
    if (!mqhLists.contains(qsDesktopCode)) {
        error(__LINE__, qsDesktopCode, QStringLiteral("failed to remove"));
        return false;
    }
    // take removes the entry before delete, so the hash never holds the deleted list.
    delete mqhLists.take(qsDesktopCode);
    return true;
}

bool OZRIDesktopLinkListMap::removeLinkCode(const QString& qsDesktopCode, const QString& qsLinkCode)
{
    try {
        if (mbDebug)
            qDebug("removeLinkCode('%s', '%s')", qUtf8Printable(qsDesktopCode), qUtf8Printable(qsLinkCode));
        return removeLink(qsDesktopCode, qsLinkCode);
    } catch (...) {
        exceptionCatched(__LINE__, qsDesktopCode);
        return false;
    }
}

// The list is brought into order first, so that a link added since the
// last reorder leaves the order list without the list's complaint.
bool OZRIDesktopLinkListMap::removeLink(const QString& qsDesktopCode, const QString& qsLinkCode)
{
    if (qsDesktopCode.isEmpty())
        return emptyArgument(__LINE__, QStringLiteral("removeLinkCode"), QStringLiteral("empty desktop code"));
    if (qsLinkCode.isEmpty())
        return emptyArgument(__LINE__, QStringLiteral("removeLinkCode"), QStringLiteral("empty link code"));
    OZRISortedList* links = orderedList(qsDesktopCode);
    if (!links) {
        error(__LINE__, linkKey(qsDesktopCode, qsLinkCode), QStringLiteral("failed to remove"));
        return false;
    }
    links->remove(qsLinkCode, true, true);
    return true;
}

bool OZRIDesktopLinkListMap::renameDesktopLinkCode(const QString& qsDesktopCode, const QString& qsNewLinkCode,
                                                   const QString& qsOldLinkCode)
{
    try {
        if (mbDebug)
            qDebug("renameDesktopLinkCode('%s', '%s', '%s')", qUtf8Printable(qsDesktopCode),
                   qUtf8Printable(qsNewLinkCode), qUtf8Printable(qsOldLinkCode));
        return renameLink(qsDesktopCode, qsNewLinkCode, qsOldLinkCode);
    } catch (...) {
        exceptionCatched(__LINE__, qsDesktopCode);
        return false;
    }
}

// The list re-keys a link only at its place in the order list, so a list
// marked for reordering is ordered first: a link added since then can be
// renamed as well. The old code is a copy: the caller's text may be the
// record's own code, which the re-keying overwrites.
bool OZRIDesktopLinkListMap::renameLink(const QString& qsDesktopCode, const QString& qsNewLinkCode,
                                        QString qsOldLinkCode)
{
    const QString operation = QStringLiteral("renameDesktopLinkCode");
    if (qsDesktopCode.isEmpty())
        return emptyArgument(__LINE__, operation, QStringLiteral("empty desktop code"));
    if (qsNewLinkCode.isEmpty())
        return emptyArgument(__LINE__, operation, QStringLiteral("empty new link code"));
    if (qsOldLinkCode.isEmpty())
        return emptyArgument(__LINE__, operation, QStringLiteral("empty old link code"));
    // Example: renaming L1 to L9 in D1 reorders D1 if it is marked, then calls replaceKey(L9, L1);
    // a null result gives false.
    OZRISortedList* links = orderedList(qsDesktopCode);
    if (!links) {
        error(__LINE__, linkKey(qsDesktopCode, qsOldLinkCode), QStringLiteral("failed to rename link code"));
        return false;
    }
    return links->replaceKey(qsNewLinkCode, qsOldLinkCode) != nullptr;
}

bool OZRIDesktopLinkListMap::renameDesktopCode(const QString& qsNewDesktopCode, const QString& qsOldDesktopCode)
{
    try {
        if (mbDebug)
            qDebug("renameDesktopCode('%s', '%s')", qUtf8Printable(qsNewDesktopCode),
                   qUtf8Printable(qsOldDesktopCode));
        return renameDesktop(qsNewDesktopCode, qsOldDesktopCode);
    } catch (...) {
        exceptionCatched(__LINE__, qsOldDesktopCode);
        return false;
    }
}

// A list held under the new code is replaced and deleted with its records.
bool OZRIDesktopLinkListMap::renameDesktop(const QString& qsNewDesktopCode, const QString& qsOldDesktopCode)
{
    const QString operation = QStringLiteral("renameDesktopCode");
    if (qsNewDesktopCode.isEmpty())
        return emptyArgument(__LINE__, operation, QStringLiteral("empty new desktop code"));
    if (qsOldDesktopCode.isEmpty())
        return emptyArgument(__LINE__, operation, QStringLiteral("empty old desktop code"));
    if (!mqhLists.contains(qsOldDesktopCode)) {
        error(__LINE__, linkKey(qsOldDesktopCode, qsNewDesktopCode), QStringLiteral("failed to rename desktop code"));
        return false;
    }
    // Both entries are taken before the insert, so the new key holds only the moved list, and the
    // replaced list is deleted last. Example: with A and B held, renaming A to B moves A's list
    // under B and deletes B's. Renaming A to A takes A, finds nothing more, puts it back, deletes
    // null and returns true.
    OZRISortedList* links = mqhLists.take(qsOldDesktopCode);
    OZRISortedList* replaced = mqhLists.take(qsNewDesktopCode);
    mqhLists.insert(qsNewDesktopCode, links);
    delete replaced;
    return true;
}

bool OZRIDesktopLinkListMap::reorderedDesktopLinks(const QString& qsDesktopCode)
{
    try {
        if (mbDebug)
            qDebug("reorderedDesktopLinks('%s')", qUtf8Printable(qsDesktopCode));
        return reorderDesktop(qsDesktopCode);
    } catch (...) {
        exceptionCatched(__LINE__, qsDesktopCode);
        return false;
    }
}

bool OZRIDesktopLinkListMap::reorderDesktop(const QString& qsDesktopCode)
{
    if (qsDesktopCode.isEmpty())
        return emptyArgument(__LINE__, QStringLiteral("reorderedDesktopLinks"), QStringLiteral("empty new desktop code"));
    // An unknown desktop is an error here, while readers of the order just get the empty list.
    if (!mqhLists.contains(qsDesktopCode)) {
        error(__LINE__, qsDesktopCode, QStringLiteral("failed to reorder desktop code"));
        return false;
    }
    if (OZRISortedList* links = list(qsDesktopCode)) {
        // Unlike orderedList, this reorders whether or not the list was marked, and it clears the
        // mark.
        links->mbReorderPending = false;
        links->reorder();
    }
    return true;
}

OZRISortedList* OZRIDesktopLinkListMap::list(const QString& qsDesktopCode) const
{
    // The hash never stores null, so null here means the code is not held.
    return mqhLists.value(qsDesktopCode, nullptr);
}

OZRISortedList* OZRIDesktopLinkListMap::orderedList(const QString& qsDesktopCode)
{
    OZRISortedList* links = list(qsDesktopCode);
    // The mark is cleared before the reorder, so each pending reorder runs once.
    if (links && links->mbReorderPending) {
        links->mbReorderPending = false;
        links->reorder();
    }
    return links;
}

bool OZRIDesktopLinkListMap::emptyArgument(int line, const QString& qsOperation, const QString& qsHint) const
{
    // The operation's name becomes the report key, and returning false lets callers return this
    // call directly.
    error(line, qsOperation, qsHint);
    return false;
}

void OZRIDesktopLinkListMap::warn(int line, const QString& qsKey, const QString& qsHint) const
{
    // Without a log every report is dropped; warn is used only for a duplicate desktop.
    if (mpEventLog)
        mpEventLog->addWarning(kMapCode, kSource, line, qsKey, qsHint);
}

void OZRIDesktopLinkListMap::error(int line, const QString& qsKey, const QString& qsHint) const
{
    if (mpEventLog)
        mpEventLog->addError(kMapCode, kSource, line, qsKey, qsHint);
}

void OZRIDesktopLinkListMap::exceptionCatched(int line, const QString& qsKey) const
{
    // The exception itself is not inspected; only the key, the line and a fixed hint reach the
    // log.
    error(line, qsKey, QStringLiteral("Exception catched!"));
}
