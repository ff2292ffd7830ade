#pragma once

#include "DataKeeping/Access/GenericParser.h"
#include "Interfaces/DataInterface/Generated/AutoGenClassType.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_KeyResolver.h"
#include "Interfaces/DataInterface/Generated/VirtualDataObjectBase.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

class EventLog;

// The common base of the generated data objects (settings, user, material,
// material template, program and its kinds, desktop classes). An object gives
// typed access to one node of a JSON data document through the data engine's
// path access: every value is named by its key id of the data-key table, and
// the key rule below turns the id into the data path.
//
// Not a QObject. A generated class derives from QObject first and from this
// class second, publicly and by its plain name:
//
//     class AutoGenIf_User : public QObject, public AutoGenCommonBase
//     {
//         Q_OBJECT
//         ...
//
// moc then writes into the class's qt_metacast one test for each base after
// the first, by the name as the base list spells it, so that
// qt_metacast("AutoGenCommonBase") returns the object's AutoGenCommonBase part
// with no override of qt_metacast in the class. A qualified spelling
// (::AutoGenCommonBase) or a private base loses that answer.
//
// Key rule: the data path of a key id is getKeyPrefix() + getKeyDelimeter() +
// autoGenKeyName(id), composed afresh on every read and write (both getters
// are virtual: a class with its key-prefix flag on answers its owner's node
// path and "/"). Without a prefix and a delimiter the path is the key
// table's text alone: reads then take its keys split once per process. An
// id outside the table gives the path "---", which finds nothing and which
// the engine refuses to write. A key whose element carries
// attributes keeps its own text value under the child "@": its element-value
// path is the data path followed by "/" and "@".
//
// Index lists: the helpers with index arguments hand the parser the list
// {index, -1} or {materialIndex, programIndex, -1}, built on their own stack;
// the helpers without give it none.
//
// Reads leave out as it was when the path is missing (callers preload their
// fallback). Writes return the engine's answer: true when the value was
// stored; every refusal is reported by the engine, nothing here reports or
// throws. The document, the parser and the collector are not owned and must
// outlive the object. GUI thread only.
class AutoGenCommonBase : public AutoGenIf_KeyResolver, public VirtualDataObjectBase
{
public:
    // rootNode is the name of the document's top node in the validation
    // model, handed to every write with skipLevels, the number of leading
    // path parts that exist only in the data. No pointer may be null.
    AutoGenCommonBase(QJsonObject* dataObject, GenericParser* parser, const QString& rootNode, int skipLevels,
                      EventLog* eventLog);
    // Deletes the sub-object.
    virtual ~AutoGenCommonBase();

    AutoGenCommonBase(const AutoGenCommonBase&) = delete;
    AutoGenCommonBase& operator=(const AutoGenCommonBase&) = delete;

    // The class's own name; "AutoGenCommonBase" here.
    virtual const char* getClassName() const;
    // The class's AutoGenClassType value; 0 here.
    virtual int getClassType() const;
    // Clears mpSubObject, then deletes what it held; nothing without one.
    virtual void releaseSubObject();
    // The first two parts of the key rule; empty here.
    virtual const QString& getKeyPrefix() const;
    virtual const QString& getKeyDelimeter() const;

    // The data operations, in the order of their slots. Each returns its
    // result flag.
    virtual bool boxIntoClassMemberFromDataObject() = 0;
    virtual bool boxOutOfClassMemberToDataObject() = 0;
    virtual bool resetJson() = 0;
    virtual bool copyFrom(const AutoGenCommonBase& oShadowRef) = 0;
    virtual bool undoJson() = 0;
    virtual bool undo() = 0;
    virtual bool doValidateDataObject() = 0;
    virtual bool doValidateClassMembers() = 0;

    // The node path and the indexes the object is bound to; the empty text
    // and -1 here.
    virtual const QString& getNode() const;
    virtual int getResourceIndex() const;
    virtual int getMaterialIndex() const;
    virtual int getProgramIndex() const;

    // The data path of a key id by the key rule, and its element-value path.
    QString composeKeyPath(int keyId) const;
    QString composeNodeValuePath(int keyId) const;

    // Reads into out the value at the key's path; out stays when the path
    // is missing. Returns out.
    QVariant& readValue(QVariant& out, int keyId) const;
    QVariant& readValue(QVariant& out, int keyId, int index) const;
    QVariant& readValue(QVariant& out, int keyId, int materialIndex, int programIndex) const;
    // Stores value at the key's path; true when the engine stored it.
    bool writeValue(int keyId, const QVariant& value);
    bool writeValue(int keyId, int index, const QVariant& value);
    bool writeValue(int keyId, int materialIndex, int programIndex, const QVariant& value);
    // Reads the array or the object at the key's path; out stays when the
    // path is missing.
    void readArray(QJsonArray& out, int keyId, int index) const;
    // The same with the index list the generated class builds, which may be
    // null; the reads of a living ElementReads start at its element.
    void readArrayAt(QJsonArray& out, int keyId, const int* indexes) const;
    void readObject(QJsonObject& out, int keyId, int index) const;
    void readObject(QJsonObject& out, int keyId, int index1, int index2) const;
    // The same for the element value of the key (its child "@"), without an
    // index list or with the list {index, -1}.
    QVariant& readNodeValue(QVariant& out, int keyId) const;
    QVariant& readNodeValue(QVariant& out, int keyId, int index) const;
    bool writeNodeValue(int keyId, const QVariant& value);
    bool writeNodeValue(int keyId, int index, const QVariant& value);

    // The owned sub-object, or null; a derived class sets it (the program
    // keeps its curve object here), releaseSubObject and the destructor
    // delete it.
    AutoGenCommonBase* mpSubObject;

    // While one lives, the object's indexed reads start at the array element
    // the first of them reached (GenericParser::ElementShortcut): a box-in
    // reads its values this way, with nothing written in between.
    class ElementReads
    {
    public:
        explicit ElementReads(const AutoGenCommonBase& object);
        ~ElementReads();
        ElementReads(const ElementReads&) = delete;
        ElementReads& operator=(const ElementReads&) = delete;

    private:
        const AutoGenCommonBase& mObject;
        GenericParser::ElementShortcut mShortcut;
    };

protected:
    QJsonObject* mpDataObject;
    GenericParser* mpParser;
    QString mqsRootNode;
    int miSkipLevels;
    EventLog* mpEventLog;
    // Data operations that have reached their notification and not yet left
    // it; 0 whenever none runs.
    int miCallDepth;
    // "", the answer of the getters where there is no prefix, delimiter or node.
    QString mqsEmpty;
    // "/", the data engine's key delimiter.
    QString mqsKeyDelimeter;

private:
    QVariant& readAt(QVariant& out, const QString& path, const int* indexes) const;
    QVariant& readKeyAt(QVariant& out, int keyId, bool nodeValue, const int* indexes) const;
    // True when the key's path is its table text alone (key rule).
    bool readsTableKeys(int keyId) const;
    // The shortcut of the living ElementReads, or null.
    mutable GenericParser::ElementShortcut* mpShortcut = nullptr;
    bool writeAt(const QString& path, const QVariant& value, const int* indexes);
};
