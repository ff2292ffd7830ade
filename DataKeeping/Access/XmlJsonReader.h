#pragma once

#include "DataKeeping/Access/ValidatorNode.h"
#include "DataKeeping/Access/XParseWorkTags.h"
#include "DataKeeping/Access/XValueDescriptor.h"
#include "DataKeeping/Access/XmlNodeStream.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVector>

class EventLog;

// Reads one XML data file into a JSON data document. Validated reading
// follows the validation model: every value is typed by its storage class,
// repeated elements become arrays, missing attributes and required elements
// are filled in from the schema's fixed and preset values, and what does not
// fit the schema is reported (code 4) and dropped. Untyped reading keeps
// every element as an array of objects, every text as a string, and guesses
// the types of attribute values.
//
// The file is read in one streaming pass (XmlNodeStream), which refuses
// document type declarations, oversized files and deep nesting; the tree is
// built as the elements come. A file that is refused or not well-formed
// leaves nothing in the document and only its one fault in the collector:
// the reports of a pass are held until the pass has reached the end of the
// file. A reader serves one import: the caller creates it with the tables
// it reads, reads one file and destroys it. The validation model is only
// read. GUI thread only.
class XmlJsonReader : public QObject, private XParseWorkTags
{
    Q_OBJECT

public:
    // Neither the array table (key path of every repeated element to its
    // descriptor) nor the collector is owned; both must outlive the reader.
    XmlJsonReader(const QHash<QString, XValueDescriptor>* arrayTable, EventLog* eventLog, bool stripPrefix,
                  bool validate);
    ~XmlJsonReader() override;

    // Reads the file at path into out and sets rootName to the document
    // element's name. The content of the document element is written
    // straight into out; its attributes go to out["@schema"]. False when the
    // file cannot be opened (no report), is refused or not well-formed, or
    // an exception was caught; true otherwise, also after reports.
    bool read(QJsonObject& out, const ValidatorNode& rootNode, QString& rootName, const QString& path);

private:
    // Schema nodes met in a start tag or a sibling chain.
    using NodeList = QVarLengthArray<const ValidatorNode*, 16>;

    // What readChildren carries from one element of a sibling chain to the
    // next.
    struct ChainState
    {
        QJsonArray acc;
        QString previous;
        bool contentAlternative = false;
        NodeList seen;
    };

    // A report or debug line of the pass, held until the pass has ended.
    struct Pending
    {
        char level; // 'W', 'E', or 'D' for a debug line (in hint)
        int line;
        QString key;
        QString hint;
    };

    bool readDocument(QJsonObject& out, const ValidatorNode& rootNode, QString& rootName, const QString& path);
    bool readRoot(QJsonObject& out, const ValidatorNode& rootNode, QString& rootName);
    bool readRootContent(QJsonObject& out, const ValidatorNode& rootNode, const QString& rootName);
    bool readToEnd();
    void collectArrayNames();
    bool readChildren(QJsonObject& parentObj, const ValidatorNode& parentNode, XmlNodeStream::Node first);
    bool readElement(QJsonObject& parentObj, const ValidatorNode& parentNode, ChainState& state);
    bool readElementContent(QJsonObject& childObj, const ValidatorNode& parentNode, const ValidatorNode* childNode,
                            const QString& name, XmlNodeStream::Node first, ChainState& state);
    void storeElement(QJsonObject& parentObj, const ValidatorNode& parentNode, const QJsonObject& childObj,
                      const QString& name, ChainState& state);
    void storeText(QJsonObject& parentObj, const ValidatorNode& parentNode, const QString& text);
    void insertMissingElements(QJsonObject& parentObj, const ValidatorNode& parentNode, const ChainState& state);
    void insertMissingElement(QJsonObject& parentObj, const ValidatorNode& childNode, const QString& name);
    void flushArray(QJsonObject& parentObj, const ValidatorNode& parentNode, QJsonArray& acc, const QString& name,
                    bool flush, bool clear);
    void readAttributes(QJsonObject& obj, const ValidatorNode& node, const QXmlStreamAttributes* attributes,
                        bool validate);
    void readAttribute(QJsonObject& obj, const ValidatorNode& node, const QString& name, const QStringRef& text,
                       const XValueDescriptor& descriptor);
    void insertMissingAttributes(QJsonObject& obj, const ValidatorNode& node, const NodeList& seen);
    void setTypedValue(QJsonObject& obj, const QString& key, const QStringRef& text,
                       const XValueDescriptor& descriptor);
    void setPresetValue(QJsonObject& obj, const QString& key, const XValueDescriptor& descriptor);
    void setEmptyElementValue(QJsonObject& obj, const ValidatorNode& node, const QString& name);

    QString elementName() const;
    bool isSimpleList(const ValidatorNode& parentNode, const QString& name) const;
    void debugSkip(const QString& name, const char* what);
    void reportFault(const QString& path, const XmlLoadFault& fault);
    void reportError(int line, const QString& key, const QString& hint);
    void reportWarning(int line, const QString& key, const QString& hint);
    void deliverPending();

    static QJsonValue typedValue(const QStringRef& text, int storage);
    static QJsonValue typedValue(const QString& text, int storage);
    static QJsonValue guessedValue(const QStringRef& text);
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
    XmlNodeStream* mpStream = nullptr;
    QVector<Pending> mPending;
};
