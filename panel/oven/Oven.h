#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class AutoGenIf_Program;
class OvenBrandAdditionalInfos;
class OvenValueSource;

// The QML object of one connected oven. Its properties read the same-named
// per-oven values of the oven value source with the object's oven number
// (a few converted into the enumerations below); the writable ones send a
// new value to the oven. The notify signals fire when a property is written
// and when the views ask for a refresh (loadActualConfig for the
// configuration, ovenStatusUpdate for the status). The commands go to the
// same-named operations of the source with the oven number. Each second the
// object checks that its oven is still connected and, the first time it is
// not, has the oven list rebuilt; after a shutdown it asked for, it drops
// the oven's connection once the lift has opened.
class Oven : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int ovenNumber READ getOvenNumber WRITE setOvenNumber NOTIFY ovenNumberIsChanged)
    Q_PROPERTY(OvenType ovenType READ getOvenType NOTIFY ovenTypeIsChanged)
    Q_PROPERTY(QString ovenName READ getOvenName WRITE setOvenName NOTIFY ovenNameIsChanged)
    Q_PROPERTY(
        QString ovenSerialNumber READ getOvenSerialNumber WRITE setOvenSerialNumber NOTIFY ovenSerialNumberIsChanged)
    Q_PROPERTY(QString ovenDateCleanFiring READ getDateCleanFiring NOTIFY ovenDateCleanFiringIsChanged)
    Q_PROPERTY(QString ovenDateTempJustage READ getDateTempJustage NOTIFY ovenDateTempJustageIsChanged)
    Q_PROPERTY(QString ovenDateVacJustage READ getDateVacJustage NOTIFY ovenDateVacJustageIsChanged)
    Q_PROPERTY(QString ovenDateFirstRun READ getDateFirstRun NOTIFY ovenDateFirstRunIsChanged)
    Q_PROPERTY(
        int ovenFacTempOffset READ getOvenFacTempOffset WRITE setOvenFacTempOffset NOTIFY ovenFacTempOffsetIsChanged)
    Q_PROPERTY(int ovenVacuumCalibration READ getOvenVacuumCalibration NOTIFY ovenVacuumCalibrationIsChanged)
    Q_PROPERTY(int ovenLiftSpeed READ getOvenLiftSpeed WRITE setOvenLiftSpeed NOTIFY ovenLiftSpeedIsChanged)
    Q_PROPERTY(int ovenStandbyTemp READ getOvenStandbyTemp WRITE setOvenStandbyTemp NOTIFY ovenStandbyTempIsChanged)
    Q_PROPERTY(int ovenUserTempOffset READ getOvenUserTempOffset WRITE setOvenUserTempOffset NOTIFY
                   ovenUserTempOffsetIsChanged)
    Q_PROPERTY(bool ovenIsCleaningBrand READ getOvenisCleaningBrand WRITE setOvenIsCleaningBrand NOTIFY
                   ovenIsCleaningBrandIsChanged)
    Q_PROPERTY(int ovenOpMinutes READ getOvenOpMinutes NOTIFY ovenOpMinutesChanged)
    Q_PROPERTY(int ovenBurningMinutes READ getOvenBurningMinutes NOTIFY ovenBurningMinutesChanged)
    Q_PROPERTY(int ovenBurningMinutesMuffel READ getOvenBurningMinutesMuffel NOTIFY ovenBurningMinutesMuffelChanged)
    Q_PROPERTY(int ovenBurningMinutesClean READ getOvenBurningMinutesClean NOTIFY ovenBurningMinutesCleanChanged)
    Q_PROPERTY(int ovenNumberOfPrograms READ getOvenNumberOfProgram NOTIFY ovenNumberOfProgramsChanged)
    Q_PROPERTY(int ovenNumberOfProgramsVac READ getOvenNumberOfProgramVac NOTIFY ovenNumberOfProgramsVacChanged)
    Q_PROPERTY(int ovenNumberOfProgramsPress READ getOvenNumberOfProgramPress NOTIFY ovenNumberOfProgramsPressChanged)
    Q_PROPERTY(
        int ovenNumberOfProgramsSinter READ getOvenNumberOfProgramSinter NOTIFY ovenNumberOfProgramsSinterChanged)
    Q_PROPERTY(int ovenNumberOfProgramsSinterSpeed READ getOvenNumberOfProgramSinterSpeed NOTIFY
                   ovenNumberOfProgramsSinterSpeedChanged)
    Q_PROPERTY(int ovenNumberOfProgramsCleanFiring READ getOvenNumberOfProgramCleanFiring NOTIFY
                   ovenNumberOfProgramsCleanFiringChanged)
    Q_PROPERTY(int ovenNumberOfProgramsTempJustage READ getOvenNumberOfProgramTempJustage NOTIFY
                   ovenNumberOfProgramsTempJustageChanged)
    Q_PROPERTY(QString ovenSoftwareVersion READ getOvenSoftwareVersion NOTIFY ovenSoftwareVersionChanged)
    Q_PROPERTY(QString ovenStartTime READ getOvenStartTime NOTIFY ovenStartTimeChanged)
    Q_PROPERTY(int ovenEvacTimes READ getOvenEvacTimes NOTIFY ovenEvacTimesChanged)
    Q_PROPERTY(
        int ovenWarningOpLimit READ getOvenWarningOpLimit WRITE setOvenWarningOpLimit NOTIFY ovenWarningOpLimitChanged)
    Q_PROPERTY(int ovenWarningBurnLimit READ getOvenWarningBurnLimit WRITE setOvenWarningBurnLimit NOTIFY
                   ovenWarningBurnLimitChanged)
    Q_PROPERTY(int ovenEcoStandbyTemp READ getOvenEcoStandbyTemp NOTIFY ovenEcoStandbyTempChanged)
    Q_PROPERTY(int ovenMinStandbyTemp READ getOvenMinStandbyTemp NOTIFY ovenMinStandbyTempChanged)
    Q_PROPERTY(int ovenMaxStandbyTemp READ getOvenMaxStandbyTemp NOTIFY ovenMaxStandbyTempChanged)
    Q_PROPERTY(bool ovenActiveStandby READ getOvenActiveStandby NOTIFY ovenActiveStandbyChanged)
    Q_PROPERTY(int ovenSoundGroup READ getOvenSoundGroup NOTIFY ovenSoundChanged)
    Q_PROPERTY(bool ovenIsStartSoundEnabled READ getOvenIsStartSoundEnabled NOTIFY ovenSoundChanged)
    Q_PROPERTY(bool ovenIsStopSoundEnabled READ getOvenIsStopSoundEnabled NOTIFY ovenSoundChanged)
    Q_PROPERTY(bool ovenIsErrorSoundEnabled READ getOvenIsErrorSoundEnabled NOTIFY ovenSoundChanged)
    Q_PROPERTY(int ovenCurrentPhaseNumber READ getOvenCurrentPhaseNumber NOTIFY ovenCurrentPhaseNumberChanged)
    Q_PROPERTY(int ovenCurrentUserTemp READ getOvenCurrentUserTemp NOTIFY ovenCurrentUserTempChanged)
    Q_PROPERTY(int ovenCurrentRealTemp READ getOvenCurrentRealTemp NOTIFY ovenCurrentRealTempChanged)
    Q_PROPERTY(int ovenCurrentHeaterTemp READ getOvenCurrentHeaterTemp NOTIFY ovenCurrentHeaterTempChanged)
    Q_PROPERTY(int ovenRemainingProgramTime READ getOvenRemainingProgramTime NOTIFY ovenRemainingProgramTimeChanged)
    Q_PROPERTY(int ovenElapsedProgramTime READ getOvenElapsedProgramTime NOTIFY ovenElapsedProgramTimeChanged)
    Q_PROPERTY(int ovenRemainingSectionTime READ getOvenRemainingSectionTime NOTIFY ovenRemainingSectionTimeChanged)
    Q_PROPERTY(int ovenElapsedSectionTime READ getOvenElapsedSectionTime NOTIFY ovenElapsedSectionTimeChanged)
    Q_PROPERTY(int ovenPressure READ getOvenPressure NOTIFY ovenPressureChanged)
    Q_PROPERTY(int ovenRemainingVacTime READ getOvenRemainingVacTime NOTIFY ovenRemainingVacTimeChanged)
    Q_PROPERTY(int ovenLiftPos READ getOvenLiftPos NOTIFY ovenLiftPosChanged)
    Q_PROPERTY(int ovenLastError READ getOvenLastError NOTIFY ovenLastErrorChanged)
    Q_PROPERTY(int ovenCompression READ getOvenCompression NOTIFY ovenCompressionChanged)
    Q_PROPERTY(int ovenNumOfPellets READ getOvenNumOfPellets NOTIFY ovenNumOfPelletsChanged)
    Q_PROPERTY(int ovenCompressionWay READ getOvenCompressionWay NOTIFY ovenCompressionWayChanged)
    Q_PROPERTY(bool ovenStartTempReached READ getOvenStartTempReached NOTIFY ovenStartTempReachedChanged)
    Q_PROPERTY(bool ovenVacuumStart READ getOvenVacuumStart NOTIFY ovenVacuumStartChanged)
    Q_PROPERTY(bool ovenFloodingStart READ getOvenFloodingStart NOTIFY ovenFloodingStartChanged)
    Q_PROPERTY(bool ovenFastCoolDownStart READ getOvenFastCoolDownStart NOTIFY ovenFastCoolDownStartChanged)
    Q_PROPERTY(bool ovenFastCoolDownStop READ getOvenFastCoolDownStop NOTIFY ovenFastCoolDownStopChanged)
    Q_PROPERTY(int ovenPressureDesired READ getOvenPressureDesired NOTIFY ovenPressureDesiredChanged)
    Q_PROPERTY(bool ovenLeastLeakageTest READ getOvenLeastLeakageTest NOTIFY ovenLeastLeakageTestChanged)
    Q_PROPERTY(OvenMainStates ovenMainState READ getOvenMainState NOTIFY ovenMainStateChanged)
    Q_PROPERTY(
        OvenCompressionJoints ovenCompressionJoint READ getOvenCompressionJoint NOTIFY ovenCompressionJointChanged)

public:
    // The oven's core state; 0 to 12 are the oven's own states.
    enum OvenMainStates
    {
        MS_READY = 0,
        MS_STANDBY = 1,
        MS_ERROR = 2,
        MS_RECOVER = 3,
        MS_RUN = 4,
        MS_SHUTDOWN = 5,
        MS_VAC_CALIBRATE = 6,
        MS_PREHEAT = 7,
        MS_COOLING = 8,
        MS_INIT = 9,
        MS_LIFT_RR = 10,
        MS_MOD_UPDATE = 11,
        MS_ESM = 12,
        MS_UNKNOWN = 13,
    };
    Q_ENUM(OvenMainStates)

    enum OvenCompressionJoints
    {
        CJ_Invalid = 0,
        CJ_Pressure1 = 1,
        CJ_Pressure2 = 2,
    };
    Q_ENUM(OvenCompressionJoints)

    enum OvenStandByModes
    {
        SBM_StandbyOff = 0,
        SBM_StandbyOn = 1,
        SBM_StandbyOnFastCool = 2,
    };
    Q_ENUM(OvenStandByModes)

    enum SoundModes
    {
        SDM_Start = 0,
        SDM_Stop = 1,
        SDM_Error = 2,
    };
    Q_ENUM(SoundModes)

    enum OvenUpdateStates
    {
        OUS_Invalid = 0,
        OUS_NoUpFile = 1,
        OUS_NoOven = 2,
        OUS_TransferFailed = 3,
        OUS_TransferStarted = 4,
        OUS_TransferRunning = 5,
        OUS_Success = 6,
    };
    Q_ENUM(OvenUpdateStates)

    enum OvenType
    {
        OT_NotDetected = 0,
        OT_NormalOven = 1,
        OT_PressOven = 2,
        OT_Plorinax = 3,
        OT_Quadrell = 4,
        OT_QuadrellBrenvex = 5,
        OT_QuadrellPlorinax = 6,
        OT_Brenvex310 = 7,
    };
    Q_ENUM(OvenType)

    enum StartBurnIssues
    {
        SBI_VacMode1 = 0,
        SBI_PlorMode1 = 1,
        SBI_PlorMode2 = 2,
        SBI_Success = 3,
    };
    Q_ENUM(StartBurnIssues)

    // Meta-type ids of the enumerations and the ids of the two QML
    // registrations of this unit, made at program start.
    static const int OvenMainStates_QTypeId;
    static const int SoundModes_QTypeId;
    static const int OvenStandByModes_QTypeId;
    static const int OvenCompressionJoints_QTypeId;
    static const int OvenUpdateStates_QTypeId;
    static const int OvenType_QTypeId;
    static const int StartBurn_SBIssuesId;
    static const int QmlOvenEnumId;
    static const int BrandAdditionalInfo_TypeId;

    // The oven value source's instance must exist.
    explicit Oven(QObject* parent);
    ~Oven() override;

    // Asks the oven for its configuration again; when that request went out
    // and autoUpdateAllConfigValues is set, announces every configuration
    // property at once (the reply refills the values later).
    Q_INVOKABLE bool loadActualConfig(bool autoUpdateAllConfigValues = true);
    // Announces every status property.
    Q_INVOKABLE void ovenStatusUpdate();

    // Does nothing for the current number; else stores it and announces it.
    void setOvenNumber(int newOvenNumber);
    Q_INVOKABLE int getOvenNumber();
    Q_INVOKABLE OvenType getOvenType();
    Q_INVOKABLE QString getOvenName();
    Q_INVOKABLE QString getOvenSerialNumber();
    Q_INVOKABLE QString getDateCleanFiring();
    Q_INVOKABLE QString getDateTempJustage();
    Q_INVOKABLE QString getDateVacJustage();
    Q_INVOKABLE QString getDateFirstRun();
    Q_INVOKABLE int getOvenFacTempOffset();
    Q_INVOKABLE int getOvenVacuumCalibration();
    Q_INVOKABLE int getOvenLiftSpeed();
    Q_INVOKABLE int getOvenStandbyTemp();
    Q_INVOKABLE int getOvenUserTempOffset();
    Q_INVOKABLE bool getOvenisCleaningBrand();
    Q_INVOKABLE int getOvenOpMinutes();
    Q_INVOKABLE int getOvenBurningMinutes();
    Q_INVOKABLE int getOvenBurningMinutesMuffel();
    Q_INVOKABLE int getOvenBurningMinutesClean();
    Q_INVOKABLE int getOvenNumberOfProgram();
    Q_INVOKABLE int getOvenNumberOfProgramVac();
    Q_INVOKABLE int getOvenNumberOfProgramPress();
    Q_INVOKABLE int getOvenNumberOfProgramSinter();
    Q_INVOKABLE int getOvenNumberOfProgramSinterSpeed();
    Q_INVOKABLE int getOvenNumberOfProgramCleanFiring();
    Q_INVOKABLE int getOvenNumberOfProgramTempJustage();
    Q_INVOKABLE QString getOvenSoftwareVersion();
    Q_INVOKABLE QString getOvenStartTime();
    Q_INVOKABLE int getOvenEvacTimes();
    Q_INVOKABLE int getOvenWarningOpLimit();
    Q_INVOKABLE int getOvenWarningBurnLimit();
    Q_INVOKABLE int getOvenEcoStandbyTemp();
    Q_INVOKABLE int getOvenMinStandbyTemp();
    Q_INVOKABLE int getOvenMaxStandbyTemp();
    Q_INVOKABLE bool getOvenActiveStandby();
    Q_INVOKABLE int getOvenSoundGroup();
    Q_INVOKABLE bool getOvenIsStartSoundEnabled();
    Q_INVOKABLE bool getOvenIsStopSoundEnabled();
    Q_INVOKABLE bool getOvenIsErrorSoundEnabled();
    Q_INVOKABLE int getOvenCurrentPhaseNumber();
    Q_INVOKABLE int getOvenCurrentUserTemp();
    Q_INVOKABLE int getOvenCurrentRealTemp();
    Q_INVOKABLE int getOvenCurrentHeaterTemp();
    Q_INVOKABLE int getOvenRemainingProgramTime();
    Q_INVOKABLE int getOvenElapsedProgramTime();
    Q_INVOKABLE int getOvenRemainingSectionTime();
    Q_INVOKABLE int getOvenElapsedSectionTime();
    Q_INVOKABLE int getOvenPressure();
    Q_INVOKABLE int getOvenRemainingVacTime();
    Q_INVOKABLE int getOvenLiftPos();
    Q_INVOKABLE int getOvenLastError();
    Q_INVOKABLE int getOvenCompression();
    Q_INVOKABLE int getOvenNumOfPellets();
    Q_INVOKABLE int getOvenCompressionWay();
    Q_INVOKABLE bool getOvenStartTempReached();
    Q_INVOKABLE bool getOvenVacuumStart();
    Q_INVOKABLE bool getOvenFloodingStart();
    Q_INVOKABLE bool getOvenFastCoolDownStart();
    Q_INVOKABLE bool getOvenFastCoolDownStop();
    Q_INVOKABLE int getOvenPressureDesired();
    Q_INVOKABLE bool getOvenLeastLeakageTest();
    Q_INVOKABLE OvenMainStates getOvenMainState();
    Q_INVOKABLE OvenCompressionJoints getOvenCompressionJoint();
    // The oven's missing-module text; the oven is asked for its
    // configuration again on the way.
    Q_INVOKABLE QString getOvenMissingModuleName();
    Q_INVOKABLE OvenBrandAdditionalInfos* getBrandAdditionalInfos();

    // Each sends the value to the oven and announces the property, unless
    // the oven already reports that value.
    void setOvenName(QString value);
    void setOvenSerialNumber(QString value);
    void setOvenFacTempOffset(int value);
    void setOvenLiftSpeed(int value);
    void setOvenStandbyTemp(int value);
    void setOvenUserTempOffset(int value);
    void setOvenIsCleaningBrand(bool value);
    void setOvenWarningOpLimit(int value);
    void setOvenWarningBurnLimit(int value);

    // Commands; the bool results say whether the oven took the request.
    Q_INVOKABLE void ovenLiftUp();
    Q_INVOKABLE void ovenLiftDown();
    Q_INVOKABLE void ovenLiftStop();
    Q_INVOKABLE void ovenLift2Pos(int newPos);
    Q_INVOKABLE void ovenLiftReference();
    Q_INVOKABLE void ovenDisableUpperSwitch();
    // Toggles the standby; announces the active standby when it did.
    Q_INVOKABLE bool changeStandBy();
    Q_INVOKABLE void changeStandByMode(Oven::OvenStandByModes newStandByMode);
    Q_INVOKABLE void stopBrand();
    // Each resets its counter and announces it.
    Q_INVOKABLE void resetBurningHoursMuffel();
    Q_INVOKABLE void resetNumberPrograms();
    Q_INVOKABLE void resetCleaningBrandHours();
    // Shuts the oven down; the connection is dropped once the lift opened.
    Q_INVOKABLE void shutdownOven();
    Q_INVOKABLE void clearErrors();
    Q_INVOKABLE void startVacuumCalibration();
    Q_INVOKABLE void startHeating(int temp);
    Q_INVOKABLE void stopHeating();
    Q_INVOKABLE void setCompressionJoint(Oven::OvenCompressionJoints joint);
    Q_INVOKABLE bool setProgWaitTime(int time);
    Q_INVOKABLE bool startVacuum();
    Q_INVOKABLE bool startFlooding();
    Q_INVOKABLE bool startFastCoolDown();
    Q_INVOKABLE bool stopFastCoolDown();
    Q_INVOKABLE bool setTestSignal();
    Q_INVOKABLE void setLeakageTest(int enable);
    Q_INVOKABLE void wakeUpOven();
    Q_INVOKABLE void sendOvenToSleep();
    Q_INVOKABLE void incrementOvenProgramCounter(QString programType);
    // Gives the oven another slot; it reconnects there. This object keeps
    // its number.
    Q_INVOKABLE void updateOvenNumber(int newOvenNumber);
    // Sends the four sound settings unless the oven reports them already.
    Q_INVOKABLE void setOvenSound(int soundGroup, bool isStartSoundEnabled, bool isStopSoundEnabled,
                                  bool isErrorSoundEnabled);
    // Plays the sound only when this oven has the mode's sound on.
    Q_INVOKABLE void playSound(int soundGroup, Oven::SoundModes soundMode);
    Q_INVOKABLE void testSound(int soundGroup, Oven::SoundModes soundMode);
    // Starts the program unless the oven is too hot for it (the issue is
    // returned and nothing is sent); forceBrand starts it anyway.
    Q_INVOKABLE Oven::StartBurnIssues startBrand(AutoGenIf_Program* program,
                                                 OvenBrandAdditionalInfos* additionalInfos = nullptr,
                                                 bool forceBrand = false);
    // Has the oven take the program in place of the running one.
    Q_INVOKABLE void changeBrand(AutoGenIf_Program* program, OvenBrandAdditionalInfos* additionalInfos = nullptr);
    // Starts the software update of the oven with the update file found for
    // it on the USB stick (Local: in the download folder) and puts its state
    // machine into the update state; from then on the progress is checked
    // each second and reported through qmlOvenProgressChanged until the
    // update has started on the oven (its connection is then dropped a
    // second later) or the transfer failed.
    Q_INVOKABLE Oven::OvenUpdateStates startOvenUpdate();
    Q_INVOKABLE Oven::OvenUpdateStates startOvenUpdateLocal();

public slots:
    // Once a second: after a shutdown asked for here, once the lift stands
    // above 89 %, waits the shutdown pause and drops the connection.
    void handleEndOfShutdownProcess();
    // Once a second: the first time the oven is found disconnected, has the
    // oven list rebuilt and stops watching.
    void checkOvenConnection();

private slots:
    // Drops the oven's connection at the end of an update: the oven restarts
    // with its new software and connects again.
    void doUpdateDisconnect();
    // Once a second during an update from the USB stick (2: from the
    // download folder).
    void checkIoProgressForOven();
    void checkIoProgressForOven2();

signals:
    void ovenNumberIsChanged();
    void ovenTypeIsChanged();
    void ovenNameIsChanged();
    void ovenSerialNumberIsChanged();
    void ovenDateCleanFiringIsChanged();
    void ovenDateTempJustageIsChanged();
    void ovenDateVacJustageIsChanged();
    void ovenDateFirstRunIsChanged();
    void ovenFacTempOffsetIsChanged();
    void ovenLiftSpeedIsChanged();
    void ovenStandbyTempIsChanged();
    void ovenUserTempOffsetIsChanged();
    void ovenIsCleaningBrandIsChanged();
    void ovenOpMinutesChanged();
    void ovenBurningMinutesChanged();
    void ovenBurningMinutesMuffelChanged();
    void ovenBurningMinutesCleanChanged();
    void ovenNumberOfProgramsChanged();
    void ovenNumberOfProgramsVacChanged();
    void ovenNumberOfProgramsPressChanged();
    void ovenNumberOfProgramsSinterChanged();
    void ovenNumberOfProgramsSinterSpeedChanged();
    void ovenNumberOfProgramsCleanFiringChanged();
    void ovenNumberOfProgramsTempJustageChanged();
    void ovenSoftwareVersionChanged();
    void ovenStartTimeChanged();
    void ovenEvacTimesChanged();
    void ovenWarningOpLimitChanged();
    void ovenWarningBurnLimitChanged();
    void ovenEcoStandbyTempChanged();
    void ovenMinStandbyTempChanged();
    void ovenMaxStandbyTempChanged();
    void ovenActiveStandbyChanged();
    void ovenSoundChanged();
    void ovenCurrentPhaseNumberChanged();
    void ovenCurrentUserTempChanged();
    void ovenCurrentRealTempChanged();
    void ovenCurrentHeaterTempChanged();
    void ovenRemainingProgramTimeChanged();
    void ovenElapsedProgramTimeChanged();
    void ovenRemainingSectionTimeChanged();
    void ovenElapsedSectionTimeChanged();
    void ovenPressureChanged();
    void ovenRemainingVacTimeChanged();
    void ovenLiftPosChanged();
    void ovenLastErrorChanged();
    void ovenCompressionChanged();
    void ovenNumOfPelletsChanged();
    void ovenCompressionWayChanged();
    void ovenStartTempReachedChanged();
    void ovenVacuumStartChanged();
    void ovenFloodingStartChanged();
    void ovenFastCoolDownStartChanged();
    void ovenFastCoolDownStopChanged();
    void ovenPressureDesiredChanged();
    void ovenLeastLeakageTestChanged();
    void ovenMainStateChanged();
    void ovenCompressionJointChanged();
    void ovenVacuumCalibrationIsChanged();
    void qmlOvenProgressChanged(int progress, Oven::OvenUpdateStates updateState);

private:
    static OvenValueSource& source();

    // Sends value with send when the getter reports another one, then emits changed.
    template <class Value>
    void write(const Value& value, Value (Oven::*getter)(), void (OvenValueSource::*send)(int, Value),
               void (Oven::*changed)());

    // The request result of the facade: 0 means taken.
    static bool taken(int result) { return result == 0; }

    // Starts the interface box unless it runs already or this oven is a
    // sintering oven; whether the box has been started.
    bool checkIfBox();
    // Switches the oven's interface-box mode on and tells the box the
    // oven's evacuation time, or switches the mode off when the box is not
    // started or does not take the time in three tries. The oven keeps its
    // mode when it has no evacuation time. -1 when the box is not started
    // or the time is missing, else 0.
    int initIfBox();

    // The start of an update with the file found for the oven, the
    // facade's start operation and the progress slot it connects.
    OvenUpdateStates startUpdate(const QString& fileName, int (OvenValueSource::*start)(int, QString),
                                 const char* progressSlot);
    // Reports the progress of the update of that file; disconnects the
    // progress slot once the update has ended.
    void checkUpdateProgress(const QString& fileName, const char* progressSlot);

    int mOvenNumber;
    bool mShutdownRequested;
    OvenBrandAdditionalInfos* mpBrandAdditionalInfos;
    QTimer mDisconnectTimer;
};
