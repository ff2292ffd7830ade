/*
 * Holds the presentation elements of one QML list in a hash keyed by code, with a separate key
 * list for display order. Every add overload ends in addElement, which builds a
 * PresentationProperties from its source, lets its repeating look texts share the previous
 * element's copies, and raises mbReorderPending without touching the order list. reorder and set
 * rebuild mqslOrder from the table, while remove and replaceKey keep the table and the order list
 * in step. The public operations catch any exception and turn it into an event-log error, and warn
 * and error drop the report when no log was given.
 */
#include "Interfaces/DataInterface/OZRISortedList.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Program.h"
#include "Interfaces/DataInterface/PresentationFillTable.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "panel/DebugHelper.h"

#include <QSet>
#include <QtDebug>

#include <algorithm>

namespace {

// Source name and list code that each warning and error of this list carries into the event log.
const QString kSource = QStringLiteral("Interfaces/DataInterface/OZRISortedList");
const int kListCode = 30;
const QString kMissingKey = QStringLiteral("missing key");

// The display order: order 0 first, then ascending unsigned order; the
// key decides between equal orders.
bool placedBefore(const PresentationProperties* a, const PresentationProperties* b)
{
    // Orders 3 and 1 put the element of order 1 first; with equal orders, keys "B" and "A" put "A"
    // first.
    if (a->getOrder() != b->getOrder())
        return a->getOrder() < b->getOrder();
    return a->getCode() < b->getCode();
}

// Key-only order, used for the tie-break in findNode and for the sequence of elementsByKey;
// QString comparison goes by UTF-16 code units, so "Z" sorts before "a".
bool codeBefore(const PresentationProperties* a, const PresentationProperties* b)
{
    return a->getCode() < b->getCode();
}

} // namespace

// The debug flag is read once here, so trace ignores later changes of the debugging setting.
OZRISortedList::OZRISortedList(const QString& qsListName, EventLog* pEventLog, QObject* pItemParent)
    : mqsListName(qsListName)
    , mpEventLog(pEventLog)
    , mpItemParent(pItemParent)
    , mbDebug(DebugHelper::instance()->isDebuggingActivated())
{}

OZRISortedList::~OZRISortedList()
{
    // Deletes every element the list built; the parent given to each element is not relied on for
    // that.
    clear();
}

PresentationProperties* OZRISortedList::find(const QString& qsKey, bool bQuiet)
{
    try {
        // value() with a null default looks up without inserting, so a miss leaves the table
        // unchanged.
        PresentationProperties* element = mqhElements.value(qsKey, nullptr);
        if (!element && !bQuiet)
            warn(__LINE__, qsKey, QStringLiteral("key missed"));
        return element;
    } catch (...) {
        exceptionCatched(__LINE__, qsKey);
        return nullptr;
    }
}

PresentationProperties* OZRISortedList::findNode(const QString& qsNode)
{
    try {
        PresentationProperties* found = nullptr;
        // A full scan of the table; keeping the smaller key on each hit makes the result
        // independent of hash order, so with keys "K2" and "K1" on one node, "K1" is returned.
        for (PresentationProperties* element : qAsConst(mqhElements)) {
            if (element->getNode() == qsNode && (!found || codeBefore(element, found)))
                found = element;
        }
        // Unlike find, there is no quiet mode: a node without element is always reported.
        if (!found)
            warn(__LINE__, qsNode, QStringLiteral("node missed"));
        return found;
    } catch (...) {
        exceptionCatched(__LINE__, qsNode);
        return nullptr;
    }
}

bool OZRISortedList::add(AutoGenIf_Program& program, bool bReadOnly, bool bHiddenEnable)
{
    try {
        // Anything the curve lookup or the element construction throws is reported under the
        // program's node.
        return addCurve(program, bReadOnly, bHiddenEnable);
    } catch (...) {
        exceptionCatched(__LINE__, program.getNode());
        return false;
    }
}

bool OZRISortedList::add(AutoGenIf_Material& material, bool bReadOnly, bool bHiddenEnable)
{
    try {
        // The identification code only names the item in reports; the stored key comes from the
        // fill table inside addElement.
        return addElement(material, material.getMaterialDescriptionIdentificationCode(), bReadOnly, bHiddenEnable);
    } catch (...) {
        exceptionCatched(__LINE__, material.getNode());
        return false;
    }
}

bool OZRISortedList::add(AutoGenIf_MaterialTemplate& materialTemplate, bool bReadOnly, bool bHiddenEnable)
{
    try {
        return addElement(materialTemplate, materialTemplate.getMaterialTemplateIdentificationCode(), bReadOnly,
                          bHiddenEnable);
    } catch (...) {
        exceptionCatched(__LINE__, materialTemplate.getNode());
        return false;
    }
}

bool OZRISortedList::add(AutoGenIf_User& user, bool bReadOnly, bool bHiddenEnable)
{
    try {
        return addElement(user, user.getUserIdentificationCode(), bReadOnly, bHiddenEnable);
    } catch (...) {
        exceptionCatched(__LINE__, user.getNode());
        return false;
    }
}

bool OZRISortedList::add(AutoGenIf_Desktop& desktop, bool bReadOnly, bool bHiddenEnable)
{
    try {
        return addElement(desktop, desktop.getDesktopDescriptionIdentificationCode(), bReadOnly, bHiddenEnable);
    } catch (...) {
        exceptionCatched(__LINE__, desktop.getNode());
        return false;
    }
}

bool OZRISortedList::add(AutoGenIf_Link& link, bool bReadOnly, bool bHiddenEnable)
{
    try {
        return addElement(link, link.getDesktopListLinkDescriptionIdentificationCode(), bReadOnly, bHiddenEnable);
    } catch (...) {
        exceptionCatched(__LINE__, link.getNode());
        return false;
    }
}

// A program is listed by its curve object, of the loaded kind's class; a
// program without a curve of one of the five kinds is refused.
bool OZRISortedList::addCurve(AutoGenIf_Program& program, bool bReadOnly, bool bHiddenEnable)
{
    // The curve kinds are tried in the fixed order Double, Dry, Press, Single, Sinter, and the
    // first one present is listed; every report uses the program's node as its key.
    const QString& node = program.getNode();
    if (AutoGenIf_Double* curve = program.curveDouble())
        return addElement(*curve, node, bReadOnly, bHiddenEnable);
    if (AutoGenIf_Dry* curve = program.curveDry())
        return addElement(*curve, node, bReadOnly, bHiddenEnable);
    if (AutoGenIf_Press* curve = program.curvePress())
        return addElement(*curve, node, bReadOnly, bHiddenEnable);
    if (AutoGenIf_Single* curve = program.curveSingle())
        return addElement(*curve, node, bReadOnly, bHiddenEnable);
    if (AutoGenIf_Sinter* curve = program.curveSinter())
        return addElement(*curve, node, bReadOnly, bHiddenEnable);
    // No curve of any of the five kinds: an error, and nothing is added.
    error(__LINE__, node, QStringLiteral("serious error!"));
    return false;
}

// The one add of every source: the key is the source's code by the fill
// table; a taken key leaves the stored element as it is.
template <class Source>
bool OZRISortedList::addElement(Source& source, const QString& qsReportKey, bool bReadOnly, bool bHiddenEnable)
{
    // Calls the code getter that the fill table gives for this Source type on the source.
    const QString key = (source.*presentationFillRow<Source>().code)();
    if (mqhElements.contains(key)) {
        warn(__LINE__, qsReportKey, mqsListName + QStringLiteral(": duplicate key"));
        return false;
    }
    // The element gets the item parent but stays owned by this list, which deletes it in remove
    // and clear.
    auto* const element = new PresentationProperties(source, bReadOnly, bHiddenEnable, mpItemParent);
    shareTexts(*element);
    mqhElements.insert(key, element);
    // The new key is not yet in mqslOrder; it appears in the display only after a reader sees the
    // flag and calls reorder.
    mbReorderPending = true;
    return true;
}

// Icons, colours and link types repeat from item to item: a text equal to
// the one of the element added before takes that element's copy, so that a
// long list keeps one copy of each run of equal texts. Empty texts, which
// take no memory, stay as they are (null or not).
void OZRISortedList::shareTexts(PresentationProperties& element)
{
    // Slot at in mqvLastTexts belongs to texts[at], so both sequences are matched by position.
    QString* const texts[] = {&element.mqsBackground, &element.mqsIcon,     &element.mqsDcolour,   &element.mqsDcolour2,
                              &element.mqsDcolour3,   &element.mqsDcolour4, &element.mqsDlExtName, &element.mqsDlIcon,
                              &element.mqsDlIcon2,    &element.mqsDlIcon3,  &element.mqsDlIcon4,   &element.mqsDlType};
    const int count = int(sizeof(texts) / sizeof(texts[0]));
    // resize keeps the slots already filled; on the first add it creates empty slots, which match
    // no non-empty text.
    mqvLastTexts.resize(count);
    for (int at = 0; at < count; ++at) {
        QString& last = mqvLastTexts[at];
        // An empty text leaves its slot unchanged, so with icons "a", "", "a" on three successive
        // elements, the third still shares the first one's copy.
        if (texts[at]->isEmpty())
            continue;
        // Assigning an equal QString makes both refer to the same implicitly shared data; a
        // different text becomes the slot's new reference.
        if (*texts[at] == last)
            *texts[at] = last;
        else
            last = *texts[at];
    }
}

bool OZRISortedList::remove(const QString& qsKey, bool bFromOrder, bool bForce)
{
    try {
        return removeElement(qsKey, bFromOrder, bForce);
    } catch (...) {
        exceptionCatched(__LINE__, qsKey);
        return false;
    }
}

// The key is a copy: the caller's text may belong to the element deleted here.
bool OZRISortedList::removeElement(QString qsKey, bool bFromOrder, bool bForce)
{
    // A missing key is reported here as well as in find.
    PresentationProperties* element = find(qsKey, false);
    if (!element) {
        warn(__LINE__, qsKey, kMissingKey);
        return false;
    }
    // A read-only element without bForce is kept, and false is returned without any report.
    if (element->getReadOnly() && !bForce)
        return false;
    // The entry leaves the table before its element is deleted, so the hash never holds a pointer
    // to a deleted element.
    mqhElements.remove(qsKey);
    delete element;
    // When the key was in the order list, true is returned without raising mbReorderPending;
    // without bFromOrder the key stays in mqslOrder until the next reorder drops it.
    if (bFromOrder && mqslOrder.removeAll(qsKey) > 0)
        return true;
    if (bFromOrder)
        warn(__LINE__, qsKey, QStringLiteral("inconsistent user list"));
    mbReorderPending = true;
    return true;
}

// Both keys are copied: a caller may pass the element's own code, which the
// re-keying overwrites.
PresentationProperties* OZRISortedList::replaceKey(const QString& qsNewKey, const QString& qsOldKey)
{
    try {
        // The copies are made before anything is changed, while both texts are still intact.
        return replaceElementKey(QString(qsNewKey), QString(qsOldKey));
    } catch (...) {
        exceptionCatched(__LINE__, qsNewKey);
        return nullptr;
    }
}

// The element is re-keyed in the table and the order list before QML hears
// of the new code, so that a handler of xCode finds the list consistent.
PresentationProperties* OZRISortedList::replaceElementKey(const QString& qsNewKey, const QString& qsOldKey)
{
    // Checked before the old key, so passing the same text as new and old key is refused here.
    if (mqhElements.contains(qsNewKey)) {
        warn(__LINE__, qsNewKey, QStringLiteral("key exists already"));
        return nullptr;
    }
    PresentationProperties* element = mqhElements.value(qsOldKey, nullptr);
    if (!element) {
        error(__LINE__, qsOldKey, QStringLiteral("replacement key missed"));
        return nullptr;
    }
    // Every check comes before the first change, so a refusal leaves the table, the order list and
    // the element as they were.
    const int position = mqslOrder.indexOf(qsOldKey);
    if (position < 0) {
        error(__LINE__, qsOldKey, QStringLiteral("replacement failed"));
        return nullptr;
    }
    element->mqsCode = qsNewKey;
    mqhElements.remove(qsOldKey);
    mqhElements.insert(qsNewKey, element);
    mqslOrder[position] = qsNewKey;
    emit element->xCode();
    return element;
}

void OZRISortedList::clear()
{
    try {
        mqslOrder.clear();
        // The table is emptied before any element is deleted, so code run by a destructor finds no
        // stale entries; the order list goes first for the same reason.
        const QHash<QString, PresentationProperties*> elements = mqhElements;
        mqhElements.clear();
        qDeleteAll(elements);
    } catch (...) {
        exceptionCatched(__LINE__, QStringLiteral("OZRISortedList::clear()"));
    }
}

void OZRISortedList::reorder()
{
    try {
        // Sorts the whole table each time; keys in mqslOrder without an element disappear, and
        // mbReorderPending is left for the reader to clear.
        QList<PresentationProperties*> elements = mqhElements.values();
        std::sort(elements.begin(), elements.end(), placedBefore);
        mqslOrder.clear();
        for (const PresentationProperties* element : qAsConst(elements))
            mqslOrder.append(element->getCode());
    } catch (...) {
        exceptionCatched(__LINE__, QStringLiteral("OZRISortedList::reorder()"));
    }
}

void OZRISortedList::set(const QStringList& qslOrder, QStringList& qslUnlisted)
{
    try {
        // The order list is emptied first and rebuilt by reorder once the numbers are written.
        mqslOrder.clear();
        numberElements(qslOrder, qslUnlisted);
        reorder();
    } catch (...) {
        exceptionCatched(__LINE__, QStringLiteral("OZRISortedList::set()"));
    }
}

void OZRISortedList::numberElements(const QStringList& qslOrder, QStringList& qslUnlisted)
{
    // Numbers start at 1. For qslOrder ["B", "X", "A"] with no element X, B gets 1 and A gets 2,
    // because a missing key uses no number.
    uint number = 0;
    for (const QString& key : qslOrder) {
        PresentationProperties* element = find(key, false);
        if (!element) {
            warn(__LINE__, key, kMissingKey);
            continue;
        }
        // A key listed twice takes the later number: ["A", "B", "A"] gives B 2 and A 3.
        element->muOrder = ++number;
        trace(number, element->getCode(), false);
    }
    // The set also holds keys without elements, which does no harm, since only element codes are
    // looked up in it.
    const QSet<QString> listed(qslOrder.begin(), qslOrder.end());
    // Going by key makes the numbering of the read-only extras and the sequence of qslUnlisted
    // independent of hash order.
    for (PresentationProperties* element : elementsByKey()) {
        if (listed.contains(element->getCode()))
            continue;
        // A writable element left out keeps whatever order number it had before, and reorder
        // places it by that number.
        if (!element->getReadOnly()) {
            qslUnlisted.append(element->getCode());
            continue;
        }
        element->muOrder = ++number;
        trace(number, element->getCode(), true);
    }
}

QList<PresentationProperties*> OZRISortedList::elementsByKey() const
{
    // A sorted copy of the pointers; the table itself is not touched.
    QList<PresentationProperties*> elements = mqhElements.values();
    std::sort(elements.begin(), elements.end(), codeBefore);
    return elements;
}

void OZRISortedList::trace(uint number, const QString& qsCode, bool bReadOnly) const
{
    if (!mbDebug)
        return;
    if (bReadOnly)
        qDebug("\tList order: [%u]\t'%s' (RO)", number, qsCode.toUtf8().constData());
    else
        qDebug("\tList order: [%u]\t'%s'", number, qsCode.toUtf8().constData());
}

void OZRISortedList::dump()
{
    try {
        qDebug("=== dump('%s') ===", mqsListName.toUtf8().constData());
        int number = 0;
        // Walks the display order, not the table: a key without element prints only its index
        // line, since the quiet find reports nothing.
        for (const QString& key : qAsConst(mqslOrder)) {
            qDebug("[%d]\t'%s'", ++number, key.toUtf8().constData());
            const PresentationProperties* element = find(key, true);
            if (!element)
                continue;
            // A star marks the element whose code equals the selected key.
            const char selected = element->getCode() == mqsSelectedKey ? '*' : ' ';
            qDebug("\t[%u]%c\t'%s'\t'%s'\t'%s'", element->getOrder(), selected, element->getNode().toUtf8().constData(),
                   element->getCode().toUtf8().constData(), element->getContextPath().toUtf8().constData());
        }
    } catch (...) {
        exceptionCatched(__LINE__, QStringLiteral("dump"));
    }
}

void OZRISortedList::warn(int line, const QString& qsKey, const QString& qsHint) const
{
    // Without an event log, warnings and errors are dropped silently.
    if (mpEventLog)
        mpEventLog->addWarning(kListCode, kSource, line, qsKey, qsHint);
}

void OZRISortedList::error(int line, const QString& qsKey, const QString& qsHint) const
{
    if (mpEventLog)
        mpEventLog->addError(kListCode, kSource, line, qsKey, qsHint);
}

void OZRISortedList::exceptionCatched(int line, const QString& qsKey) const
{
    // Reported as an error under the line and key of the catching operation.
    error(line, qsKey, QStringLiteral("Exception catched!"));
}
