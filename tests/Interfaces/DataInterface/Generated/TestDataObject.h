#pragma once

#include "Interfaces/DataInterface/Generated/AutoGenCommonBase.h"

#include <QObject>
#include <QString>

namespace datamodeltest {

// The smallest data class over the common base, in the generated classes'
// form (QObject first, the base second): it keeps every answer of the base.
// Its data operations are not under test and only return false.
class BareDataObject : public QObject, public AutoGenCommonBase
{
    Q_OBJECT

public:
    BareDataObject(QJsonObject* data, GenericParser* parser, const QString& rootNode, int skipLevels, EventLog* log);

    bool boxIntoClassMemberFromDataObject() override { return false; }
    bool boxOutOfClassMemberToDataObject() override { return false; }
    bool resetJson() override { return false; }
    bool copyFrom(const AutoGenCommonBase&) override { return false; }
    bool undoJson() override { return false; }
    bool undo() override { return false; }
    bool doValidateDataObject() override { return false; }
    bool doValidateClassMembers() override { return false; }

    // The sub-object, as the program class sets its curve object.
    void holdSubObject(AutoGenCommonBase* object) { mpSubObject = object; }
};

// A data class bound to its owner's selection as the material class is: the
// node path (the key prefix while the flag is on) and the material index.
class BoundDataObject : public BareDataObject
{
    Q_OBJECT

public:
    BoundDataObject(QJsonObject* data, GenericParser* parser, const QString& rootNode, int skipLevels, EventLog* log,
                    QString* nodeRef, int* materialIndexRef, bool useKeyPrefix);

    const QString& getKeyPrefix() const override;
    const QString& getKeyDelimeter() const override;
    const QString& getNode() const override;
    int getMaterialIndex() const override;

    void setUseKeyPrefix(bool useKeyPrefix) { mbUseKeyPrefix = useKeyPrefix; }

private:
    bool mbUseKeyPrefix;
    QString* mqsNodeRef;
    int* miMatIndexRef;
};

// A sub-object that counts its deletions and notes, in the flag it was given,
// whether its owner still held it while it was deleted.
class DeletionProbe : public BareDataObject
{
    Q_OBJECT

public:
    DeletionProbe(QJsonObject* data, GenericParser* parser, EventLog* log, const AutoGenCommonBase* owner,
                  int* deletions, bool* ownerStillHeld);
    ~DeletionProbe() override;

private:
    const AutoGenCommonBase* mpOwner;
    int* miDeletions;
    bool* mpbOwnerStillHeld;
};

} // namespace datamodeltest
