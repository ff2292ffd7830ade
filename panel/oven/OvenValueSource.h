#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

class OvenBrandAdditionalInfos;
class QObject;

// What the QML oven objects read from and write to the ovens: one operation
// per per-oven value or command they use, each taking the oven number 0 to
// 3 first and named like the facade operation that provides it. The facade
// implements it; the oven objects use the process's one instance, which is
// set before the first oven object is made.
class OvenValueSource
{
public:
    virtual ~OvenValueSource() = default;

    static OvenValueSource* instance();
    // Makes source the process's instance (the caller keeps ownership).
    static void setInstance(OvenValueSource* source);

    // The object that emits the once-a-second signal statusHasToBeCollected().
    virtual QObject* statusNotifier() = 0;
    // Announces that the set of connected ovens may have changed.
    virtual void emitConnectedOvenChaged() = 0;
    virtual bool isOvenConnected(int oven) = 0;
    // Asks the oven for its configuration record again.
    virtual bool loadActualConfig(int oven) = 0;
    virtual QString getOvenMissingModuleName(int oven) = 0;

    // Configuration of the oven.
    virtual int getOvenType(int oven) = 0;
    virtual QString getOvenName(int oven) = 0;
    virtual QString getOvenSerialNumber(int oven) = 0;
    virtual QString getDateCleanFiring(int oven) = 0;
    virtual QString getDateTempJustage(int oven) = 0;
    virtual QString getDateVacJustage(int oven) = 0;
    virtual QString getDateFirstRun(int oven) = 0;
    virtual int getOvenFacTempOffset(int oven) = 0;
    virtual int getOvenVacuumCalibration(int oven) = 0;
    virtual int getOvenLiftSpeed(int oven) = 0;
    virtual int getOvenStandbyTemp(int oven) = 0;
    virtual int getOvenUserTempOffset(int oven) = 0;
    virtual int getOvenIsCleaningBrand(int oven) = 0;
    virtual int getOvenOpMinutes(int oven) = 0;
    virtual int getOvenBurningMinutes(int oven) = 0;
    virtual int getOvenBurningMinutesMuffel(int oven) = 0;
    virtual int getOvenBurningMinutesClean(int oven) = 0;
    virtual int getOvenNumberOfProgram(int oven) = 0;
    virtual int getOvenNumberOfProgramVac(int oven) = 0;
    virtual int getOvenNumberOfProgramPress(int oven) = 0;
    virtual int getOvenNumberOfProgramSinter(int oven) = 0;
    virtual int getOvenNumberOfProgramSinterSpeed(int oven) = 0;
    virtual int getOvenNumberOfProgramCleanFiring(int oven) = 0;
    virtual int getOvenNumberOfProgramTempJustage(int oven) = 0;
    virtual QString getOvenSoftwareVersion(int oven) = 0;
    virtual QString getOvenStartTime(int oven) = 0;
    virtual int getOvenEvacTimes(int oven) = 0;
    virtual int getOvenWarningOpLimit(int oven) = 0;
    virtual int getOvenWarningBurnLimit(int oven) = 0;
    virtual int getOvenEcoStandbyTemp(int oven) = 0;
    virtual int getOvenMinStandbyTemp(int oven) = 0;
    virtual int getOvenMaxStandbyTemp(int oven) = 0;
    virtual bool getOvenActiveStandby(int oven) = 0;
    virtual int getOvenSoundGroup(int oven) = 0;
    virtual bool getOvenIsStartSoundEnabled(int oven) = 0;
    virtual bool getOvenIsStopSoundEnabled(int oven) = 0;
    virtual bool getOvenIsErrorSoundEnabled(int oven) = 0;

    // Status of the oven (temperatures in whole degrees).
    virtual int getOvenCurrentPhaseNumber(int oven) = 0;
    virtual int getOvenCurrentUserTemp(int oven) = 0;
    virtual int getOvenCurrentRealTemp(int oven) = 0;
    virtual int getOvenCurrentHeaterTemp(int oven) = 0;
    virtual int getOvenRemainingProgramTime(int oven) = 0;
    virtual int getOvenElapsedProgramTime(int oven) = 0;
    virtual int getOvenRemainingSectionTime(int oven) = 0;
    virtual int getOvenElapsedSectionTime(int oven) = 0;
    virtual int getOvenPressure(int oven) = 0;
    virtual int getOvenRemainingVacTime(int oven) = 0;
    virtual int getOvenLiftPos(int oven) = 0;
    virtual int getOvenLastError(int oven) = 0;
    virtual int getOvenCompression(int oven) = 0;
    virtual int getOvenNumOfPellets(int oven) = 0;
    virtual int getOvenCompressionWay(int oven) = 0;
    virtual int getOvenStartTempReached(int oven) = 0;
    virtual int getOvenVacuumStart(int oven) = 0;
    virtual int getOvenFloodingStart(int oven) = 0;
    virtual int getOvenFastCoolDownStart(int oven) = 0;
    virtual int getOvenFastCoolDownStop(int oven) = 0;
    virtual int getOvenPressureDesired(int oven) = 0;
    virtual int getOvenLeastLeakageTest(int oven) = 0;
    virtual int getOvenMainState(int oven) = 0;
    virtual int getOvenCompressionJoint(int oven) = 0;

    // Settings sent to the oven.
    virtual void setOvenName(int oven, QString name) = 0;
    virtual void setOvenSerialNumber(int oven, QString serialNumber) = 0;
    virtual void setOvenFacTempOffset(int oven, int offset) = 0;
    virtual void setOvenLiftSpeed(int oven, int speed) = 0;
    virtual void setOvenStandbyTemp(int oven, int temperature) = 0;
    virtual void setOvenUserTempOffset(int oven, int offset) = 0;
    virtual void setOvenIsCleaningBrand(int oven, bool enabled) = 0;
    virtual void setOvenWarningOpLimit(int oven, int limit) = 0;
    virtual void setOvenWarningBurnLimit(int oven, int limit) = 0;
    virtual void setOvenSound(int oven, int group, bool start, bool stop, bool error) = 0;
    virtual void incrementOvenProgramCounter(int oven, QString type) = 0;
    virtual void resetBurningHoursMuffel(int oven) = 0;
    virtual void resetNumberPrograms(int oven) = 0;
    virtual void resetCleaningBrandHours(int oven) = 0;

    // Commands. The int results are the facade's: error code or send flag
    // for the operating commands, 0 for an accepted request.
    virtual int ovenLiftUp(int oven) = 0;
    virtual int ovenLiftDown(int oven) = 0;
    virtual int ovenLiftStop(int oven) = 0;
    virtual int ovenLift2Pos(int oven, int position) = 0;
    virtual int ovenLiftReference(int oven) = 0;
    virtual int ovenDisableUpperSwitch(int oven) = 0;
    virtual bool changeStandBy(int oven) = 0;
    virtual int changeStandByMode(int oven, int mode) = 0;
    virtual int stopBrand(int oven) = 0;
    virtual int shutdownOven(int oven) = 0;
    virtual int clearErrors(int oven) = 0;
    virtual int startVacuumCalibration(int oven) = 0;
    virtual int startHeating(int oven, int temperature) = 0;
    virtual int stopHeating(int oven) = 0;
    virtual int setCompressionJoint(int oven, int joint) = 0;
    virtual int setProgWaitTime(int oven, int seconds) = 0;
    virtual int startVacuum(int oven) = 0;
    virtual int startFlooding(int oven) = 0;
    virtual int startFastCoolDown(int oven) = 0;
    virtual int stopFastCoolDown(int oven) = 0;
    virtual int setTestSignal(int oven) = 0;
    virtual int setLeakageTest(int oven, int enable) = 0;
    virtual int wakeUpOven(int oven) = 0;
    virtual int sendOvenToSleep(int oven) = 0;
    virtual int updateOvenNumber(int oven, int newNumber) = 0;
    // Drops the oven's connection; the oven connects again by itself.
    virtual void reconnectOven(int oven) = 0;
    // The program map {kind name: kind object} with its job data (may be
    // null) to start, or to take in place of the running one.
    virtual void startBrand(int oven, const QVariantMap& program, const QString kind,
                            OvenBrandAdditionalInfos* jobData) = 0;
    virtual void changeBrand(int oven, const QVariantMap& program, const QString kind,
                             OvenBrandAdditionalInfos* jobData) = 0;
    // How long a shut-down oven is given before its connection is dropped.
    virtual int shutdownReconnectPauseMs() = 0;

    // The oven software update: the start of the copy of the named update
    // file from the USB stick (Local: from the download folder) into the
    // oven, 0 for an oven that is not connected, else 2; the progress as
    // [percent, state] with the state 0 (not connected), 1 (failed), 3
    // (running) or 4 (copied and the update started on the oven).
    virtual int startOvenUpdate(int oven, QString fileName) = 0;
    virtual int startOvenUpdateLocal(int oven, QString fileName) = 0;
    virtual QVariantList getUpdateProgress(int oven, QString fileName) = 0;

    // The interface box: whether it was started (panel-wide, at most once
    // per process), and the oven's interface-box mode (command 37; 0 off,
    // 1 on).
    virtual bool getIfBoxInitialized() const = 0;
    virtual void setIfBoxInitialized(bool initialized) = 0;
    virtual int setIfBoxMode(int oven, int mode) = 0;

private:
    static OvenValueSource* s_instance;
};
