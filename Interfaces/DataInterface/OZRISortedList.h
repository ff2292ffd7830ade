#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class AutoGenIf_Desktop;
class AutoGenIf_Link;
class AutoGenIf_Material;
class AutoGenIf_MaterialTemplate;
class AutoGenIf_Program;
class AutoGenIf_User;
class EventLog;
class PresentationProperties;
class QObject;

// The items of one kind that QML shows as one list: one
// PresentationProperties element per item, stored under its key (its
// identification code, compared exactly), and the keys in display order.
//
// Display order (reorder, set): the elements with order 0 first, by key;
// then the numbered ones by ascending order (unsigned, so a stored -1 comes
// last); elements with the same number by key.
//
// Not a QObject: the owner announces changes and offers mqslOrder to QML.
// An add or a remove changes only the element table and sets
// mbReorderPending; the list never clears that flag, a reader that finds it
// set clears it and calls reorder. The selection anchors are the owner's:
// the data objects that follow the selection hold pointers to them, so they
// stay at their addresses for the life of the list.
//
// The list builds its elements as children of the item parent and deletes
// them itself. Reports go to the EventLog with code 30; no exception leaves
// an operation. GUI thread only.
class OZRISortedList
{
public:
    OZRISortedList(const QString& qsListName, EventLog* pEventLog, QObject* pItemParent);
    ~OZRISortedList();

    OZRISortedList(const OZRISortedList&) = delete;
    OZRISortedList& operator=(const OZRISortedList&) = delete;

    // The element of the key; null when missing, reported unless quiet.
    PresentationProperties* find(const QString& qsKey, bool bQuiet);
    // The element of the node with the smallest key; null when none.
    PresentationProperties* findNode(const QString& qsNode);

    // Adds the element of the source under its code; false when the code is
    // taken. A program adds the element of its loaded curve object.
    bool add(AutoGenIf_Program& program, bool bReadOnly, bool bHiddenEnable);
    bool add(AutoGenIf_Material& material, bool bReadOnly, bool bHiddenEnable);
    bool add(AutoGenIf_MaterialTemplate& materialTemplate, bool bReadOnly, bool bHiddenEnable);
    bool add(AutoGenIf_User& user, bool bReadOnly, bool bHiddenEnable);
    // A link's element also carries the link's index in its desktop.
    bool add(AutoGenIf_Desktop& desktop, bool bReadOnly, bool bHiddenEnable);
    bool add(AutoGenIf_Link& link, bool bReadOnly, bool bHiddenEnable);

    // Deletes the element; a read-only one only with bForce. With bFromOrder
    // the key also leaves mqslOrder.
    bool remove(const QString& qsKey, bool bFromOrder, bool bForce);
    // Moves the element of qsOldKey to qsNewKey at its display position and
    // tells QML (xCode); null when refused.
    PresentationProperties* replaceKey(const QString& qsNewKey, const QString& qsOldKey);
    // Deletes every element; the anchors and mbReorderPending stay.
    void clear();
    // Rebuilds mqslOrder from the element table.
    void reorder();
    // Numbers the elements of qslOrder 1, 2, ... in its sequence, then the
    // read-only elements it leaves out, by key; appends the keys of the other
    // left-out elements to qslUnlisted (by key), then reorders.
    void set(const QStringList& qslOrder, QStringList& qslUnlisted);
    // Writes the order and the elements to the debug log.
    void dump();

    bool mbReorderPending = false;
    QStringList mqslOrder;
    // Selection anchors, written and read by the owner.
    QString mqsSelectedKey;
    QString mqsSelectedNode;
    int miSelectedIndex = -1;

private:
    template <class Source>
    bool addElement(Source& source, const QString& qsReportKey, bool bReadOnly, bool bHiddenEnable);
    bool addCurve(AutoGenIf_Program& program, bool bReadOnly, bool bHiddenEnable);
    bool removeElement(QString qsKey, bool bFromOrder, bool bForce);
    PresentationProperties* replaceElementKey(const QString& qsNewKey, const QString& qsOldKey);
    void numberElements(const QStringList& qslOrder, QStringList& qslUnlisted);
    QList<PresentationProperties*> elementsByKey() const;
    void shareTexts(PresentationProperties& element);
    void trace(uint number, const QString& qsCode, bool bReadOnly) const;
    void warn(int line, const QString& qsKey, const QString& qsHint) const;
    void error(int line, const QString& qsKey, const QString& qsHint) const;
    void exceptionCatched(int line, const QString& qsKey) const;

    QString mqsListName;
    EventLog* mpEventLog;
    QObject* mpItemParent;
    bool mbDebug;
    QHash<QString, PresentationProperties*> mqhElements;
    // The look texts of the element added last (shareTexts).
    QVector<QString> mqvLastTexts;
};
