/*
 * Turns an XML file into a QJsonObject. Element names become keys, attributes become keys of their
 * element's object, and text goes under the node-value key. Without validation every value is
 * guessed from its text and elements are gathered into arrays. With validation the ValidatorNode
 * tree gives storage types, and absent attributes and elements are filled from fixed, preset or
 * zero values. Elements whose path is in the array table are gathered into arrays. mPathStack
 * holds the path of the element being read, and mIndent grows with depth for debug output; every
 * problem goes to the event log.
 */
#include "DataKeeping/Access/XmlDomJsonReader.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/XmlDocumentLoader.h"
#include "panel/DebugHelper.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QDomNode>
#include <QtDebug>

#include <cmath>

namespace {

// kSource and kCode go with every error and warning this reader reports.
const QString kSource = QStringLiteral("DataKeeping/Access/XmlJsonReader");
const int kCode = 4;
const QString kMatchFault = QStringLiteral("Fault while matching validator");
const QString kNoDataType = QStringLiteral("Data type has not been found");

// A base-10 integer; ok is false for any other text.
int toInt(const QString& text, bool& ok)
{
    // Text such as "1.5", "0x10" or a number beyond the int range fails, and the result is then 0.
    return text.toInt(&ok, 10);
}

// A finite double; ok is false for any other text, so that no infinity or
// NaN reaches a JSON document, which cannot hold them.
double toFiniteDouble(const QString& text, bool& ok)
{
    const double value = text.toDouble(&ok);
    // Any result that is not finite is rejected like unparsable text, and 0.0 comes back instead.
    ok = ok && std::isfinite(value);
    return ok ? value : 0.0;
}

} // namespace

// mbDebug is sampled once here. arrayTable is used only when validate is true and then must point
// to a live table; eventLog is used on every report without a null check.
XmlDomJsonReader::XmlDomJsonReader(const QHash<QString, XValueDescriptor>* arrayTable, EventLog* eventLog, bool stripPrefix,
                             bool validate)
    : QObject(nullptr)
    , XParseWorkTags()
    , mpArrayTable(arrayTable)
    , mpEventLog(eventLog)
    , mbStripPrefix(stripPrefix)
    , mbValidate(validate)
    , mbDebug(DebugHelper::instance()->isDebuggingActivated())
{}

XmlDomJsonReader::~XmlDomJsonReader() = default;

bool XmlDomJsonReader::read(QJsonObject& out, const ValidatorNode& rootNode, QString& rootName, const QString& path)
{
    try {
        return readDocument(out, rootNode, rootName, path);
    } catch (...) {
        // Nothing may leave the engine; the read counts as failed.
        mPathStack.clear();
        // Clearing the stacks lets the same reader run again after a failure; rootName may already
        // hold the root's name.
        mIndent.clear();
        reportError(__LINE__, rootName, QStringLiteral("Exception catched!"));
        return false;
    }
}

bool XmlDomJsonReader::readDocument(QJsonObject& out, const ValidatorNode& rootNode, QString& rootName,
                                 const QString& path)
{
    QDomDocument document;
    XmlLoadFault fault;
    switch (XmlDocumentLoader::load(path, document, fault)) {
    case XmlDocumentLoader::NotOpenable:
        // No report here: an unopenable file fails silently.
        return false;
    case XmlDocumentLoader::Faulted: {
        QString position;
        EventLog::formatPosition(position, path, fault.line, fault.column, fault.message);
        reportError(__LINE__, position, QStringLiteral("Fault while reading"));
        return false;
    }
    case XmlDocumentLoader::Loaded:
        break;
    }

    mIndent.clear();
    const QDomElement root = document.documentElement();
    rootName = elementName(root);
    QJsonObject rootAttributes;
    // Root attributes are always read untyped, with guessed types, even when validating.
    readAttributes(rootAttributes, mUntypedNode, root, false);
    // When validating, the context-schema key is written even if empty; untyped reading writes it
    // only for a root with attributes.
    if (mbValidate || !rootAttributes.isEmpty())
        out[mqsContextSchemaTag] = rootAttributes;
    // Must come before readRootContent, because storeElement consults mArrayNames.
    if (mbValidate)
        collectArrayNames();

    // Each readElement pushes and pops its own name, so the stack should return to this single
    // entry.
    mPathStack.append(rootName);
    readRootContent(out, rootNode, rootName, root);
    mPathStack.removeLast();
    if (mPathStack.size() >= 2)
        reportError(__LINE__, rootName, QStringLiteral("algorithmic error"));
    mPathStack.clear();
    return true;
}

// The children of the document element go straight into out.
void XmlDomJsonReader::readRootContent(QJsonObject& out, const ValidatorNode& rootNode, const QString& rootName,
                                    const QDomElement& root)
{
    if (!mbValidate) {
        readChildren(out, mUntypedNode, root.firstChild());
        return;
    }
    // rootNode sits above the document element, so the root's own node is looked up among its
    // children.
    const auto found = rootNode.mqhashChildren.constFind(rootName);
    if (found == rootNode.mqhashChildren.constEnd()) {
        reportError(__LINE__, rootName, kMatchFault);
        return;
    }
    readChildren(out, found.value(), root.firstChild());
}

void XmlDomJsonReader::collectArrayNames()
{
    // Only the last name of each array path is kept, as a quick filter before the full path is
    // checked in storeElement.
    mArrayNames.clear();
    for (const XValueDescriptor& descriptor : *mpArrayTable)
        mArrayNames.insert(descriptor.mqsNodeName);
}

// Reads the sibling chain that starts at node into parentObj. Elements of
// one name that stand next to each other are gathered in the chain state and
// stored as one array when the run ends.
void XmlDomJsonReader::readChildren(QJsonObject& parentObj, const ValidatorNode& parentNode, const QDomNode& node)
{
    ChainState state;
    if (mbValidate)
        state.expected = parentNode.mqhashChildren.keys();
    for (QDomNode child = node; !child.isNull(); child = child.nextSibling()) {
        if (child.isElement())
            readElement(parentObj, parentNode, child.toElement(), state);
        else
            storeText(parentObj, parentNode, child);
    }
    if (mbValidate)
        insertMissingElements(parentObj, parentNode, state);
    // flush=true stores a run that reaches the end of the chain; clearing is pointless because
    // state dies here.
    flushArray(parentObj, parentNode, state.acc, state.previous, true, false);
}

// Text, CDATA sections, comments and processing instructions all set the
// element's value; the last of them wins.
void XmlDomJsonReader::storeText(QJsonObject& parentObj, const ValidatorNode& parentNode, const QDomNode& node)
{
    // Example: for <a>1<!--c-->2</a> the value of a becomes "2". Text is typed only when the
    // containing element's descriptor is an assigned node.
    const XValueDescriptor& descriptor = parentNode.mDescriptor;
    if (descriptor.mbAssigned && descriptor.mbNode)
        setTypedValue(parentObj, mqsContextNodeValue, node.nodeValue(), descriptor);
    else
        parentObj[mqsContextNodeValue] = node.nodeValue();
}

void XmlDomJsonReader::readElement(QJsonObject& parentObj, const ValidatorNode& parentNode, const QDomElement& element,
                                ChainState& state)
{
    const QString name = elementName(element);
    mPathStack.append(name);
    // A name change ends the previous run. Example: a, a, b; at b the two a objects are stored
    // under "a" and the accumulator is emptied.
    flushArray(parentObj, parentNode, state.acc, state.previous, name != state.previous, true);

    QJsonObject childObj;
    const ValidatorNode* childNode = nullptr;
    if (mbValidate) {
        const auto found = parentNode.mqhashChildren.constFind(name);
        if (found != parentNode.mqhashChildren.constEnd()) {
            childNode = &found.value();
            // Marks the element as present, so insertMissingElements will not synthesize it.
            state.expected.removeAll(name);
            readAttributes(childObj, *childNode, element, true);
        } else {
            // An unmatched element keeps an empty childObj, so storeElement normally drops it.
            reportError(__LINE__, name, kMatchFault);
        }
    } else {
        readAttributes(childObj, mUntypedNode, element, false);
    }

    if (element.hasChildNodes())
        readElementContent(childObj, parentNode, childNode, name, element, state);
    else if (childNode && childNode->mDescriptor.mbAssigned && childNode->mDescriptor.mbNode)
        setEmptyElementValue(childObj, *childNode, name);

    storeElement(parentObj, parentNode, childObj, name, state);
    mPathStack.removeLast();
}

void XmlDomJsonReader::readElementContent(QJsonObject& childObj, const ValidatorNode& parentNode,
                                       const ValidatorNode* childNode, const QString& name, const QDomElement& element,
                                       ChainState& state)
{
    mIndent.append(QLatin1Char(' '));
    if (!mbValidate) {
        readChildren(childObj, mUntypedNode, element.firstChild());
    } else if (childNode) {
        const XValueDescriptor& parent = parentNode.mDescriptor;
        // Once an element with content appears under an assigned single node,
        // insertMissingElements fills none of that chain's other expected children.
        if (parent.mbAssigned && parent.mbNode && parent.mbSingle)
            state.contentAlternative = true;
        readChildren(childObj, *childNode, element.firstChild());
    } else {
        reportError(__LINE__, name, kMatchFault);
    }
    mIndent.chop(1);
}

void XmlDomJsonReader::storeElement(QJsonObject& parentObj, const ValidatorNode& parentNode, const QJsonObject& childObj,
                                 const QString& name, ChainState& state)
{
    if (!mbValidate) {
        // Untyped reading puts every element, even a lone one, into a run, so each name ends up
        // under an array.
        state.acc.append(childObj);
        state.previous = name;
        return;
    }
    // mPathStack already ends with this element, so the joined key is its full path, e.g. root,
    // list, item joined by the key delimiter.
    if (mArrayNames.contains(name) && mpArrayTable->contains(mPathStack.join(mqsContextXMLKeyDelimeter))) {
        // For a simple list only the node value joins the run, so flushArray builds a node-value
        // array of plain values.
        if (isSimpleList(parentNode, name) && childObj.contains(mqsContextNodeValue))
            state.acc.append(childObj.value(mqsContextNodeValue));
        else
            state.acc.append(childObj);
        state.previous = name;
        return;
    }
    // An empty object is dropped, and a repeated non-array element overwrites the earlier one.
    if (!childObj.isEmpty())
        parentObj[name] = childObj;
}

// Fills in the required elements that the chain did not hold, with their
// attributes and their own required children.
void XmlDomJsonReader::insertMissingElements(QJsonObject& parentObj, const ValidatorNode& parentNode,
                                          const ChainState& state)
{
    const XValueDescriptor& parent = parentNode.mDescriptor;
    for (const QString& name : state.expected) {
        // The tests use the parent's descriptor, so they decide alike for every expected name.
        if (!parent.mbAssigned)
            continue;
        if (parent.mbNode) {
            if (state.contentAlternative && parent.mbSingle)
                continue;
            if (parent.miMinCount <= 0) {
                debugSkip(name, "skipped node size 0");
                continue;
            }
        }
        // Missing array children are only warned about and never synthesized.
        if (parent.mbArray) {
            reportWarning(__LINE__, name, QStringLiteral("Array TODO"));
            continue;
        }
        const auto found = parentNode.mqhashChildren.constFind(name);
        if (found == parentNode.mqhashChildren.constEnd()) {
            reportWarning(__LINE__, parentNode.mqsPath, name + QStringLiteral(" algorithmical fault"));
            continue;
        }
        insertMissingElement(parentObj, found.value(), name);
    }
}

void XmlDomJsonReader::insertMissingElement(QJsonObject& parentObj, const ValidatorNode& childNode, const QString& name)
{
    const XValueDescriptor& descriptor = childNode.mDescriptor;
    // Attribute children end here, since their descriptors are not nodes.
    if (!descriptor.mbAssigned || !descriptor.mbNode)
        return;
    if (descriptor.miMinCount < 1) {
        debugSkip(name, "skipped iteration size 0");
        return;
    }
    QJsonObject childObj;
    readAttributes(childObj, childNode, QDomElement(), true);
    // With a null node the loop reads nothing, so only required children are synthesized,
    // recursively down the schema; readAttributes likewise finds no attributes and inserts all
    // missing ones.
    readChildren(childObj, childNode, QDomNode());
    setEmptyElementValue(childObj, childNode, name);
    if (!childObj.isEmpty())
        parentObj[name] = childObj;
}

// Stores a run of array elements. A later run of the same name replaces an
// earlier one.
void XmlDomJsonReader::flushArray(QJsonObject& parentObj, const ValidatorNode& parentNode, QJsonArray& acc,
                               const QString& name, bool flush, bool clear)
{
    // Nothing is stored when the run is empty, has no name, or has not ended.
    if (acc.isEmpty() || name.isEmpty() || !flush)
        return;
    if (isSimpleList(parentNode, name))
        parentObj[name] = QJsonObject{{mqsContextNodeValue, acc}};
    else
        parentObj[name] = acc;
    // Only mid-chain flushes clear, so the next run starts empty.
    if (clear)
        acc = QJsonArray();
}

void XmlDomJsonReader::readAttributes(QJsonObject& obj, const ValidatorNode& node, const QDomElement& element,
                                   bool validate)
{
    QStringList expected;
    if (validate)
        expected = node.mqhashChildren.keys();
    const QDomNamedNodeMap attributes = element.attributes();
    // Attribute names are distinct within an element, so walking backwards builds the same object
    // as walking forwards.
    for (int index = attributes.count() - 1; index >= 0; --index) {
        const QDomNode attribute = attributes.item(index);
        if (validate)
            readAttribute(obj, node, attribute.nodeName(), attribute.nodeValue(), expected);
        else
            obj[attribute.nodeName()] = guessedValue(attribute.nodeValue());
    }
    if (validate)
        insertMissingAttributes(obj, node, expected);
}

void XmlDomJsonReader::readAttribute(QJsonObject& obj, const ValidatorNode& node, const QString& name, const QString& text,
                                  QStringList& expected)
{
    // An attribute the schema does not list is warned about and left out of the object.
    if (!expected.contains(name)) {
        reportWarning(__LINE__, node.mqsPath, name + QStringLiteral(" is an unexpected attribute"));
        return;
    }
    expected.removeAll(name);
    // The find cannot miss, since expected was built from the keys of this same hash.
    const XValueDescriptor& descriptor = node.mqhashChildren.constFind(name).value().mDescriptor;
    if (!descriptor.mbAssigned) {
        reportWarning(__LINE__, name, QStringLiteral("Data descriptor is not valid"));
        return;
    }
    if (!descriptor.mbAttribute) {
        reportError(__LINE__, node.mqsPath, name + QStringLiteral(" is not a valid attribute"));
        return;
    }
    if (descriptor.mbInternal) {
        // The document's text is ignored. Without a preset the empty text gives the storage zero,
        // e.g. false for IDR_BOOL.
        setPresetValue(obj, name, descriptor);
        return;
    }
    setTypedValue(obj, name, text, descriptor);
    // The value is still stored, as text, before the warning.
    if (descriptor.miStorage == IDR_NONE)
        reportWarning(__LINE__, name, kNoDataType);
}

// Every attribute of the schema that the element did not carry, optional
// ones included: its fixed value, else its preset, else the zero of its
// storage class.
void XmlDomJsonReader::insertMissingAttributes(QJsonObject& obj, const ValidatorNode& node, const QStringList& expected)
{
    for (const QString& name : expected) {
        const auto found = node.mqhashChildren.constFind(name);
        if (found == node.mqhashChildren.constEnd()) {
            reportWarning(__LINE__, node.mqsPath, name + QStringLiteral(" algorithmical fault"));
            continue;
        }
        const ValidatorNode& child = found.value();
        const XValueDescriptor& descriptor = child.mDescriptor;
        if (!descriptor.mbAssigned) {
            reportWarning(__LINE__, child.mqsPath,
                          QStringLiteral("Data type ") + name + QStringLiteral(" is not valid"));
            continue;
        }
        if (!descriptor.mbAttribute)
            continue;
        // A fixed value wins over a preset.
        const QVariant& value = descriptor.mqvFixed.isValid() ? descriptor.mqvFixed : descriptor.mqvPreset;
        // Example: a preset of "5" with IDR_INT stores 5; with neither value an IDR_INT attribute
        // gets 0.
        obj[name] =
            value.isValid() ? typedValue(value.toString(), descriptor.miStorage) : zeroValue(descriptor.miStorage);
        // Without a storage the value is still stored, as text or an empty string.
        if (!hasStorage(descriptor))
            reportWarning(__LINE__, child.mqsPath,
                          QStringLiteral("Data type ") + name + QStringLiteral(" has not been found"));
    }
}

void XmlDomJsonReader::setTypedValue(QJsonObject& obj, const QString& key, const QString& text,
                                  const XValueDescriptor& descriptor)
{
    obj[key] = typedValue(text, descriptor.miStorage);
}

void XmlDomJsonReader::setPresetValue(QJsonObject& obj, const QString& key, const XValueDescriptor& descriptor)
{
    setTypedValue(obj, key, descriptor.mqvPreset.isValid() ? descriptor.mqvPreset.toString() : QString(), descriptor);
}

// The value of an element without content: its fixed value, else its
// preset, else the zero of its storage class (nothing without a storage).
void XmlDomJsonReader::setEmptyElementValue(QJsonObject& obj, const ValidatorNode& node, const QString& name)
{
    const XValueDescriptor& descriptor = node.mDescriptor;
    const QVariant& value = descriptor.mqvFixed.isValid() ? descriptor.mqvFixed : descriptor.mqvPreset;
    if (value.isValid()) {
        obj[mqsContextNodeValue] = typedValue(value.toString(), descriptor.miStorage);
        if (!hasStorage(descriptor))
            reportWarning(__LINE__, name, kNoDataType);
    } else if (hasStorage(descriptor)) {
        obj[mqsContextNodeValue] = zeroValue(descriptor.miStorage);
    }
}

QString XmlDomJsonReader::elementName(const QDomElement& element) const
{
    const QString name = element.nodeName();
    if (!mbStripPrefix)
        return name;
    const int colon = name.indexOf(QLatin1Char(':'));
    // Only the part up to the first colon goes: "ns:item" gives "item", while ":x" has its colon
    // at 0 and is kept whole.
    return colon > 0 ? name.mid(colon + 1) : name;
}

// A repeated element of simple type, whose values stand as one array
// under "@".
bool XmlDomJsonReader::isSimpleList(const ValidatorNode& parentNode, const QString& name) const
{
    const auto found = parentNode.mqhashChildren.constFind(name);
    if (found == parentNode.mqhashChildren.constEnd())
        return false;
    const XValueDescriptor& descriptor = found.value().mDescriptor;
    // All five conditions must hold; a capacity of 1 never makes a simple list.
    return descriptor.mbSimpleArray && descriptor.mbArray && descriptor.miArrayCapacity > 1 &&
           descriptor.miDataType != DT_NONE && hasStorage(descriptor);
}

void XmlDomJsonReader::debugSkip(const QString& name, const char* what) const
{
    if (mbDebug)
        qDebug("%s%s %s", qUtf8Printable(mIndent), qUtf8Printable(name), what);
}

void XmlDomJsonReader::reportError(int line, const QString& key, const QString& hint)
{
    // Errors and warnings differ only in the event log method they call.
    mpEventLog->addError(kCode, kSource, line, key, hint);
}

void XmlDomJsonReader::reportWarning(int line, const QString& key, const QString& hint)
{
    mpEventLog->addWarning(kCode, kSource, line, key, hint);
}

// The value of text by storage class; a text that does not convert gives
// the zero of the class, without a report.
QJsonValue XmlDomJsonReader::typedValue(const QString& text, int storage)
{
    bool ok = false;
    switch (storage) {
    case IDR_BOOL:
        if (text == mqsXsdBooleanTrue)
            return true;
        if (text == mqsXsdBooleanFalse)
            return false;
        // Other text counts as an integer. Example: "2" gives true; "yes" fails to convert, gives
        // 0 and so false.
        return toInt(text, ok) != 0;
    case IDR_INT:
        // "1.5" is not a base-10 integer, so it becomes 0.
        return toInt(text, ok);
    case IDR_DOUBLE:
        return toFiniteDouble(text, ok);
    default:
        // String storage and IDR_NONE alike keep the text unchanged.
        return text;
    }
}

// The type an attribute value of untyped reading looks like: a base-10
// integer, a finite double, exactly "true" or "false", else the text.
QJsonValue XmlDomJsonReader::guessedValue(const QString& text)
{
    bool ok = false;
    const int integer = toInt(text, ok);
    // Integer comes first, so "3" becomes the integer 3, while "3.0" fails here and becomes the
    // double 3.0.
    if (ok)
        return integer;
    const double number = toFiniteDouble(text, ok);
    if (ok)
        return number;
    // Only the two XSD boolean tokens become booleans; "1" has already become an integer.
    if (text == mqsXsdBooleanTrue)
        return true;
    if (text == mqsXsdBooleanFalse)
        return false;
    return text;
}

QJsonValue XmlDomJsonReader::zeroValue(int storage)
{
    switch (storage) {
    case IDR_BOOL:
        return false;
    case IDR_INT:
        return 0;
    case IDR_DOUBLE:
        return 0.0;
    default:
        // String storage and any unknown class give an empty string.
        return QString();
    }
}

bool XmlDomJsonReader::hasStorage(const XValueDescriptor& descriptor)
{
    // IDR_NONE marks a descriptor whose data type was not resolved to a storage class.
    return descriptor.miStorage != IDR_NONE;
}
