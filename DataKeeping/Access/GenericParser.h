#pragma once

#include "DataKeeping/Access/XParseWorkTags.h"

#include <QChar>
#include <QDomDocument>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>
#include <QVariant>

class AutoGenCommonBase;
class EventLog;
class GenericValidator;
class QDir;
class ValidatorNode;

// The engine object of the data layer. It holds the schema model, which
// loadXsdCollection fills from a folder of XML schemas, and the pointers to
// the validation model and the diagnostic collector that every data class
// shares. The data store derives from it and implements the two data-object
// hooks. GUI thread only.
class GenericParser : protected XParseWorkTags
{
public:
    // Neither pointer is owned; both must outlive the parser.
    GenericParser(EventLog* eventLog, GenericValidator* validator);
    virtual ~GenericParser();

    GenericParser(const GenericParser&) = delete;
    GenericParser& operator=(const GenericParser&) = delete;

    // Called by a generated data object after it moved its values out of
    // (written false) or into (written true) its document.
    virtual void notifyDataChanged(AutoGenCommonBase* object, bool written) = 0;
    // Called by a generated data object to have itself validated.
    virtual bool validateDataObject(AutoGenCommonBase* object, bool checkDataObject) = 0;

    // Reads every schema file of the folder in import order into the schema
    // model and has the validator build the validation model from it. False
    // when a file could not be ordered or no file was found; the model may
    // then be partly filled. Every failure is reported to the collector.
    bool loadXsdCollection(const QString& folder);
    // Appends file to order after every file it imports, directly or
    // indirectly; chain holds the files whose imports are being resolved.
    bool resolveImportOrder(QStringList& order, QStringList& chain, const QString& file, const QDir& folder);

    // JSON text writer and dumps
    // Appends object to out as indented JSON text: one member a line, the
    // scalar members (key order) before the objects and arrays (key order),
    // numbers with six decimals, arrays holding their object elements only,
    // null members as empty objects. One tab or one blank per level.
    void jsonToText(QString& out, const QJsonObject& object, bool useTabs) const;
    // Writes the text of object to the debug log as one line.
    void dumpJson(const QJsonObject& object, bool useTabs) const;
    // Writes the schema model to the debug log.
    void dumpModel() const;
    // Writes each entry of the named-type table to the debug log, its key
    // quoted on a line of its own before its text.
    void dumpHierarchy() const;

    const QJsonObject& schemaModel() const { return mSchemaModel; }
    const QHash<QString, QString>& namespaceTable() const { return mNamespaceTable; }

    // XML data files: reading and import.
    // Reads the file dir/file against the validation model and stores the
    // document, with the context keys of its file, under its root name in
    // target, unless rule takes it (markKey is handed to the rule). A file
    // that cannot be opened or parsed stores nothing and goes to no rule.
    void importXmlFile(QJsonObject& target, const QString& dir, const QString& file, class XConstraintRule& rule,
                       const QString& markKey);
    // Reads the file at path without the schema into target[root name]; an
    // unreadable file gives an empty object under the empty name.
    void importXmlFileRaw(QJsonObject& target, const QString& path);

protected:
    EventLog* mpEventLog;
    GenericValidator* mpValidator;
    QChar mcPathDelimiter;
    bool mbXsdOnly;
    bool mbReaderOptionA;
    bool mbReaderOptionB;
    bool mbDebug;
    QJsonObject mSchemaModel;
    QHash<QString, QJsonObject> mTypeTable;
    QHash<QString, QString> mNamespaceTable;
    QHash<QString, QString> mArrayPathTable;

private:
    bool loadXsdFolder(const QString& folder);
    bool orderSchemaFiles(QStringList& order, const QDir& folder);
    bool readImportLocations(QStringList& locations, const QString& file, const QDir& folder);
    bool resolveImports(QStringList& order, QStringList& chain, const QString& file, const QStringList& locations,
                        const QDir& folder);
    void loadSchemaFile(int index, const QString& file, const QDir& folder);
    void storeSchemaTree(const QString& schemaKey, const QString& file, const QString& path,
                         const QString& targetNamespace, QJsonObject& tree);
    QJsonValue schemaEntry(const QString& file, const QString& path, const QString& targetNamespace,
                           QJsonObject& tree) const;
    void flushDifficulties(const QString& file);
    QString filePath(const QDir& folder, const QString& file) const;
    static QStringList listFolderFiles(const QDir& folder);
    bool isListedFile(const QString& file, const QDir& folder) const;
    static bool isPlainFileName(const QString& location);

    // The documents the dependency scans of a loading loaded, by path, until
    // the full read of each file takes its own.
    QHash<QString, QDomDocument> mSchemaDocuments;

    // Path access, validated writes and key validation
public:
    // Reads the value at the '/'-separated path; indexes (one entry per
    // array level crossed, -1 searches that level and all deeper ones) may be
    // null. out keeps what it held when nothing is found.
    void getValue(QVariant& out, const QJsonObject& data, const QString& path, const int* indexes = nullptr) const;
    // The first array element that an indexed read crossed, for the next
    // reads of the same data with the same first index: a data object's
    // box-in reads every value of its element, and each read would walk
    // down to it again. Valid only while the data stays unchanged.
    struct ElementShortcut
    {
        QStringList keys; // the path up to the array, the array's key last
        int index = -1;
        QJsonObject element;
        // The object that the last read through the element reached last
        // below it, through objects only, and the keys from the element down
        // to it ('/'-joined, parentDepth of them; none while 0): the values
        // of a box-in come in groups of one object.
        QString parentKeys;
        int parentDepth = 0;
        QJsonObject parent;
    };
    // getValue, starting at shortcut's element when the path leads through
    // it, else filling shortcut (empty keys) on the way.
    void getValue(QVariant& out, const QJsonObject& data, const QString& path, const int* indexes,
                  ElementShortcut& shortcut) const;
    void getValueByKeys(QVariant& out, const QJsonObject& data, const QStringList& keys,
                        const int* indexes = nullptr) const;
    // The keys of a '/'-separated path as views into its text, without the
    // empty keys at its start: a path read again and again is split once.
    // The text must outlive the keys.
    using PathKeys = QVarLengthArray<QStringView, 16>;
    static PathKeys splitKeys(const QString& path);
    // getValue and getArray by keys split before; shortcut may be null.
    void getValueByKeys(QVariant& out, const QJsonObject& data, const PathKeys& keys, const int* indexes,
                        ElementShortcut* shortcut) const;
    void getArrayByKeys(QJsonArray& out, const QJsonObject& data, const PathKeys& keys, const int* indexes,
                        ElementShortcut* shortcut) const;
    void getArray(QJsonArray& out, const QJsonObject& data, const QString& path, const int* indexes = nullptr) const;
    void getObject(QJsonObject& out, const QJsonObject& data, const QString& path, const int* indexes = nullptr) const;
    // Store value at the path, converted to the storage class that the
    // validation model gives, creating the objects and arrays the model
    // allows. The first skipLevels keys exist only in the data. True when a
    // value was stored; every refusal is also reported to the collector.
    bool setValue(QJsonObject& data, const QString& rootNode, const QString& path, const QVariant& value,
                  int skipLevels, const int* indexes = nullptr);
    bool setArray(QJsonObject& data, const QString& rootNode, const QString& path, const QJsonArray& value,
                  int skipLevels, const int* indexes = nullptr);
    // Checks data[key] against the facets of node's child key, recursively;
    // every violation is a warning in the collector.
    bool validateKey(const QJsonObject& data, const ValidatorNode& node, const QString& key);
    bool validateObject(const QJsonObject& object, const ValidatorNode& node);

private:
    struct PathWrite;
    bool runWrite(PathWrite& write, QJsonObject& data, const QString& rootNode, const QString& path, int skipLevels,
                  const int* indexes);
    bool walkWrite(PathWrite& write, QJsonObject& object, const ValidatorNode& node, int level, int skipLevels,
                   const int* indexes);
    bool walkSkipped(PathWrite& write, QJsonObject& object, const ValidatorNode& node, int level, int skipLevels,
                     const int* indexes);
    bool walkValueLast(PathWrite& write, QJsonObject& object, const ValidatorNode& node, int level);
    bool walkArrayLast(PathWrite& write, QJsonObject& object, const ValidatorNode& node, int level);
    bool walkInner(PathWrite& write, QJsonObject& object, const ValidatorNode& node, int level, const int* indexes);
    bool walkArrayStep(PathWrite& write, QJsonObject& object, const ValidatorNode& child, int level,
                       const int* indexes);
    bool createValue(PathWrite& write, QJsonObject& object, const ValidatorNode& node, int level);
    bool createArray(PathWrite& write, QJsonObject& object, const ValidatorNode& node, int level);
    bool createInner(PathWrite& write, QJsonObject& object, const ValidatorNode& node, int level, bool forArray);
    void assignTextFallback(QJsonObject& object, const QJsonValue& previous, const QVariant& value,
                            const ValidatorNode& node);
    void reportUnresolved(int line, const QString& key, const ValidatorNode& node);
    bool assignByStorage(QJsonObject& object, const QString& key, const ValidatorNode& node, const QVariant& value);
    bool assignByVariantType(QJsonObject& object, const QString& key, const QVariant& value, const ValidatorNode& node);
    bool assignByPreviousType(QJsonObject& object, const QString& key, const QJsonValue& previous,
                              const QVariant& value, const ValidatorNode& node);
    bool validateScalars(const QJsonObject& object, const ValidatorNode& node);
    bool validateContainers(const QJsonObject& object, const ValidatorNode& node);
    bool validateMember(const QJsonObject& member, const ValidatorNode& node, const QString& key);

    // The XML writer: a JSON data document as the text of an XML data file,
    // appended to out; true when a whole document was written.
public:
    bool iterateSerialise(QString& out, const QJsonObject& data, const QString& rootKey);
    bool iterateSerialiseEntry(QString& out, const QJsonObject& data, const QString& rootKey,
                               const QString& collectionKey, int index);
    bool iterateSerialiseAsRootName(QString& out, const QJsonObject& object, const QString& rootName);

private:
    // The writer's steps; nodes are those of the validation model.
    bool serialiseDocument(QString& out, const QJsonValue& root, const QString& rootName);
    bool serialiseObjectDocument(QString& out, const QJsonObject& object, const QString& rootName);
    void openRootElement(QString& out, const QString& rootName, const QString& indent);
    bool serialiseElement(QString& out, const QJsonObject& object, QString& indent, bool& wroteChildElements,
                          const class ValidatorNode& node);
    void serialiseAttribute(QString& out, const QString& key, const QJsonValue& value, const ValidatorNode& node);
    void serialiseUnresolved(QString& out, const QString& key, const QJsonValue& value, const ValidatorNode& node);
    bool serialiseText(QString& out, const QJsonValue& value, const ValidatorNode& node);
    void serialiseChild(QString& out, const QString& key, const QJsonObject& child, QString& indent,
                        bool& wroteChildElements, const ValidatorNode& node, bool asList);
    void serialiseList(QString& out, const QString& key, const QJsonArray& items, const QString& indent,
                       bool& wroteChildElements, int storage);
    void appendValue(QString& out, const QString& key, const QJsonValue& value, int storage, bool attribute);
    void appendTypedValue(QString& out, const QString& key, const QJsonValue& value, int storage, bool attribute);
    void appendEscaped(QString& out, const QString& key, const QString& text, bool attribute);
    char mczNumberBuffer[32];
};
