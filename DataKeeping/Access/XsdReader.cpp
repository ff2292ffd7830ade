/*
 * Builds the schema tree of one XML Schema file from its DOM. read() wraps readFile() so that any
 * exception becomes one error report. readFile() gets the document, checks the schema root and
 * takes the namespace declarations, whose schema prefix selects the tag expressions; then
 * walkChildren() and walkElement() recurse through the content. Both pass one text buffer down
 * through every level, so documentation text reaches the node that encloses it, while each level
 * collects its own enumeration values. A dependency scan keeps only top-level imports; a full read
 * then resolves open references and collects the array paths.
 */
#include "DataKeeping/Access/XsdReader.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/XmlDocumentLoader.h"
#include "DataKeeping/Access/XsdTagExpressions.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNamedNodeMap>

namespace {

const QString kSource = QStringLiteral("DataKeeping/Access/XsdReader");
const int kReportCode = 3;

} // namespace

XsdReader::XsdReader(QHash<QString, QJsonObject>* typeTable, QHash<QString, QString>* namespaceTable,
                     QHash<QString, QString>* arrayPathTable, const QString* schemaKey, bool recordImports,
                     bool schemaAttributes, EventLog* log, bool stripPrefix)
    : QObject(nullptr)
    , XParseWorkTags()
    , mpTypeTable(typeTable)
    , mpNamespaceTable(namespaceTable)
    , mpArrayPathTable(arrayPathTable)
    , mpSchemaKey(schemaKey)
    , mpEventLog(log)
    , mbStripPrefix(stripPrefix)
    , mbRecordImports(recordImports)
    , mbSchemaAttributes(schemaAttributes)
    , mqsCurrentFile(QStringLiteral("-"))
    , miDepth(0)
    , miOpenReferences(0)
    , mbDependencyScan(false)
    , mpTags(XsdTagExpressions::unbuilt())
{}

bool XsdReader::read(QJsonObject& tree, QString& rootName, const QString& path, int dependencyScan)
{
    mbDependencyScan = dependencyScan != 0;
    mqsCurrentFile = path;
    bool result = false;
    // Whatever throws during the load or the walk, the result is false, and the current file name
    // is still reset below.
    try {
        result = readFile(tree, rootName, path);
    } catch (...) {
        error(mqsCurrentFile, QStringLiteral("Exception catched!"), __LINE__);
        result = false;
    }
    // warnAt() keys its reports by this name, so reports made outside a read do not name this
    // file.
    mqsCurrentFile = QStringLiteral("-");
    return result;
}

bool XsdReader::readFile(QJsonObject& tree, QString& rootName, const QString& path)
{
    QDomDocument document;
    if (!loadDocument(document, path))
        return false;

    const QDomElement root = document.documentElement();
    // The root name is set before the schema check, so the caller gets it even when false is
    // returned.
    rootName = withoutPrefix(root.tagName());
    QJsonObject schemaAttributes;
    // The root's attributes are read even when they are not stored, because readNamespaces() needs
    // them.
    readAttributes(schemaAttributes, root);
    if (mbSchemaAttributes)
        tree[mqsContextSchemaTag] = schemaAttributes;
    if (!mqregpXsdOpenSchemaTag.exactMatch(rootName)) {
        error(mqsCurrentFile, QStringLiteral("the file is not a valid XSD"), __LINE__);
        return false;
    }
    readNamespaces(schemaAttributes);
    // The expressions depend on the prefix that readNamespaces() finds, so they are built only
    // after it; until then mpTags holds the unbuilt set from the constructor.
    buildTagExpressions();

    QString text;
    // Text met at the schema level is left in this local buffer and discarded.
    walkChildren(tree, text, root.firstChild());
    if (!mbDependencyScan) {
        if (miOpenReferences > 0)
            resolutionPass(tree);
        // Every file's repeated nodes are registered, whether or not it had
        // open references: the validator expects a path for each of them.
        QStringList arrayPath;
        collectArrayPaths(tree, arrayPath);
    }
    if (mbRecordImports && !mqjaImports.isEmpty())
        tree[mqsContextImportTag] = mqjaImports;
    return true;
}

// False when the file cannot be opened (no report) or is refused or not
// well-formed (reported).
bool XsdReader::loadDocument(QDomDocument& document, const QString& path)
{
    if (mpDocuments && mpDocuments->contains(path)) {
        // A scan copies a kept document and leaves it in place; the full read takes it out, so the
        // table no longer holds it.
        document = mbDependencyScan ? mpDocuments->value(path) : mpDocuments->take(path);
        return true;
    }
    XmlLoadFault fault;
    switch (XmlDocumentLoader::load(path, document, fault)) {
    case XmlDocumentLoader::NotOpenable:
        return false;
    case XmlDocumentLoader::Faulted: {
        QString hint;
        EventLog::formatPosition(hint, QStringLiteral("Fault while reading"), fault.line, fault.column, fault.message);
        error(mqsCurrentFile, hint, __LINE__);
        return false;
    }
    case XmlDocumentLoader::Loaded:
        break;
    }
    // Only a scan adds to the shared table; a full read that had to load the file does not keep
    // the document.
    if (mpDocuments && mbDependencyScan)
        mpDocuments->insert(path, document);
    return true;
}

// Takes the namespace declarations and the target namespace from the
// schema element's attributes; the declaration of the XML Schema namespace
// gives the prefix of the schema's own tags (a later one wins).
void XsdReader::readNamespaces(const QJsonObject& schemaAttributes)
{
    for (auto it = schemaAttributes.constBegin(); it != schemaAttributes.constEnd(); ++it) {
        const QString value = it.value().toString();
        // A new copy per attribute, because exactMatch() stores its captures in the QRegExp that
        // cap() reads.
        QRegExp declaration(mqregpXsdXmlnsPrefixTag);
        if (declaration.exactMatch(it.key())) {
            mqmapNamespaceDeclarations.insert(it.key(), value);
            if (value == mqsXsdBaseSupportURI) {
                mqsXsdPrefix = declaration.cap(1);
                // The captured prefix may start with the delimiter, which is dropped so that the
                // bare prefix remains.
                if (mqsXsdPrefix.startsWith(mqsXsdXmlnsDelimiterTag))
                    mqsXsdPrefix.remove(0, 1);
            }
        }
        if (it.key() == mqsXsdTargetNamespaceTag)
            mqsTargetNamespace = value;
    }
}

void XsdReader::walkChildren(QJsonObject& target, QString& text, const QDomNode& firstChild)
{
    // miDepth is 1 while the schema element's children are walked, which is how top-level imports
    // are told apart.
    ++miDepth;
    bool elementSeen = false;
    QJsonArray enumeration;
    for (QDomNode child = firstChild; !child.isNull(); child = child.nextSibling()) {
        if (!child.isElement()) {
            // Text before the level's first element is the text of the
            // level; comments and processing instructions carry none.
            const bool textual = child.isText() || child.isCDATASection();
            // Several text nodes before the first element: the last non-empty one wins. The buffer
            // is shared, so this text is seen by the caller's level.
            if (textual && !elementSeen && !child.nodeValue().isEmpty())
                text = child.nodeValue();
            continue;
        }
        elementSeen = true;
        const QDomElement element = child.toElement();
        const QString tag = withoutPrefix(element.tagName());
        // A scan never walks into an element, so it only meets the schema element's children, and
        // of those it keeps only imports.
        if (mbDependencyScan) {
            if (miDepth == 1 && mpTags->mqregpImportTag.exactMatch(tag))
                scanImport(element, tag);
            continue;
        }
        walkElement(target, text, enumeration, element, tag);
    }
    // The enumeration values of a level are stored together, whichever
    // facet element comes last.
    if (!enumeration.isEmpty())
        target[mqsContextEnumerationTag] = enumeration;
    --miDepth;
}

void XsdReader::scanImport(const QDomElement& element, const QString& tag)
{
    QJsonObject node;
    readAttributes(node, element);
    // An import lacking namespace or schemaLocation is reported and not recorded; a second import
    // of the same namespace replaces the first location.
    if (node.contains(mqsXsdSchemaLocationTag) && node.contains(mqsXsdNamespaceTag))
        mqmapImportLocations.insert(node.value(mqsXsdNamespaceTag).toString(),
                                    node.value(mqsXsdSchemaLocationTag).toString());
    else
        warnAt(QStringLiteral("unexpected"), tag, element, __LINE__);
}

void XsdReader::walkElement(QJsonObject& target, QString& text, QJsonArray& enumeration, const QDomElement& element,
                            const QString& tag)
{
    QJsonObject node;
    readAttributes(node, element);
    // The children are walked first, so the node is complete, facets and nested declarations
    // included, before it is filed by its tag.
    if (element.hasChildNodes())
        walkChildren(node, text, element.firstChild());

    if (miDepth == 1 && mpTags->mqregpImportTag.exactMatch(tag)) {
        mqjaImports.append(node);
    } else if (mpTags->mqregpElementTag.exactMatch(tag)) {
        addDeclaration(target, tag, node, false, element);
    } else if (mpTags->mqregpAttributeTag.exactMatch(tag)) {
        addDeclaration(target, tag, node, true, element);
    } else if (mpTags->mqregpComplexTypeTag.exactMatch(tag) || mpTags->mqregpSimpleTypeTag.exactMatch(tag)) {
        addType(target, tag, node, element);
    } else if (mpTags->mqregpEnumerationTag.exactMatch(tag)) {
        // An enumeration without a value attribute is reported and kept whole in the list.
        if (node.contains(mqsXsdValueTag)) {
            enumeration.append(node.value(mqsXsdValueTag));
        } else {
            warnAt(QStringLiteral("unexpected"), tag, element, __LINE__);
            enumeration.append(node);
        }
    } else if (mpTags->mqregpRestrictionTag.exactMatch(tag)) {
        addRestriction(target, tag, node, element);
    } else if (mpTags->mqregpAllTag.exactMatch(tag)) {
        // An all group is merged into the level itself, while a choice or sequence goes under its
        // context key, where a second one at the same level replaces the first.
        mergeInto(target, node);
    } else if (mpTags->mqregpChoiceTag.exactMatch(tag)) {
        target[mqsContextSingle] = node;
    } else if (mpTags->mqregpSequenceTag.exactMatch(tag)) {
        target[mqsContextOrdered] = node;
    } else if (mpTags->mqregpAnnotationTag.exactMatch(tag)) {
        addAnnotation(target, text, node);
    } else if (mpTags->mqregpDocumentationTag.exactMatch(tag)) {
        // Example: for <annotation><documentation>Hi</documentation></annotation>, the walk of
        // documentation's children puts "Hi" into the buffer; this branch files it on the
        // annotation node and clears it; addAnnotation() then copies that note to the enclosing
        // declaration.
        if (!text.isEmpty()) {
            target[mqsContextDocNote] = text;
            text.clear();
        }
    } else {
        // Facets reach their restriction this way; unsupported constructs
        // stay raw under their tag name.
        target[tag] = node;
    }
}

void XsdReader::addDeclaration(QJsonObject& target, const QString& tag, QJsonObject& node, bool attribute,
                               const QDomElement& element)
{
    // Elements and attributes are both filed by name in the same object; this key tells them
    // apart.
    node[attribute ? mqsContextAttributes : mqsContextNode] = true;
    if (node.contains(mqsXsdNameTag)) {
        const QString name = node.take(mqsXsdNameTag).toString();
        // A later declaration with the same name replaces the earlier one at this level.
        target[name] = node;
        return;
    }
    warnAt(attribute ? QStringLiteral("unexpected unnamed attribute") : QStringLiteral("unexpected unnamed element"),
           tag, element, __LINE__);
    // Unnamed declarations are kept under their tag, so a second one at the same level replaces
    // the first.
    target[tag] = node;
}

void XsdReader::addAnnotation(QJsonObject& target, QString& text, const QJsonObject& node)
{
    if (node.contains(mqsAnnotationId))
        target[mqsContextDocTrunk] = node.value(mqsAnnotationId);
    // Text still in the shared buffer wins over a note that a documentation child already left on
    // the annotation node.
    if (!text.isEmpty()) {
        target[mqsContextDocNote] = text;
        text.clear();
    } else if (node.contains(mqsContextDocNote)) {
        target[mqsContextDocNote] = node.value(mqsContextDocNote);
    }
}

// The attributes are taken from the last to the first; the "type"
// attribute is classified first, as "default" and "fixed" convert by it.
void XsdReader::readAttributes(QJsonObject& node, const QDomElement& element)
{
    const QDomNamedNodeMap attributes = element.attributes();
    AttributeType type;
    for (int i = attributes.count() - 1; i >= 0; --i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        if (attribute.name() == mqsXsdTypeTag) {
            // The type counts as named when classifyType() returns false; readAttribute() then
            // passes it to referenceType().
            type.named = !classifyType(attribute.value(), type.dataType, type.storage, element);
            break;
        }
    }
    // Because the type is found first, default and fixed values convert by it even when they come
    // before "type" in the element.
    for (int i = attributes.count() - 1; i >= 0; --i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        readAttribute(node, attribute.name(), attribute.value(), type, element);
    }
}

void XsdReader::readAttribute(QJsonObject& node, const QString& name, const QString& value, const AttributeType& type,
                              const QDomElement& element)
{
    if (name == mqsXsdMinOccursTag) {
        bool ok = false;
        // Example: "2" is stored as 2; "x" is reported and stored as the text "x".
        const int count = value.toInt(&ok, 10);
        if (!ok)
            warnAt(QStringLiteral("unexpected"), name, element, __LINE__);
        node[mqsContextMinOccurs] = ok ? QJsonValue(count) : QJsonValue(value);
    } else if (name == mqsXsdMaxOccursTag) {
        readMaxOccurs(node, value, element);
    } else if (name == mqsXsdTypeTag) {
        // Whether or not the type is named, its original name, storage and data type are stored on
        // the node.
        if (type.named)
            referenceType(node, value, element);
        node[mqsContextOrigType] = value;
        node[mqsContextStorage] = type.storage;
        node[mqsContextDataType] = type.dataType;
    } else if (name == mqsXsdUseTag) {
        if (value == mqsXsdRequiredValue) {
            node[mqsContextOptional] = false;
        } else if (value == mqsXsdOptionalValue) {
            node[mqsContextOptional] = true;
        } else {
            // Any use other than required or optional is reported and kept as text instead of a
            // boolean.
            warnAt(QStringLiteral("unexpected"), value, element, __LINE__);
            node[mqsContextOptional] = value;
        }
    } else if (name == mqsXsdDefaultTag) {
        node[mqsContextPreset] = convertValue(name, value, type.storage, element);
    } else if (name == mqsXsdFixedTag) {
        node[mqsContextFixed] = convertValue(name, value, type.storage, element);
    } else {
        // Unknown attributes are reported but still kept as text under their own name.
        if (!isKeptAttribute(name))
            warnAt(QStringLiteral("unexpected"), name, element, __LINE__);
        node[name] = value;
    }
}

// "unbounded" or a count other than 0 and 1 makes the element repeat.
void XsdReader::readMaxOccurs(QJsonObject& node, const QString& value, const QDomElement& element)
{
    // Examples: "unbounded" gives -1 and an array; "5" gives 5 and an array; "0" and "1" give no
    // array; "many" is reported and kept as text.
    if (value == mqsXsdUnbounded) {
        node[mqsContextMaxOccurs] = -1;
        node[mqsContextArray] = true;
        return;
    }
    bool ok = false;
    const int count = value.toInt(&ok, 10);
    if (!ok) {
        warnAt(QStringLiteral("unexpected"), mqsXsdMaxOccursTag, element, __LINE__);
        node[mqsContextMaxOccurs] = value;
        return;
    }
    node[mqsContextMaxOccurs] = count;
    if (count != 0 && count != 1)
        node[mqsContextArray] = true;
}

// A default or fixed value in the storage class of the element's type;
// a text that does not convert is reported and kept as text.
QJsonValue XsdReader::convertValue(const QString& name, const QString& value, int storage, const QDomElement& element)
{
    bool ok = true;
    QJsonValue converted(value);
    // Examples: with IDR_INT, "12" becomes 12, while "1.5" is reported and kept as text; any
    // storage other than the three listed keeps the text without a report.
    if (storage == IDR_BOOL) {
        ok = mqregpXsdBooleanTrue.exactMatch(value) || mqregpXsdBooleanFalse.exactMatch(value);
        if (ok)
            converted = mqregpXsdBooleanTrue.exactMatch(value);
    } else if (storage == IDR_INT) {
        const int number = value.toInt(&ok, 10);
        if (ok)
            converted = number;
    } else if (storage == IDR_DOUBLE) {
        const double number = value.toDouble(&ok);
        if (ok)
            converted = number;
    }
    if (!ok) {
        warnAt(QStringLiteral("unexpected"), name, element, __LINE__);
        return QJsonValue(value);
    }
    return converted;
}

bool XsdReader::isKeptAttribute(const QString& name) const
{
    // These attributes are stored without a warning; the namespace declarations are recognised by
    // the xmlns pattern.
    return name == mqsXsdNameTag || name == mqsXsdValueTag || name == mqsXsdBaseTag ||
           name == mqsXsdSchemaLocationTag || name == mqsXsdNamespaceTag || name == mqsXsdTargetNamespaceTag ||
           name == mqsXsdElementFormTag || name == mqsAnnotationId || mqregpXsdXmlnsPrefixTag.exactMatch(name);
}

void XsdReader::buildTagExpressions()
{
    // The expressions for a prefix and stripping mode are shared, so a reader only fetches them.
    mpTags = XsdTagExpressions::forPrefix(mqsXsdPrefix, mbStripPrefix);
}

// With prefix stripping, everything up to and including the first ':'
// that follows at least one other character is removed.
QString XsdReader::withoutPrefix(const QString& name) const
{
    const int colon = name.indexOf(mqsXsdXmlnsDelimiterTag);
    // Example: "xs:element" gives "element"; ":a" has its colon at index 0 and stays unchanged, as
    // does any name when stripping is off.
    return mbStripPrefix && colon > 0 ? name.mid(colon + 1) : name;
}

void XsdReader::warnAt(const QString& message, const QString& where, const QDomNode& node, int line)
{
    QString hint;
    // The position comes from the DOM node, so a warning points at the element in the file being
    // read.
    EventLog::formatPosition(hint, where, node.lineNumber(), node.columnNumber(), message);
    mpEventLog->addWarning(kReportCode, kSource, line, mqsCurrentFile, hint);
}

void XsdReader::warn(const QString& key, const QString& hint, int line)
{
    mpEventLog->addWarning(kReportCode, kSource, line, key, hint);
}

void XsdReader::error(const QString& key, const QString& hint, int line)
{
    mpEventLog->addError(kReportCode, kSource, line, key, hint);
}
