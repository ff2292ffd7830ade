#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class AutoGenIf_Desktop;
class AutoGenIf_Link;
class EventLog;
class OZRISortedList;
class PresentationProperties;
class QObject;

// The links of every desktop, for QML to show the tiles of a desktop that
// is not selected: one sorted list of link records per desktop code (exact
// comparison), each keyed by link code. The map owns the lists; each list
// is named after the code it was made for (the name stays through a
// rename) and builds its records as children of the owner.
//
// The order of a list is always the one OZRISortedList::reorder computes
// (order 0 first by code, then by order number, equal numbers by code). It
// is brought up to date lazily: adds and removals only mark the list, the
// next reader of the order reorders it; a rename keeps the record's place.
//
// Reports go to the EventLog with code 45; no exception leaves an
// operation. With the panel's debug flag (read once at construction) each
// changing operation writes one debug line on entry, never a password.
// GUI thread only; a returned order or record is valid until its list
// next changes.
class OZRIDesktopLinkListMap
{
public:
    OZRIDesktopLinkListMap(EventLog* pEventLog, QObject* pOwner);
    ~OZRIDesktopLinkListMap();

    OZRIDesktopLinkListMap(const OZRIDesktopLinkListMap&) = delete;
    OZRIDesktopLinkListMap& operator=(const OZRIDesktopLinkListMap&) = delete;

    // Deletes every list.
    void clear();
    // An empty list under the desktop's current code; false when the code is
    // held already (the held list stays).
    bool add(AutoGenIf_Desktop& desktop);
    // The link's record in the desktop's list; false without a report when
    // the desktop is unknown or its list holds the link's stored code.
    bool add(const QString& qsDesktopCode, AutoGenIf_Link& link);
    // The same for a link whose members were just boxed in from its
    // element, so that its current code is its stored code.
    bool addBoxedIn(const QString& qsDesktopCode, AutoGenIf_Link& link);

    // The desktop's link codes in display order; the empty list for a
    // desktop the map does not hold.
    const QStringList& getLinkListByDesktopCode(const QString& qsDesktopCode);
    // The link's record; null when the desktop or the link is missing.
    PresentationProperties* getLinkPropertyByDesktopLinkCode(const QString& qsDesktopCode,
                                                             const QString& qsLinkCode);

    bool removeDesktopCode(const QString& qsDesktopCode);
    // True for a held desktop, whether or not its list held the link.
    bool removeLinkCode(const QString& qsDesktopCode, const QString& qsLinkCode);
    // Re-keys the link's record at its place.
    bool renameDesktopLinkCode(const QString& qsDesktopCode, const QString& qsNewLinkCode,
                               const QString& qsOldLinkCode);
    // Moves the list to the new code; a list held there is deleted.
    bool renameDesktopCode(const QString& qsNewDesktopCode, const QString& qsOldDesktopCode);
    // Reorders the desktop's list now, after its records got new orders.
    bool reorderedDesktopLinks(const QString& qsDesktopCode);

private:
    bool addDesktop(const QString& qsDesktopCode);
    bool addLink(const QString& qsDesktopCode, AutoGenIf_Link& link, bool bBoxedIn);
    bool addWithDebugLine(const QString& qsDesktopCode, AutoGenIf_Link& link, bool bBoxedIn);
    const QStringList& linkList(const QString& qsDesktopCode);
    bool removeDesktop(const QString& qsDesktopCode);
    bool removeLink(const QString& qsDesktopCode, const QString& qsLinkCode);
    bool renameLink(const QString& qsDesktopCode, const QString& qsNewLinkCode, QString qsOldLinkCode);
    bool renameDesktop(const QString& qsNewDesktopCode, const QString& qsOldDesktopCode);
    bool reorderDesktop(const QString& qsDesktopCode);
    void deleteLists();
    // The list of the code, null when missing; ordered brings a marked
    // list's order up to date first.
    OZRISortedList* list(const QString& qsDesktopCode) const;
    OZRISortedList* orderedList(const QString& qsDesktopCode);
    bool emptyArgument(int line, const QString& qsOperation, const QString& qsHint) const;
    void warn(int line, const QString& qsKey, const QString& qsHint) const;
    void error(int line, const QString& qsKey, const QString& qsHint) const;
    void exceptionCatched(int line, const QString& qsKey) const;

    EventLog* mpEventLog;
    QObject* mpOwner;
    bool mbDebug;
    QHash<QString, OZRISortedList*> mqhLists;
    const QStringList mqslEmpty;
};
