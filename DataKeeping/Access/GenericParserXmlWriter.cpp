#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/FormatFixed6.h"
#include "DataKeeping/Access/GenericParser.h"
#include "DataKeeping/Access/GenericValidator.h"
#include "DataKeeping/Access/ValidatorNode.h"
#include "SystemAccess/FSLib/PerformanceDumper.h"

#include <QJsonArray>
#include <QtDebug>

#include <climits>
#include <cmath>
#include <cstdio>

// The XML writer. Each element of a data document is one JSON object: its
// scalar members are the attributes, its member "@" the text, its object
// members the child elements and its array members repeated child elements.
// Members are visited in key order; keys that begin with '_' or '@' (other
// than "@" itself) are data-only and never written. The document is built
// by appending to one string; numbers go through one 32-byte buffer.

namespace {

const QString kSource = QStringLiteral("DataKeeping/Access/GenericParser");
const int kWriterCode = 1;
const QString kSeriouslyFailed = QStringLiteral("validation seriously failed");
const QString kLeftOut = QStringLiteral("characters not allowed in XML left out");

bool isDataOnlyKey(const QString& key)
{
    return key.startsWith(XParseWorkTags::mqsExtensionPrefix) || key.startsWith(XParseWorkTags::mqsContextPrefix);
}

bool isKnownStorage(int storage)
{
    return storage >= XParseWorkTags::IDR_STRING && storage <= XParseWorkTags::IDR_DOUBLE;
}

// The storage by which a value of an unresolved member is written: strings
// as strings, booleans as booleans, numbers as integers.
int storageOfJsonType(const QJsonValue& value)
{
    if (value.isString())
        return XParseWorkTags::IDR_STRING;
    if (value.isBool())
        return XParseWorkTags::IDR_BOOL;
    if (value.isDouble())
        return XParseWorkTags::IDR_INT;
    return XParseWorkTags::IDR_NONE;
}

// The hint of a value whose JSON type does not fit the storage; empty when
// it fits.
QString typeMismatchHint(const QJsonValue& value, int storage)
{
    switch (storage) {
    case XParseWorkTags::IDR_STRING:
        return value.isString() ? QString() : QStringLiteral("the value is not a string, the result may be wrong");
    case XParseWorkTags::IDR_BOOL:
        return value.isBool() ? QString() : QStringLiteral("the value is not a boolean, the result may be wrong");
    case XParseWorkTags::IDR_INT:
        return value.isDouble() ? QString()
                                : QStringLiteral("the value may not be an integer, the result may be wrong");
    default:
        return value.isDouble() ? QString() : QStringLiteral("the value is not a double, the result may be wrong");
    }
}

// A JSON number that is a whole number within 32 bits; 0 for any other value.
int wholeNumber(const QJsonValue& value)
{
    const double number = value.toDouble(0.0);
    if (!value.isDouble() || number != std::trunc(number) || number < INT_MIN || number > INT_MAX)
        return 0;
    return static_cast<int>(number);
}

// True for the characters of XML 1.0 below the supplementary planes; the
// surrogates are judged in pairs by the caller.
bool isXmlCharacter(ushort unit)
{
    return unit == 0x9 || unit == 0xA || unit == 0xD || (unit >= 0x20 && unit <= 0xD7FF) ||
           (unit >= 0xE000 && unit <= 0xFFFD);
}

// The character reference or entity of one character, or null when it is
// written as it stands. In attribute values line feeds, carriage returns and
// tabs are written as references, so that a reader's normalisation keeps
// them; in element text only carriage returns are, which a reader would
// otherwise turn into line feeds.
const char* escapeOf(QChar character, bool attribute)
{
    switch (character.unicode()) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\r':
        return "&#13;";
    case '\n':
        return attribute ? "&#10;" : nullptr;
    case '\t':
        return attribute ? "&#9;" : nullptr;
    default:
        return nullptr;
    }
}

// Appends text escaped; false when characters that XML does not allow were
// left out.
bool appendEscapedText(QString& out, const QString& text, bool attribute)
{
    bool complete = true;
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar character = text.at(i);
        if (character.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            out += character;
            out += text.at(++i);
        } else if (!isXmlCharacter(character.unicode())) {
            complete = false;
        } else if (const char* escape = escapeOf(character, attribute)) {
            out += QLatin1String(escape);
        } else {
            out += character;
        }
    }
    return complete;
}

void debugLine(const QString& text)
{
    qDebug("%s", text.toUtf8().constData());
}

} // namespace

bool GenericParser::iterateSerialise(QString& out, const QJsonObject& data, const QString& rootKey)
{
    PerformanceDumper timer("@@@ iterateSerialise");
    if (data.contains(rootKey) && serialiseDocument(out, data.value(rootKey), rootKey))
        return true;
    mpEventLog->addWarning(kWriterCode, kSource, __LINE__, rootKey, kSeriouslyFailed);
    return false;
}

bool GenericParser::iterateSerialiseEntry(QString& out, const QJsonObject& data, const QString& rootKey,
                                          const QString& collectionKey, int index)
{
    bool written = false;
    if (data.contains(rootKey)) {
        written = serialiseDocument(out, data.value(rootKey), rootKey);
    } else if (data.contains(collectionKey)) {
        const QJsonValue collection = data.value(collectionKey);
        if (collection.isArray()) {
            const QJsonArray entries = collection.toArray();
            if (index >= 0 && index < entries.size())
                written = serialiseDocument(out, entries.at(index), rootKey);
        } else if (collection.isObject()) {
            written = serialiseObjectDocument(out, collection.toObject(), rootKey);
        }
    }
    if (!written)
        mpEventLog->addWarning(kWriterCode, kSource, __LINE__, rootKey, kSeriouslyFailed);
    return written;
}

bool GenericParser::iterateSerialiseAsRootName(QString& out, const QJsonObject& object, const QString& rootName)
{
    PerformanceDumper timer("@@@ iterateSerialiseAsRootName");
    if (serialiseObjectDocument(out, object, rootName))
        return true;
    mpEventLog->addWarning(kWriterCode, kSource, __LINE__, rootName, kSeriouslyFailed);
    return false;
}

bool GenericParser::serialiseDocument(QString& out, const QJsonValue& root, const QString& rootName)
{
    if (!root.isObject())
        return false;
    return serialiseObjectDocument(out, root.toObject(), rootName);
}

bool GenericParser::serialiseObjectDocument(QString& out, const QJsonObject& object, const QString& rootName)
{
    out += mqsXmlBaseStandard;
    out += mqcXmlNewLine;
    out += mqsXmlYzHint;
    QString indent;
    openRootElement(out, rootName, indent);
    const auto root = mpValidator->root().mqhashChildren.constFind(rootName);
    if (root == mpValidator->root().mqhashChildren.constEnd())
        return false;
    indent = mqsContextXMLTabulator;
    bool wroteChildElements = false;
    serialiseElement(out, object, indent, wroteChildElements, root.value());
    out += mqcXmlNewLine;
    out += mqcXmlOpenTag + mqsXmlTermination + mqsContextArbitraryTargetNSpace + mqsXsdXmlnsDelimiterTag + rootName +
           mqcXmlCloseTag;
    return true;
}

void GenericParser::openRootElement(QString& out, const QString& rootName, const QString& indent)
{
    out +=
        mqcXmlNewLine + indent + mqcXmlOpenTag + mqsContextArbitraryTargetNSpace + mqsXsdXmlnsDelimiterTag + rootName;
    const auto attributes = mpValidator->rootAttributes().constFind(rootName);
    if (attributes == mpValidator->rootAttributes().constEnd()) {
        mpEventLog->addWarning(kWriterCode, kSource, __LINE__, rootName, QStringLiteral("schema reference missed"));
        debugLine(QStringLiteral("MISSED SCHEMA REFERENCE: '%1'").arg(rootName));
    } else {
        for (const QString& attribute : attributes.value())
            out += mqcXmlNewLine + indent + mqsContextXMLTabulator + attribute;
    }
    out += mqcXmlCloseTag;
}

// Two passes in key order: scalar members become attributes of the start
// tag, which ends out, followed by the text "@"; then object and array
// members become child elements.
bool GenericParser::serialiseElement(QString& out, const QJsonObject& object, QString& indent, bool& wroteChildElements,
                                     const ValidatorNode& node)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QJsonValue value = it.value();
        if (isDataOnlyKey(it.key()) || value.isNull() || value.isObject() || value.isArray())
            continue;
        serialiseAttribute(out, it.key(), value, node);
    }
    const auto text = object.constFind(mqsContextNodeValue);
    const bool wroteText = text != object.constEnd() && serialiseText(out, text.value(), node);
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (isDataOnlyKey(it.key()))
            continue;
        if (it.value().isObject()) {
            serialiseChild(out, it.key(), it.value().toObject(), indent, wroteChildElements, node, true);
        } else if (it.value().isArray()) {
            for (const QJsonValue& element : it.value().toArray()) {
                if (element.isObject())
                    serialiseChild(out, it.key(), element.toObject(), indent, wroteChildElements, node, false);
            }
            wroteChildElements = true;
        }
    }
    return wroteText;
}

void GenericParser::serialiseAttribute(QString& out, const QString& key, const QJsonValue& value,
                                       const ValidatorNode& node)
{
    const auto child = node.mqhashChildren.constFind(key);
    if (child == node.mqhashChildren.constEnd()) {
        mpEventLog->addWarning(kWriterCode, kSource, __LINE__, key, kSeriouslyFailed);
        serialiseUnresolved(out, key, value, node);
        return;
    }
    const XValueDescriptor& descriptor = child.value().mDescriptor;
    if (mpValidator->isInternal(descriptor))
        return;
    if (!isKnownStorage(descriptor.miStorage)) {
        serialiseUnresolved(out, key, value, node);
        return;
    }
    out.chop(1);
    out += mqsXmlTerminationSpace;
    out += key;
    out += QLatin1String("=\"");
    appendTypedValue(out, key, value, descriptor.miStorage, true);
    out += QLatin1Char('"');
    out += mqcXmlCloseTag;
}

// A scalar member without a usable node is written by its JSON type.
void GenericParser::serialiseUnresolved(QString& out, const QString& key, const QJsonValue& value,
                                        const ValidatorNode& node)
{
    const int line = __LINE__;
    debugLine(QStringLiteral("VALIDATOR#unresolved: '%1' @ %2\n\t'%3' vs. '%4'")
                  .arg(kSource)
                  .arg(line)
                  .arg(key, node.mqsPath));
    mpEventLog->addWarning(kWriterCode, kSource, line, node.mqsPath, QStringLiteral("VALIDATOR: unresolved ") + key);
    out.chop(1);
    out += mqsXmlTerminationSpace;
    out += key;
    out += QLatin1String("=\"");
    appendValue(out, key, value, storageOfJsonType(value), true);
    out += QLatin1Char('"');
    out += mqcXmlCloseTag;
}

// The text "@" behind the start tag, by the storage of the element's node;
// true when it was written.
bool GenericParser::serialiseText(QString& out, const QJsonValue& value, const ValidatorNode& node)
{
    const int storage = node.mDescriptor.miStorage;
    if (isKnownStorage(storage)) {
        appendTypedValue(out, mqsContextNodeValue, value, storage, false);
        return true;
    }
    const int jsonStorage = storageOfJsonType(value);
    if (!isKnownStorage(jsonStorage))
        return false;
    appendValue(out, mqsContextNodeValue, value, jsonStorage, false);
    return true;
}

// One child element, or the items of a simple list when asList allows it.
void GenericParser::serialiseChild(QString& out, const QString& key, const QJsonObject& child, QString& indent,
                                   bool& wroteChildElements, const ValidatorNode& node, bool asList)
{
    const auto found = node.mqhashChildren.constFind(key);
    if (found == node.mqhashChildren.constEnd()) {
        mpEventLog->addWarning(kWriterCode, kSource, __LINE__, key, kSeriouslyFailed);
        return;
    }
    const ValidatorNode& childNode = found.value();
    if (mpValidator->skipNode(child, childNode, key)) {
        debugLine(QStringLiteral("XML EXCLUDED: NODE '%1'\t'%2'").arg(key, childNode.mqsPath));
        return;
    }
    const XValueDescriptor& descriptor = childNode.mDescriptor;
    const QJsonValue items = child.value(mqsContextNodeValue);
    if (asList && descriptor.mbSimpleArray && descriptor.mbArray && descriptor.miArrayCapacity > 1 &&
        descriptor.miDataType != DT_NONE && isKnownStorage(descriptor.miStorage) && items.isArray()) {
        serialiseList(out, key, items.toArray(), indent, wroteChildElements, descriptor.miStorage);
        return;
    }
    out += mqcXmlNewLine;
    out += indent;
    out += mqcXmlOpenTag;
    out += key;
    out += mqcXmlCloseTag;
    indent += mqsContextXMLTabulator;
    bool wroteGrandChildren = false;
    const bool wroteText = serialiseElement(out, child, indent, wroteGrandChildren, childNode);
    indent.chop(1);
    if (wroteGrandChildren || wroteText) {
        if (wroteGrandChildren) {
            out += mqcXmlNewLine;
            out += indent;
        }
        out += mqcXmlOpenTag;
        out += mqsXmlTermination;
        out += key;
        out += mqcXmlCloseTag;
    } else {
        out.chop(1);
        out += mqsXmlTerminationSpace;
        out += mqsXmlTermination;
        out += mqcXmlCloseTag;
    }
    wroteChildElements = true;
}

// Each item of a simple list as an element of its own: strings as they
// are, numbers and booleans by the list's storage; empty texts and items of
// other kinds are left out.
void GenericParser::serialiseList(QString& out, const QString& key, const QJsonArray& items, const QString& indent,
                                  bool& wroteChildElements, int storage)
{
    for (const QJsonValue& item : items) {
        QString text;
        if (item.isString())
            appendValue(text, key, item, IDR_STRING, false);
        else if (item.isDouble() || item.isBool())
            appendValue(text, key, item, storage, false);
        if (text.isEmpty())
            continue;
        out += mqcXmlNewLine + indent + mqcXmlOpenTag + key + mqcXmlCloseTag + text;
        out += mqcXmlOpenTag + mqsXmlTermination + key + mqcXmlCloseTag;
        wroteChildElements = true;
    }
}

// The value as the storage writes it, with a warning when its JSON type
// does not fit the storage.
void GenericParser::appendTypedValue(QString& out, const QString& key, const QJsonValue& value, int storage,
                                     bool attribute)
{
    const QString hint = typeMismatchHint(value, storage);
    if (!hint.isEmpty())
        mpEventLog->addWarning(kWriterCode, kSource, __LINE__, key, hint);
    appendValue(out, key, value, storage, attribute);
}

// The value as the storage writes it: a string escaped ("" for another
// type), a boolean as "true" or "false", an integer as "%d" (0 for a
// fraction or another type), a double in the six-decimal form.
void GenericParser::appendValue(QString& out, const QString& key, const QJsonValue& value, int storage, bool attribute)
{
    switch (storage) {
    case IDR_STRING:
        appendEscaped(out, key, value.toString(), attribute);
        break;
    case IDR_BOOL:
        out += value.toBool(false) ? mqsXsdBooleanTrue : mqsXsdBooleanFalse;
        break;
    case IDR_INT:
        std::snprintf(mczNumberBuffer, sizeof mczNumberBuffer, "%d", wholeNumber(value));
        out += QLatin1String(mczNumberBuffer);
        break;
    default:
        out += QLatin1String(formatFixed6(mczNumberBuffer, sizeof mczNumberBuffer, value.toDouble(0.0)));
        break;
    }
}

void GenericParser::appendEscaped(QString& out, const QString& key, const QString& text, bool attribute)
{
    if (!appendEscapedText(out, text, attribute))
        mpEventLog->addWarning(kWriterCode, kSource, __LINE__, key, kLeftOut);
}
