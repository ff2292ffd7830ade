#pragma once

#include "DataKeeping/Access/XParseWorkTags.h"

#include <QChar>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

class AutoGenCommonBase;
class EventLog;
class GenericValidator;
class QDir;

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
};
