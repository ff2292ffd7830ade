#pragma once

#include "DataKeeping/Access/XParseWorkTags.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QRegExp>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class EventLog;
class XsdTagExpressions;
class QDomDocument;
class QDomElement;
class QDomNode;

// Turns one XML Schema file into its schema tree: every declared element
// and attribute becomes an entry under its name, annotated with the "@"
// context keys (occurrence, type, storage class, facets, documentation).
// Named types go to the loading's named-type table and are copied into the
// nodes that name them; names not known yet stay open references until the
// resolution pass after the walk. The paths of repeated nodes are collected
// into the loading's array-path table.
//
// A reader serves one read: the loading creates it with its tables, reads
// one file (a dependency scan or a full read), inspects the results and
// destroys it. Every report goes to the event log with code 3. GUI thread
// only.
class XsdReader : public QObject, private XParseWorkTags
{
    Q_OBJECT

public:
    XsdReader(QHash<QString, QJsonObject>* typeTable, QHash<QString, QString>* namespaceTable,
              QHash<QString, QString>* arrayPathTable, const QString* schemaKey, bool recordImports,
              bool schemaAttributes, EventLog* log, bool stripPrefix);

    // Reads the file at path into tree (passed empty) and sets rootName to
    // the root element's name without prefix. A non-zero dependencyScan only
    // collects the imports and the target namespace. False when the file
    // cannot be opened (no report), is refused or not well-formed, has no
    // schema root or throws; true otherwise, also after reports.
    bool read(QJsonObject& tree, QString& rootName, const QString& path, int dependencyScan);

    // Documents that the reads of one loading share, by path: a dependency
    // scan keeps the document it loaded there (or uses the one kept), and
    // the full read of the file takes it instead of loading the file again.
    void shareDocuments(QHash<QString, QDomDocument>* documents) { mpDocuments = documents; }

private:
    // The type named by a "type" attribute, as the other attributes of the
    // same element use it.
    struct AttributeType
    {
        int dataType = DT_NONE;
        int storage = IDR_NONE;
        bool named = false;
    };

    // The read and the walk of the schema element's content (XsdReader.cpp).
    bool readFile(QJsonObject& tree, QString& rootName, const QString& path);
    bool loadDocument(QDomDocument& document, const QString& path);
    void readNamespaces(const QJsonObject& schemaAttributes);
    void walkChildren(QJsonObject& target, QString& text, const QDomNode& firstChild);
    void walkElement(QJsonObject& target, QString& text, QJsonArray& enumeration, const QDomElement& element,
                     const QString& tag);
    void scanImport(const QDomElement& element, const QString& tag);
    void addDeclaration(QJsonObject& target, const QString& tag, QJsonObject& node, bool attribute,
                        const QDomElement& element);
    void addAnnotation(QJsonObject& target, QString& text, const QJsonObject& node);
    void readAttributes(QJsonObject& node, const QDomElement& element);
    void readAttribute(QJsonObject& node, const QString& name, const QString& value, const AttributeType& type,
                       const QDomElement& element);
    void readMaxOccurs(QJsonObject& node, const QString& value, const QDomElement& element);
    QJsonValue convertValue(const QString& name, const QString& value, int storage, const QDomElement& element);
    bool isKeptAttribute(const QString& name) const;

    // Types, restrictions and facets (XsdReaderTypes.cpp).
    bool classifyType(const QString& typeName, int& dataType, int& storage, const QDomNode& where);
    int storageOf(const QString& typeName, bool quiet, const QDomNode& where);
    void addType(QJsonObject& target, const QString& tag, QJsonObject& node, const QDomNode& where);
    void addRestriction(QJsonObject& target, const QString& tag, QJsonObject& node, const QDomNode& where);
    void restrictNamedBase(QJsonObject& target, const QString& base, QJsonObject& node, const QDomNode& where);
    void convertFacets(QJsonObject& target, const QString& base, int dataType, QJsonObject& node, bool quiet,
                       const QDomNode& where);
    bool convertFacet(QJsonObject& facets, const QString& key, const QString& value, const QDomNode& where);

    // Named types and references (XsdReaderTypes.cpp).
    void typeKey(QString& key, const QString& typeName, const QDomNode& where);
    void registerType(QJsonObject& target, QJsonObject& content, const QDomNode& where);
    void referenceType(QJsonObject& node, const QString& typeName, const QDomNode& where);
    void openReference(QJsonObject& node, const QString& key);
    bool withinExpansionLimit(const QJsonObject& content);
    static int countValues(const QJsonObject& node, int limit);
    void mergeInto(QJsonObject& target, const QJsonObject& source);

    // Resolution and array paths (XsdReaderResolution.cpp).
    void resolutionPass(QJsonObject& tree);
    bool resolveReferences(QJsonObject& node);
    bool closeReference(QJsonObject& node);
    bool canResolve(const QString& key);
    void resolveTypeEntry(const QString& key);
    void collectArrayPaths(const QJsonObject& node, QStringList& path);

    // Reports with code 3 and the reader's source; the key is the file
    // unless given.
    void warnAt(const QString& message, const QString& where, const QDomNode& node, int line);
    void warn(const QString& key, const QString& hint, int line);
    void error(const QString& key, const QString& hint, int line);

    void buildTagExpressions();
    QString withoutPrefix(const QString& name) const;

    QHash<QString, QJsonObject>* mpTypeTable;
    QHash<QString, QString>* mpNamespaceTable;
    QHash<QString, QString>* mpArrayPathTable;
    const QString* mpSchemaKey;
    EventLog* mpEventLog;
    bool mbStripPrefix;
    bool mbRecordImports;
    bool mbSchemaAttributes;
    QString mqsCurrentFile;
    QString mqsXsdPrefix;
    int miDepth;
    int miOpenReferences;
    bool mbDependencyScan;
    QJsonArray mqjaImports;

public:
    // Namespace to schemaLocation of the top-level imports, filled by a
    // dependency scan; read by the loading after read.
    QMap<QString, QString> mqmapImportLocations;

private:
    QMap<QString, QString> mqmapNamespaceDeclarations;

public:
    // The schema element's targetNamespace; read by the loading after read.
    QString mqsTargetNamespace;

private:
    // The expressions of this reader's prefix, shared with the thread's
    // other readers.
    std::shared_ptr<XsdTagExpressions> mpTags;
    QHash<QString, QDomDocument>* mpDocuments = nullptr;

    // Values copied from named types during this read, and whether passing
    // the limit has been reported.
    static const int kMaxExpandedValues = 200000;
    int miExpandedValues = 0;
    bool mbExpansionReported = false;

    // Named-type keys whose entries are being resolved, so that a type
    // that contains itself is reported instead of resolved without end,
    // and the keys already reported as recursive.
    QSet<QString> mqsetTypesUnderResolution;
    QSet<QString> mqsetRecursiveTypes;
};
