#pragma once

#include <QObject>
#include <QString>

// One item of the factory-user update's change list ("customUpdateChanges"
// of "updateInterface"): a material that the new factory user brings, or a
// program that it brings or changes. The update service creates the items
// with itself as parent. Each setter emits its change signal only when the
// value changes. GUI thread only.
class CustomerUpdateInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(CustomerUpdateInfo::CustomerUpdateType updateType READ getUpdateType NOTIFY updateTypeChanged)
    Q_PROPERTY(QString materialCode READ getMaterialCode NOTIFY materialCodeChanged)
    Q_PROPERTY(QString programCode READ getProgramCode NOTIFY programCodeChanged)
    Q_PROPERTY(bool modified READ getModified NOTIFY modifiedChanged)

public:
    enum CustomerUpdateType
    {
        CUT_Material = 0,
        CUT_Program = 1,
    };
    Q_ENUM(CustomerUpdateType)

    // The meta type of the enum and the two uncreatable QML types ("CUTEnums"
    // in "CUTEnums", "UpdateHelper" in "CustomerUpdateInfo"), registered at
    // program load.
    static const int CustomerUpdateType_QTypeId;
    static const int CUTEnums_QmlTypeId;
    static const int CustomerUpdateInfo_QmlTypeId;

    explicit CustomerUpdateInfo(QObject* parent = nullptr);

    Q_INVOKABLE void setUpateType(CustomerUpdateInfo::CustomerUpdateType newUpdateType);
    Q_INVOKABLE CustomerUpdateInfo::CustomerUpdateType getUpdateType();
    Q_INVOKABLE void setMaterialCode(QString newMaterialCode);
    Q_INVOKABLE QString getMaterialCode();
    Q_INVOKABLE void setProgramCode(QString newProgramCode);
    Q_INVOKABLE QString getProgramCode();
    Q_INVOKABLE void setModified(bool newModified);
    Q_INVOKABLE bool getModified();

signals:
    void updateTypeChanged();
    void materialCodeChanged();
    void programCodeChanged();
    void modifiedChanged();

private:
    CustomerUpdateType mUpdateType = CUT_Material;
    QString mqsMaterialCode;
    QString mqsProgramCode;
    bool mbModified = false;
};

Q_DECLARE_METATYPE(CustomerUpdateInfo::CustomerUpdateType)
