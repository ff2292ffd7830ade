#pragma once

#include <QObject>
#include <QString>

// The job data that the operator attaches to the next firing on one oven:
// job number (a text, kept as typed), job name, comment, the names of the
// material, the program and the user, and the night-firing and fast
// cool-down switches. The oven object owns one and hands it to QML, which
// fills it and passes it back with a start or change command. A setter
// stores and announces a value only when it differs from the stored one.
class OvenBrandAdditionalInfos : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString jobNumber READ getJobNumber WRITE setJobNumber NOTIFY brandJobNumberIsChanged)
    Q_PROPERTY(QString jobName READ getJobName WRITE setJobName NOTIFY brandJobNameIsChanged)
    Q_PROPERTY(QString jobComment READ getJobComment WRITE setJobComment NOTIFY brandJobCommentIsChanged)
    Q_PROPERTY(QString materialName READ getMaterialName WRITE setMaterialName NOTIFY brandMaterialNameIsChanged)
    Q_PROPERTY(QString programName READ getProgramName WRITE setProgramName NOTIFY brandProgramNameIsChanged)
    Q_PROPERTY(QString userName READ getUserName WRITE setUserName NOTIFY brandUserNameIsChanged)
    Q_PROPERTY(bool nightBrand READ getNightBrand WRITE setNightBrand NOTIFY brandNightBrandIsChanged)
    Q_PROPERTY(bool fastCooldown READ getFastCooldown WRITE setFastCooldown NOTIFY brandFastCoolDownIsChanged)

public:
    explicit OvenBrandAdditionalInfos(QObject* parent);

    Q_INVOKABLE void setJobNumber(QString newJobNumber);
    Q_INVOKABLE QString getJobNumber() const { return mJobNumber; }
    Q_INVOKABLE void setJobName(QString newJobName);
    Q_INVOKABLE QString getJobName() const { return mJobName; }
    Q_INVOKABLE void setJobComment(QString newJobComment);
    Q_INVOKABLE QString getJobComment() const { return mJobComment; }
    Q_INVOKABLE void setMaterialName(QString newMaterialName);
    Q_INVOKABLE QString getMaterialName() const { return mMaterialName; }
    Q_INVOKABLE void setProgramName(QString newProgramName);
    Q_INVOKABLE QString getProgramName() const { return mProgramName; }
    Q_INVOKABLE void setUserName(QString newUserName);
    Q_INVOKABLE QString getUserName() const { return mUserName; }
    Q_INVOKABLE void setNightBrand(bool newNightBrand);
    Q_INVOKABLE bool getNightBrand() const { return mNightBrand; }
    Q_INVOKABLE void setFastCooldown(bool newFastCoolDown);
    Q_INVOKABLE bool getFastCooldown() const { return mFastCooldown; }

signals:
    void brandJobNumberIsChanged();
    void brandJobNameIsChanged();
    void brandJobCommentIsChanged();
    void brandNightBrandIsChanged();
    void brandMaterialNameIsChanged();
    void brandProgramNameIsChanged();
    void brandUserNameIsChanged();
    void brandFastCoolDownIsChanged();

private:
    // Stores value into member and emits changed() when they differ.
    template <class Value> void store(Value& member, const Value& value, void (OvenBrandAdditionalInfos::*changed)());

    QString mJobNumber;
    QString mJobName;
    QString mJobComment;
    QString mMaterialName;
    QString mProgramName;
    QString mUserName;
    bool mNightBrand;
    bool mFastCooldown;
};
