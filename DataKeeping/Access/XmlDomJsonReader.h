#pragma once

#include "DataKeeping/Access/ValidatorNode.h"
#include "DataKeeping/Access/XParseWorkTags.h"
#include "DataKeeping/Access/XValueDescriptor.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class EventLog;
class QDomElement;
class QDomNode;

// Reads one XML data file into a JSON data document. Validated reading
// follows the validation model: every value is typed by its storage class,
// repeated elements become arrays, missing attributes and required elements
// are filled in from the schema's fixed and preset values, and what does not
// fit the schema is reported (code 4) and dropped. Untyped reading keeps
// every element as an array of objects, every text as a string, and guesses
// the types of attribute values.
//
// A reader serves one import: the caller creates it with the tables it reads,
// reads one file and destroys it. The file goes through XmlDocumentLoader,
// which refuses document type declarations, oversized files and deep
// nesting. The validation model is only read. GUI thread only.
class XmlDomJsonReader : public QObject, private XParseWorkTags
{
    Q_OBJECT

public:
    // Neither the array table (key path of every repeated element to its
    // descriptor) nor the collector is owned; both must outlive the reader.
    XmlDomJsonReader(const QHash<QString, XValueDescriptor>* arrayTable, EventLog* eventLog, bool stripPrefix,
                  bool validate);
    ~XmlDomJsonReader() override;

    // Reads the file at path into out and sets rootName to the document
    // element's name. The content of the document element is written
    // straight into out; its attributes go to out["@schema"]. False when the
    // file cannot be opened (no report), is refused or not well-formed, or
    // an exception was caught; true otherwise, also after reports.
    bool read(QJsonObject& out, const ValidatorNode& rootNode, QString& rootName, const QString& path);

private:
    // What readChildren carries from one element of a sibling chain to the
    // next.
    struct ChainState
    {
        QJsonArray acc;
        QString previous;
        bool contentAlternative = false;
        QStringList expected;
    };

    bool readDocument(QJsonObject& out, const ValidatorNode& rootNode, QString& rootName, const QString& path);
    void readRootContent(QJsonObject& out, const ValidatorNode& rootNode, const QString& rootName,
                         const QDomElement& root);
    void collectArrayNames();
    void readChildren(QJsonObject& parentObj, const ValidatorNode& parentNode, const QDomNode& node);
    void readElement(QJsonObject& parentObj, const ValidatorNode& parentNode, const QDomElement& element,
                     ChainState& state);
    void readElementContent(QJsonObject& childObj, const ValidatorNode& parentNode, const ValidatorNode* childNode,
                            const QString& name, const QDomElement& element, ChainState& state);
    void storeElement(QJsonObject& parentObj, const ValidatorNode& parentNode, const QJsonObject& childObj,
                      const QString& name, ChainState& state);
    void storeText(QJsonObject& parentObj, const ValidatorNode& parentNode, const QDomNode& node);
    void insertMissingElements(QJsonObject& parentObj, const ValidatorNode& parentNode, const ChainState& state);
    void insertMissingElement(QJsonObject& parentObj, const ValidatorNode& childNode, const QString& name);
    void flushArray(QJsonObject& parentObj, const ValidatorNode& parentNode, QJsonArray& acc, const QString& name,
                    bool flush, bool clear);
    void readAttributes(QJsonObject& obj, const ValidatorNode& node, const QDomElement& element, bool validate);
    void readAttribute(QJsonObject& obj, const ValidatorNode& node, const QString& name, const QString& text,
                       QStringList& expected);
    void insertMissingAttributes(QJsonObject& obj, const ValidatorNode& node, const QStringList& expected);
    void setTypedValue(QJsonObject& obj, const QString& key, const QString& text, const XValueDescriptor& descriptor);
    void setPresetValue(QJsonObject& obj, const QString& key, const XValueDescriptor& descriptor);
    void setEmptyElementValue(QJsonObject& obj, const ValidatorNode& node, const QString& name);

    QString elementName(const QDomElement& element) const;
    bool isSimpleList(const ValidatorNode& parentNode, const QString& name) const;
    void debugSkip(const QString& name, const char* what) const;
    void reportError(int line, const QString& key, const QString& hint);
    void reportWarning(int line, const QString& key, const QString& hint);

    static QJsonValue typedValue(const QString& text, int storage);
    static QJsonValue guessedValue(const QString& text);
    static QJsonValue zeroValue(int storage);
    static bool hasStorage(const XValueDescriptor& descriptor);

    const QHash<QString, XValueDescriptor>* mpArrayTable;
    EventLog* mpEventLog;
    bool mbStripPrefix;
    bool mbValidate;
    bool mbDebug;
    ValidatorNode mUntypedNode;
    QString mIndent;
    QStringList mPathStack;
    QSet<QString> mArrayNames;
};
