#include "DataKeeping/Access/XmlJsonReader.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/XmlNodeStream.h"
#include "panel/DebugHelper.h"

#include <QXmlStreamAttributes>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace {

const QString kSource = QStringLiteral("DataKeeping/Access/XmlJsonReader");
const int kCode = 4;
const QString kMatchFault = QStringLiteral("Fault while matching validator");
const QString kNoDataType = QStringLiteral("Data type has not been found");

// A base-10 integer; ok is false for any other text.
int toInt(const QStringRef& text, bool& ok)
{
    return text.toInt(&ok, 10);
}

// A finite double; ok is false for any other text, so that no infinity or
// NaN reaches a JSON document, which cannot hold them.
double toFiniteDouble(const QStringRef& text, bool& ok)
{
    const double value = text.toDouble(&ok);
    ok = ok && std::isfinite(value);
    return ok ? value : 0.0;
}

// The members of a document read whole go into out; an empty out takes the
// document as it is.
void insertMembers(QJsonObject& out, const QJsonObject& document)
{
    if (out.isEmpty()) {
        out = document;
        return;
    }
    for (auto member = document.constBegin(); member != document.constEnd(); ++member)
        out.insert(member.key(), member.value());
}

} // namespace

XmlJsonReader::XmlJsonReader(const QHash<QString, XValueDescriptor>* arrayTable, EventLog* eventLog, bool stripPrefix,
                             bool validate)
    : QObject(nullptr)
    , XParseWorkTags()
    , mpArrayTable(arrayTable)
    , mpEventLog(eventLog)
    , mbStripPrefix(stripPrefix)
    , mbValidate(validate)
    , mbDebug(DebugHelper::instance()->isDebuggingActivated())
{}

XmlJsonReader::~XmlJsonReader() = default;

bool XmlJsonReader::read(QJsonObject& out, const ValidatorNode& rootNode, QString& rootName, const QString& path)
{
    try {
        return readDocument(out, rootNode, rootName, path);
    } catch (...) {
        // Nothing may leave the engine; the read counts as failed.
        mpStream = nullptr;
        mPathStack.clear();
        mIndent.clear();
        reportError(__LINE__, rootName, QStringLiteral("Exception catched!"));
        deliverPending();
        return false;
    }
}

bool XmlJsonReader::readDocument(QJsonObject& out, const ValidatorNode& rootNode, QString& rootName,
                                 const QString& path)
{
    QByteArray content;
    XmlLoadFault fault;
    switch (XmlNodeStream::readFile(path, content, fault)) {
    case XmlNodeStream::NotOpenable:
        return false;
    case XmlNodeStream::Refused:
        reportFault(path, fault);
        return false;
    case XmlNodeStream::Opened:
        break;
    }

    XmlNodeStream stream(content);
    mpStream = &stream;
    mPending.clear();
    mIndent.clear();
    QJsonObject document;
    QString name;
    const bool whole = readRoot(document, rootNode, name) && readToEnd();
    mpStream = nullptr;
    if (!whole) {
        // Nothing of a file that is not read to its end counts.
        mPending.clear();
        mPathStack.clear();
        reportFault(path, stream.fault());
        return false;
    }
    deliverPending();
    rootName = name;
    insertMembers(out, document);
    return true;
}

// The document element with its content; what comes before it (the
// declaration, comments, instructions) holds no data.
bool XmlJsonReader::readRoot(QJsonObject& out, const ValidatorNode& rootNode, QString& rootName)
{
    XmlNodeStream::Node node;
    while ((node = mpStream->next()) == XmlNodeStream::Text) {
    }
    if (node != XmlNodeStream::Element)
        return false;
    rootName = elementName();
    QJsonObject rootAttributes;
    const QXmlStreamAttributes attributes = mpStream->attributes();
    readAttributes(rootAttributes, mUntypedNode, &attributes, false);
    if (mbValidate || !rootAttributes.isEmpty())
        out.insert(mqsContextSchemaTag, rootAttributes);
    if (mbValidate)
        collectArrayNames();

    mPathStack.append(rootName);
    if (!readRootContent(out, rootNode, rootName))
        return false;
    mPathStack.removeLast();
    if (mPathStack.size() >= 2)
        reportError(__LINE__, rootName, QStringLiteral("algorithmic error"));
    mPathStack.clear();
    return true;
}

// The children of the document element go straight into out.
bool XmlJsonReader::readRootContent(QJsonObject& out, const ValidatorNode& rootNode, const QString& rootName)
{
    if (!mbValidate)
        return readChildren(out, mUntypedNode, mpStream->next());
    const auto found = rootNode.mqhashChildren.constFind(rootName);
    if (found == rootNode.mqhashChildren.constEnd()) {
        reportError(__LINE__, rootName, kMatchFault);
        return mpStream->skipContent();
    }
    return readChildren(out, found.value(), mpStream->next());
}

// What follows the document element (comments, instructions) holds no
// data, but the file must end well-formed.
bool XmlJsonReader::readToEnd()
{
    XmlNodeStream::Node node;
    while ((node = mpStream->next()) == XmlNodeStream::Text) {
    }
    return node == XmlNodeStream::Done;
}

void XmlJsonReader::collectArrayNames()
{
    mArrayNames.clear();
    for (const XValueDescriptor& descriptor : *mpArrayTable)
        mArrayNames.insert(descriptor.mqsNodeName);
}

// Reads the sibling chain that starts with the node first (End for an empty
// chain) into parentObj, down to the end tag of its element. Elements of one
// name that stand next to each other are gathered in the chain state and
// stored as one array when the run ends. False at a fault.
bool XmlJsonReader::readChildren(QJsonObject& parentObj, const ValidatorNode& parentNode, XmlNodeStream::Node first)
{
    ChainState state;
    for (XmlNodeStream::Node node = first; node != XmlNodeStream::End; node = mpStream->next()) {
        if (node == XmlNodeStream::Element) {
            if (!readElement(parentObj, parentNode, state))
                return false;
        } else if (node == XmlNodeStream::Text) {
            storeText(parentObj, parentNode, mpStream->text());
        } else {
            return false;
        }
    }
    if (mbValidate)
        insertMissingElements(parentObj, parentNode, state);
    flushArray(parentObj, parentNode, state.acc, state.previous, true, false);
    return true;
}

// Text, CDATA sections, comments and processing instructions all set the
// element's value; the last of them wins.
void XmlJsonReader::storeText(QJsonObject& parentObj, const ValidatorNode& parentNode, const QString& text)
{
    const XValueDescriptor& descriptor = parentNode.mDescriptor;
    if (descriptor.mbAssigned && descriptor.mbNode)
        setTypedValue(parentObj, mqsContextNodeValue, QStringRef(&text), descriptor);
    else
        parentObj.insert(mqsContextNodeValue, text);
}

bool XmlJsonReader::readElement(QJsonObject& parentObj, const ValidatorNode& parentNode, ChainState& state)
{
    const QString name = elementName();
    mPathStack.append(name);
    flushArray(parentObj, parentNode, state.acc, state.previous, name != state.previous, true);

    QJsonObject childObj;
    const ValidatorNode* childNode = nullptr;
    const QXmlStreamAttributes attributes = mpStream->attributes();
    if (mbValidate) {
        const auto found = parentNode.mqhashChildren.constFind(name);
        if (found != parentNode.mqhashChildren.constEnd()) {
            childNode = &found.value();
            state.seen.append(childNode);
            readAttributes(childObj, *childNode, &attributes, true);
        } else {
            reportError(__LINE__, name, kMatchFault);
        }
    } else {
        readAttributes(childObj, mUntypedNode, &attributes, false);
    }

    const XmlNodeStream::Node first = mpStream->next();
    if (first == XmlNodeStream::End) {
        if (childNode && childNode->mDescriptor.mbAssigned && childNode->mDescriptor.mbNode)
            setEmptyElementValue(childObj, *childNode, name);
    } else if (!readElementContent(childObj, parentNode, childNode, name, first, state)) {
        return false;
    }

    storeElement(parentObj, parentNode, childObj, name, state);
    mPathStack.removeLast();
    return true;
}

// The content of an element that holds at least one node, first.
bool XmlJsonReader::readElementContent(QJsonObject& childObj, const ValidatorNode& parentNode,
                                       const ValidatorNode* childNode, const QString& name, XmlNodeStream::Node first,
                                       ChainState& state)
{
    mIndent.append(QLatin1Char(' '));
    bool whole = true;
    if (!mbValidate) {
        whole = readChildren(childObj, mUntypedNode, first);
    } else if (childNode) {
        const XValueDescriptor& parent = parentNode.mDescriptor;
        if (parent.mbAssigned && parent.mbNode && parent.mbSingle)
            state.contentAlternative = true;
        whole = readChildren(childObj, *childNode, first);
    } else {
        reportError(__LINE__, name, kMatchFault);
        // The content is passed over: the first node's own content if it is
        // an element, then the rest.
        whole = first != XmlNodeStream::Fault && (first != XmlNodeStream::Element || mpStream->skipContent()) &&
                mpStream->skipContent();
    }
    mIndent.chop(1);
    return whole;
}

void XmlJsonReader::storeElement(QJsonObject& parentObj, const ValidatorNode& parentNode, const QJsonObject& childObj,
                                 const QString& name, ChainState& state)
{
    if (!mbValidate) {
        state.acc.append(childObj);
        state.previous = name;
        return;
    }
    if (mArrayNames.contains(name) && mpArrayTable->contains(mPathStack.join(mqsContextXMLKeyDelimeter))) {
        if (isSimpleList(parentNode, name) && childObj.contains(mqsContextNodeValue))
            state.acc.append(childObj.value(mqsContextNodeValue));
        else
            state.acc.append(childObj);
        state.previous = name;
        return;
    }
    if (!childObj.isEmpty())
        parentObj.insert(name, childObj);
}

// Fills in the required elements that the chain did not hold, with their
// attributes and their own required children.
void XmlJsonReader::insertMissingElements(QJsonObject& parentObj, const ValidatorNode& parentNode,
                                          const ChainState& state)
{
    const XValueDescriptor& parent = parentNode.mDescriptor;
    for (auto child = parentNode.mqhashChildren.constBegin(); child != parentNode.mqhashChildren.constEnd(); ++child) {
        if (std::find(state.seen.cbegin(), state.seen.cend(), &child.value()) != state.seen.cend())
            continue;
        const QString& name = child.key();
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
        if (parent.mbArray) {
            reportWarning(__LINE__, name, QStringLiteral("Array TODO"));
            continue;
        }
        insertMissingElement(parentObj, child.value(), name);
    }
}

void XmlJsonReader::insertMissingElement(QJsonObject& parentObj, const ValidatorNode& childNode, const QString& name)
{
    const XValueDescriptor& descriptor = childNode.mDescriptor;
    if (!descriptor.mbAssigned || !descriptor.mbNode)
        return;
    if (descriptor.miMinCount < 1) {
        debugSkip(name, "skipped iteration size 0");
        return;
    }
    QJsonObject childObj;
    readAttributes(childObj, childNode, nullptr, true);
    readChildren(childObj, childNode, XmlNodeStream::End);
    setEmptyElementValue(childObj, childNode, name);
    if (!childObj.isEmpty())
        parentObj.insert(name, childObj);
}

// Stores a run of array elements. A later run of the same name replaces an
// earlier one.
void XmlJsonReader::flushArray(QJsonObject& parentObj, const ValidatorNode& parentNode, QJsonArray& acc,
                               const QString& name, bool flush, bool clear)
{
    if (acc.isEmpty() || name.isEmpty() || !flush)
        return;
    if (isSimpleList(parentNode, name))
        parentObj.insert(name, QJsonObject{{mqsContextNodeValue, acc}});
    else
        parentObj.insert(name, acc);
    if (clear)
        acc = QJsonArray();
}

// The attributes are taken from the last to the first; without a start tag
// (an element that is filled in) only the missing ones are inserted.
void XmlJsonReader::readAttributes(QJsonObject& obj, const ValidatorNode& node, const QXmlStreamAttributes* attributes,
                                   bool validate)
{
    NodeList seen;
    for (int index = attributes ? attributes->size() - 1 : -1; index >= 0; --index) {
        const QXmlStreamAttribute& attribute = attributes->at(index);
        const QString name = attribute.qualifiedName().toString();
        if (!validate) {
            obj.insert(name, guessedValue(attribute.value()));
            continue;
        }
        const auto found = node.mqhashChildren.constFind(name);
        if (found == node.mqhashChildren.constEnd()) {
            reportWarning(__LINE__, node.mqsPath, name + QStringLiteral(" is an unexpected attribute"));
            continue;
        }
        seen.append(&found.value());
        readAttribute(obj, node, name, attribute.value(), found.value().mDescriptor);
    }
    if (validate)
        insertMissingAttributes(obj, node, seen);
}

void XmlJsonReader::readAttribute(QJsonObject& obj, const ValidatorNode& node, const QString& name,
                                  const QStringRef& text, const XValueDescriptor& descriptor)
{
    if (!descriptor.mbAssigned) {
        reportWarning(__LINE__, name, QStringLiteral("Data descriptor is not valid"));
        return;
    }
    if (!descriptor.mbAttribute) {
        reportError(__LINE__, node.mqsPath, name + QStringLiteral(" is not a valid attribute"));
        return;
    }
    if (descriptor.mbInternal) {
        setPresetValue(obj, name, descriptor);
        return;
    }
    setTypedValue(obj, name, text, descriptor);
    if (descriptor.miStorage == IDR_NONE)
        reportWarning(__LINE__, name, kNoDataType);
}

// Every attribute of the schema that the element did not carry, optional
// ones included: its fixed value, else its preset, else the zero of its
// storage class.
void XmlJsonReader::insertMissingAttributes(QJsonObject& obj, const ValidatorNode& node, const NodeList& seen)
{
    for (auto found = node.mqhashChildren.constBegin(); found != node.mqhashChildren.constEnd(); ++found) {
        if (std::find(seen.cbegin(), seen.cend(), &found.value()) != seen.cend())
            continue;
        const QString& name = found.key();
        const ValidatorNode& child = found.value();
        const XValueDescriptor& descriptor = child.mDescriptor;
        if (!descriptor.mbAssigned) {
            reportWarning(__LINE__, child.mqsPath,
                          QStringLiteral("Data type ") + name + QStringLiteral(" is not valid"));
            continue;
        }
        if (!descriptor.mbAttribute)
            continue;
        const QVariant& value = descriptor.mqvFixed.isValid() ? descriptor.mqvFixed : descriptor.mqvPreset;
        obj.insert(name, value.isValid() ? typedValue(value.toString(), descriptor.miStorage)
                                         : zeroValue(descriptor.miStorage));
        if (!hasStorage(descriptor))
            reportWarning(__LINE__, child.mqsPath,
                          QStringLiteral("Data type ") + name + QStringLiteral(" has not been found"));
    }
}

void XmlJsonReader::setTypedValue(QJsonObject& obj, const QString& key, const QStringRef& text,
                                  const XValueDescriptor& descriptor)
{
    obj.insert(key, typedValue(text, descriptor.miStorage));
}

void XmlJsonReader::setPresetValue(QJsonObject& obj, const QString& key, const XValueDescriptor& descriptor)
{
    const QString preset = descriptor.mqvPreset.isValid() ? descriptor.mqvPreset.toString() : QString();
    setTypedValue(obj, key, QStringRef(&preset), descriptor);
}

// The value of an element without content: its fixed value, else its
// preset, else the zero of its storage class (nothing without a storage).
void XmlJsonReader::setEmptyElementValue(QJsonObject& obj, const ValidatorNode& node, const QString& name)
{
    const XValueDescriptor& descriptor = node.mDescriptor;
    const QVariant& value = descriptor.mqvFixed.isValid() ? descriptor.mqvFixed : descriptor.mqvPreset;
    if (value.isValid()) {
        obj.insert(mqsContextNodeValue, typedValue(value.toString(), descriptor.miStorage));
        if (!hasStorage(descriptor))
            reportWarning(__LINE__, name, kNoDataType);
    } else if (hasStorage(descriptor)) {
        obj.insert(mqsContextNodeValue, zeroValue(descriptor.miStorage));
    }
}

QString XmlJsonReader::elementName() const
{
    const QStringRef name = mpStream->name();
    if (!mbStripPrefix)
        return name.toString();
    const int colon = name.indexOf(QLatin1Char(':'));
    return colon > 0 ? name.mid(colon + 1).toString() : name.toString();
}

// A repeated element of simple type, whose values stand as one array
// under "@".
bool XmlJsonReader::isSimpleList(const ValidatorNode& parentNode, const QString& name) const
{
    const auto found = parentNode.mqhashChildren.constFind(name);
    if (found == parentNode.mqhashChildren.constEnd())
        return false;
    const XValueDescriptor& descriptor = found.value().mDescriptor;
    return descriptor.mbSimpleArray && descriptor.mbArray && descriptor.miArrayCapacity > 1 &&
           descriptor.miDataType != DT_NONE && hasStorage(descriptor);
}

void XmlJsonReader::debugSkip(const QString& name, const char* what)
{
    if (mbDebug)
        mPending.append({'D', 0, QString(), mIndent + name + QLatin1Char(' ') + QLatin1String(what)});
}

void XmlJsonReader::reportFault(const QString& path, const XmlLoadFault& fault)
{
    QString position;
    EventLog::formatPosition(position, path, fault.line, fault.column, fault.message);
    mpEventLog->addError(kCode, kSource, __LINE__, position, QStringLiteral("Fault while reading"));
}

void XmlJsonReader::reportError(int line, const QString& key, const QString& hint)
{
    mPending.append({'E', line, key, hint});
}

void XmlJsonReader::reportWarning(int line, const QString& key, const QString& hint)
{
    mPending.append({'W', line, key, hint});
}

// The reports and debug lines of a pass that read the whole file, in the
// order they arose.
void XmlJsonReader::deliverPending()
{
    for (const Pending& pending : qAsConst(mPending)) {
        if (pending.level == 'E')
            mpEventLog->addError(kCode, kSource, pending.line, pending.key, pending.hint);
        else if (pending.level == 'W')
            mpEventLog->addWarning(kCode, kSource, pending.line, pending.key, pending.hint);
        else
            qDebug("%s", qUtf8Printable(pending.hint));
    }
    mPending.clear();
}

// The value of text by storage class; a text that does not convert gives
// the zero of the class, without a report.
QJsonValue XmlJsonReader::typedValue(const QStringRef& text, int storage)
{
    bool ok = false;
    switch (storage) {
    case IDR_BOOL:
        if (text == mqsXsdBooleanTrue)
            return true;
        if (text == mqsXsdBooleanFalse)
            return false;
        return toInt(text, ok) != 0;
    case IDR_INT:
        return toInt(text, ok);
    case IDR_DOUBLE:
        return toFiniteDouble(text, ok);
    default:
        return text.toString();
    }
}

QJsonValue XmlJsonReader::typedValue(const QString& text, int storage)
{
    return typedValue(QStringRef(&text), storage);
}

// The type an attribute value of untyped reading looks like: a base-10
// integer, a finite double, exactly "true" or "false", else the text.
QJsonValue XmlJsonReader::guessedValue(const QStringRef& text)
{
    bool ok = false;
    const int integer = toInt(text, ok);
    if (ok)
        return integer;
    const double number = toFiniteDouble(text, ok);
    if (ok)
        return number;
    if (text == mqsXsdBooleanTrue)
        return true;
    if (text == mqsXsdBooleanFalse)
        return false;
    return text.toString();
}

QJsonValue XmlJsonReader::zeroValue(int storage)
{
    switch (storage) {
    case IDR_BOOL:
        return false;
    case IDR_INT:
        return 0;
    case IDR_DOUBLE:
        return 0.0;
    default:
        return QString();
    }
}

bool XmlJsonReader::hasStorage(const XValueDescriptor& descriptor)
{
    return descriptor.miStorage != IDR_NONE;
}
