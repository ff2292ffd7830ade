/*
 * Converts between the XML configuration files and the JSON trees the configuration works on.
 * retrieveXmlFile reads a file, screens its nesting depth lexically, parses it with QDomDocument
 * and turns each element into an object. Attributes become typed members, character data the
 * node-value member, and consecutive children of one name an array, or a single object when there
 * is only one. iterateSerialise writes the tree under a root name back as indented XML: scalar
 * members as attributes, the node value as text, and child objects and array elements as elements.
 * Names with the extension or context prefixes are not written as elements.
 */
#include "module_if/OvenConfiguration/SimpleXContext.h"

#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "SystemAccess/FSLib/PerformanceDumper.h"
#include "module_if/OvenConfiguration/SimpleXTags.h"

#include <QDomDocument>
#include <QJsonArray>
#include <QTextCodec>
#include <QtDebug>

#include <climits>
#include <cmath>
#include <ctime>

namespace {

// Members not written as attributes: extension-prefixed names, and context-prefixed names other
// than the node value.
bool isSkipped(const QString& name)
{
    return name.startsWith(SimpleXTags::mqsExtensionPrefix) ||
           (name.startsWith(SimpleXTags::mqsContextPrefix) && name != SimpleXTags::mqsContextNodeValue);
}

// Qt's DOM parser descends recursively, so a document nested deeper than
// this is refused before it reaches it.
constexpr int kMaxNesting = 256;

// Where the markup that starts at from with open ends (just after close);
// the end of the text when it does not.
int after(const QString& text, int from, const QString& open, const QString& close)
{
    // The search starts past open, so "<!-->" is not taken as its own end. For "<!-- x -->" from
    // 0, "-->" is found at 7 and 10 is returned.
    const int end = text.indexOf(close, from + open.size());
    return end < 0 ? text.size() : end + close.size();
}

// Just after the ">" that ends the tag or declaration starting at from;
// quoted values, and in a declaration (the document type) the internal
// subset with its comments and processing instructions, are passed over.
int afterTag(const QString& text, int from, bool declaration)
{
    QChar quote;
    bool subset = false;
    // Inside quotes only the matching quote counts, so a ">" in an attribute value does not end
    // the tag.
    for (int at = from + 1; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (subset && text.midRef(at, 4) == QLatin1String("<!--")) {
            at = after(text, at, QStringLiteral("<!--"), QStringLiteral("-->")) - 1;
        } else if (subset && text.midRef(at, 2) == QLatin1String("<?")) {
            at = after(text, at, QStringLiteral("<?"), QStringLiteral("?>")) - 1;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (declaration && (c == QLatin1Char('[') || c == QLatin1Char(']'))) {
            subset = c == QLatin1Char('[');
        } else if (c == QLatin1Char('>') && !subset) {
            return at + 1;
        }
    }
    return text.size();
}

// True when no element of the text lies deeper than the limit. A lexical
// walk without recursion: it accepts every name the DOM parser accepts,
// and leaves the well-formedness to it.
bool nestingAccepted(const QByteArray& bytes)
{
    // The text is decoded by its byte-order mark, with UTF-8 as the default, so offsets count
    // characters.
    const QString text = QTextCodec::codecForUtfText(bytes, QTextCodec::codecForName("UTF-8"))->toUnicode(bytes);
    int depth = 0;
    int at = text.indexOf(QLatin1Char('<'));
    while (at >= 0) {
        const QStringRef rest = text.midRef(at);
        // Comments, CDATA sections and processing instructions are passed over whole, so a "<"
        // inside them opens nothing.
        if (rest.startsWith(QLatin1String("<!--"))) {
            at = after(text, at, QStringLiteral("<!--"), QStringLiteral("-->"));
        } else if (rest.startsWith(QLatin1String("<![CDATA["))) {
            at = after(text, at, QStringLiteral("<![CDATA["), QStringLiteral("]]>"));
        } else if (rest.startsWith(QLatin1String("<?"))) {
            at = after(text, at, QStringLiteral("<?"), QStringLiteral("?>"));
        } else {
            const bool declaration = rest.startsWith(QLatin1String("<!"));
            const int end = afterTag(text, at, declaration);
            // A tag ending in "/>" is empty and adds no level.
            const bool empty = end - 2 > at && text.at(end - 2) == QLatin1Char('/');
            // End tags lower the depth but never below zero, so stray end tags cannot make room
            // for deeper nesting.
            if (rest.startsWith(QLatin1String("</")))
                depth = qMax(0, depth - 1);
            else if (!declaration && depth == kMaxNesting)
                return false;
            else if (!declaration && !empty)
                ++depth;
            at = end;
        }
        at = text.indexOf(QLatin1Char('<'), at);
    }
    return true;
}

// True when a name may start with this character: the characters that are
// allowed inside an XML name but not at its start are excluded.
bool startsAName(QChar c)
{
    const ushort code = c.unicode();
    // Digits, "-", ".", the middle dot and the combining ranges may follow a name's first
    // character but not start it, so in "ns:1x" the prefix is kept.
    return !(code >= '0' && code <= '9') && c != QLatin1Char('-') && c != QLatin1Char('.') && code != 0xB7 &&
           !(code >= 0x300 && code <= 0x36F) && !(code >= 0x203F && code <= 0x2040);
}

QString formatNumber(double number)
{
    // 3.0 gives "3" and 0.25 gives "0.250000".
    if (number == std::floor(number) && number >= INT_MIN && number <= INT_MAX)
        return QString::asprintf("%d", static_cast<int>(number));
    return QString::asprintf("%f", number);
}

} // namespace

// By default no timestamp comment and no hint line are written, and prefixes are stripped from
// element names on reading.
SimpleXContext::SimpleXContext()
    : mbWriteTimestamp(false)
    , mbWriteHint(false)
    , mbStripPrefix(true)
{}

bool SimpleXContext::iterateSerialise(QString& out, const QJsonObject& tree, const QString& rootName) const
{
    bool serialised = false;
    // A missing root name and a root that is not an object both end in this report and false; in
    // both cases out is left as it was.
    if (tree.contains(rootName)) {
        PerformanceDumper timer("@@@ iterateSerialise");
        serialised = serialiseDocument(out, tree.value(rootName), rootName);
    }
    if (!serialised)
        qDebug("SERIALISATION FAILED: '%s'", qUtf8Printable(rootName));
    return serialised;
}

bool SimpleXContext::serialiseDocument(QString& out, const QJsonValue& root, const QString& rootName) const
{
    if (!root.isObject())
        return false;
    // With a target namespace set, the root is written as namespace:name in both its start and end
    // tag.
    const QString qualifiedName = SimpleXTags::mqsContextArbitraryTargetNSpace.isEmpty()
                                      ? rootName
                                      : SimpleXTags::mqsContextArbitraryTargetNSpace + QLatin1Char(':') + rootName;
    out += SimpleXTags::mqsXmlBaseStandard;
    if (mbWriteHint)
        out += SimpleXTags::mqcXmlNewLine + SimpleXTags::mqsXmlYzHint;
    if (mbWriteTimestamp)
        appendTimestamp(out);
    serialiseOpenTag(out, QString(), qualifiedName);
    bool hasElements = false;
    // The root's end tag always goes on its own line, so whether the root had elements is not
    // needed.
    serialiseObject(out, root.toObject(), SimpleXTags::mqsContextXMLTabulator, hasElements);
    out += SimpleXTags::mqcXmlNewLine;
    out += SimpleXTags::mqcXmlOpenTag + SimpleXTags::mqsXmlTermination + qualifiedName + SimpleXTags::mqcXmlCloseTag;
    out += SimpleXTags::mqcXmlNewLine;
    return true;
}

void SimpleXContext::serialiseOpenTag(QString& out, const QString& indent, const QString& name)
{
    // out ends with the close-tag character here. The attribute and empty-element writers rely on
    // this and chop that character.
    out += SimpleXTags::mqcXmlNewLine + indent + SimpleXTags::mqcXmlOpenTag + name + SimpleXTags::mqcXmlCloseTag;
}

// The object's start tag ends out when this begins. Returns whether the
// object had a text.
bool SimpleXContext::serialiseObject(QString& out, const QJsonObject& object, const QString& indent, bool& hasElements)
{
    QJsonValue text(QJsonValue::Undefined);
    for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
        // The first pass writes scalars only: attributes in the object's key order, and the node
        // value as text after them.
        if (isSkipped(member.key()) || member.value().isNull() || member.value().isObject() || member.value().isArray())
            continue;
        if (member.key() == SimpleXTags::mqsContextNodeValue)
            text = member.value();
        else
            serialiseAttribute(out, member.key(), member.value());
    }
    if (!text.isUndefined())
        out += formatValue(text);

    // The second pass writes the children; here every context-prefixed name is skipped.
    for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
        if (member.key().startsWith(SimpleXTags::mqsExtensionPrefix) ||
            member.key().startsWith(SimpleXTags::mqsContextPrefix))
            continue;
        if (member.value().isObject()) {
            serialiseElement(out, member.key(), member.value().toObject(), indent);
            hasElements = true;
        } else if (member.value().isArray()) {
            const QJsonArray elements = member.value().toArray();
            // Each object element of an array becomes its own element with the array's name, which
            // retrieveXmlNodes reads back as one array.
            for (const QJsonValue& element : elements) {
                if (element.isObject())
                    serialiseElement(out, member.key(), element.toObject(), indent);
            }
            // An array counts as having elements even when none of its members was an object.
            hasElements = true;
        }
    }
    return !text.isUndefined();
}

void SimpleXContext::serialiseElement(QString& out, const QString& name, const QJsonObject& object,
                                      const QString& indent)
{
    serialiseOpenTag(out, indent, name);
    bool hasElements = false;
    const bool hasText = serialiseObject(out, object, indent + SimpleXTags::mqsContextXMLTabulator, hasElements);
    const QString endTag =
        SimpleXTags::mqcXmlOpenTag + SimpleXTags::mqsXmlTermination + name + SimpleXTags::mqcXmlCloseTag;
    // With neither text nor children, the start tag's last character is chopped and the tag is
    // closed in place, so no end tag is written.
    if (!hasText && !hasElements) {
        out.chop(1);
        out += SimpleXTags::mqsXmlTerminationSpace + SimpleXTags::mqsXmlTermination + SimpleXTags::mqcXmlCloseTag;
    } else if (!hasElements) {
        out += endTag;
    } else {
        out += SimpleXTags::mqcXmlNewLine + indent + endTag;
    }
}

void SimpleXContext::serialiseAttribute(QString& out, const QString& name, const QJsonValue& value)
{
    // Removes the start tag's closing character, adds the attribute and closes the tag again, so
    // attributes can follow one another: "<Pid>" becomes "<Pid P="3">".
    out.chop(1);
    out += QLatin1Char(' ') + name + QLatin1String("=\"") + formatValue(value) + QLatin1Char('"') +
           SimpleXTags::mqcXmlCloseTag;
}

QString SimpleXContext::formatValue(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool() ? SimpleXTags::mqsXsdBooleanTrue : SimpleXTags::mqsXsdBooleanFalse;
    if (value.isDouble())
        return formatNumber(value.toDouble());
    // toHtmlEscaped escapes <, >, & and the double quote, which would otherwise break an attribute
    // value or the text.
    return value.toString().toHtmlEscaped();
}

void SimpleXContext::appendTimestamp(QString& out)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // If the local time cannot be had, no comment is written and the rest of the document is
    // unchanged.
    if (!localtime_r(&now, &local))
        return;
    out += SimpleXTags::mqcXmlNewLine;
    out += QString::asprintf("<!-- %04u-%02u-%02u %02u:%02u:%02u -->", unsigned(local.tm_year + 1900),
                             unsigned(local.tm_mon + 1), unsigned(local.tm_mday), unsigned(local.tm_hour),
                             unsigned(local.tm_min), unsigned(local.tm_sec));
}

bool SimpleXContext::retrieveXmlFile(const QString& path, QJsonObject& target) const
{
    QByteArray text;
    // A nonzero result of the atomic read counts as failure, and target is not touched.
    if (RetrieveFileAtomicHelper(text, path, false) != 0)
        return false;
    QDomDocument document;
    // The nesting screen runs before QDomDocument sees the text. Namespace processing is off, so
    // tag names keep their prefixes until elementName.
    if (!nestingAccepted(text) || !document.setContent(text, false))
        return false;
    const QDomElement root = document.documentElement();
    if (root.isNull())
        return false;
    QJsonObject content;
    retrieveXmlNodes(content, root.firstChild());
    // The root's content is added under its name, replacing only a member of that name in target.
    target.insert(elementName(root), content);
    return true;
}

// A prefix whose removal would leave no valid name stays, so that the
// element is written back as it was read.
QString SimpleXContext::elementName(const QDomElement& element) const
{
    const QString name = element.tagName();
    const int colon = name.indexOf(QLatin1Char(':'));
    // "ns:Oven" reads as "Oven"; ":Oven" (colon at 0) and "ns:" (nothing after it) stay as they
    // are.
    const bool strip = mbStripPrefix && colon > 0 && colon + 1 < name.size() && startsAName(name.at(colon + 1));
    return strip ? name.mid(colon + 1) : name;
}

// Walks the node and its following siblings; consecutive elements of one
// name form a group that is stored when the name changes.
void SimpleXContext::retrieveXmlNodes(QJsonObject& object, QDomNode node) const
{
    QJsonArray group;
    QString previous;
    for (; !node.isNull(); node = node.nextSibling()) {
        if (node.isElement()) {
            const QDomElement element = node.toElement();
            const QString name = elementName(element);
            // A group is stored when the name changes: children A, A, B give A as an array of two
            // objects and B as one object.
            if (!group.isEmpty() && name != previous) {
                storeGroup(object, previous, group);
                group = QJsonArray();
            }
            QJsonObject child;
            retrieveXmlAttributes(child, element);
            retrieveXmlNodes(child, element.firstChild());
            // An element with no attributes, text or children adds nothing, but a differing name
            // still closes the group before it.
            if (!child.isEmpty())
                group.append(child);
            previous = name;
        } else if (node.isCharacterData() || node.isProcessingInstruction()) {
            // Text, CDATA and processing-instruction values go to the node-value member; a later
            // one replaces an earlier one.
            object.insert(SimpleXTags::mqsContextNodeValue, node.nodeValue());
        }
    }
    if (!group.isEmpty())
        storeGroup(object, previous, group);
}

void SimpleXContext::retrieveXmlAttributes(QJsonObject& object, const QDomElement& element)
{
    const QDomNamedNodeMap attributes = element.attributes();
    for (int index = attributes.count() - 1; index >= 0; --index) {
        const QDomAttr attribute = attributes.item(index).toAttr();
        const QString text = attribute.value();
        bool converted = false;
        // Types are tried in order: base-10 int, then double, then the boolean words of
        // SimpleXTags, else text. So "12" becomes 12 and "1.5" becomes 1.5.
        const int integer = text.toInt(&converted, 10);
        if (converted) {
            object.insert(attribute.name(), integer);
            continue;
        }
        const double number = text.toDouble(&converted);
        if (converted)
            object.insert(attribute.name(), number);
        else if (text == SimpleXTags::mqsXsdBooleanTrue || text == SimpleXTags::mqsXsdBooleanFalse)
            object.insert(attribute.name(), text == SimpleXTags::mqsXsdBooleanTrue);
        else
            object.insert(attribute.name(), text);
    }
}

void SimpleXContext::storeGroup(QJsonObject& object, const QString& name, const QJsonArray& group)
{
    // One element is stored as an object, not a one-element array; SimpleJSON's count reads a lone
    // object as one entry.
    object.insert(name, group.size() == 1 ? group.first() : QJsonValue(group));
}
