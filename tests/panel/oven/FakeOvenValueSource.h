/*
 * Being a QObject lets the fake return itself as statusNotifier and own the statusHasToBeCollected
 * signal. A test fills the table with set(), runs the code under test, and then compares reads()
 * and sent() with the expected order, calling clear() between steps. Its public fields steer
 * connection, config loading and the shutdown pause, and count the calls that leave no log entry.
 * The table is keyed by operation name only, so one value answers every oven.
 */
#pragma once

#include "panel/oven/OvenValueSource.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>

// An oven value source for the tests: every value is read from a table by
// the name of its operation (0 when not set), every sent setting and
// command is recorded (a command's result is the table's value of its
// name), and the once-a-second signal is emitted by hand. It makes
// itself the process's instance while it exists.
class FakeOvenValueSource : public QObject, public OvenValueSource
{
    Q_OBJECT

public:
    // Registers this object as the OvenValueSource instance.
    FakeOvenValueSource();
    // Clears the instance, so nothing refers to the fake once it is gone.
    ~FakeOvenValueSource() override;

    // The value that operation name returns for every oven.
    void set(const QString& name, const QVariant& value) { m_values[name] = value; }
    // The ovens asked for, one entry "name oven" per read, in order.
    QStringList reads() const { return m_reads; }
    // The settings sent, one entry "name oven value" each, in order.
    QStringList sent() const { return m_sent; }
    // Only the two logs are emptied; the table, the counters and the fields stay.
    void clear();

    // Returned for every oven; each call is still logged as a read.
    bool connected = true;
    // The result of every loadActualConfig, which is also logged as a read.
    bool configRequestResult = true;
    // Counts loadActualConfig calls; clear does not reset it.
    int configRequests = 0;
    // Counts emitConnectedOvenChaged calls, which add no log entry.
    int connectedOvenChagedCount = 0;
    // What shutdownReconnectPauseMs returns; 0 unless a test sets it.
    int shutdownPauseMs = 0;
    // The panel-wide interface-box flag; its writes are recorded as
    // "setIfBoxInitialized value".
    bool ifBoxInitialized = false;
    // The program and job data of the last startBrand or changeBrand.
    QVariantMap lastProgram;
    // Null until the first startBrand or changeBrand.
    OvenBrandAdditionalInfos* lastJobData = nullptr;

    // The object the code under test connects to for statusHasToBeCollected.
    QObject* statusNotifier() override { return this; }
    // Only the counter changes; neither log records the call.
    void emitConnectedOvenChaged() override { ++connectedOvenChagedCount; }
    bool isOvenConnected(int oven) override;
    bool loadActualConfig(int oven) override;

    // String getters give "0" for an unset name, because the table's default is the integer 0.
    QString getOvenMissingModuleName(int oven) override { return read("getOvenMissingModuleName", oven).toString(); }
    // Integer getters give 0 for an unset name; each call appends "name oven" to reads.
    int getOvenType(int oven) override { return read("getOvenType", oven).toInt(); }
    QString getOvenName(int oven) override { return read("getOvenName", oven).toString(); }
    QString getOvenSerialNumber(int oven) override { return read("getOvenSerialNumber", oven).toString(); }
    QString getDateCleanFiring(int oven) override { return read("getDateCleanFiring", oven).toString(); }
    QString getDateTempJustage(int oven) override { return read("getDateTempJustage", oven).toString(); }
    QString getDateVacJustage(int oven) override { return read("getDateVacJustage", oven).toString(); }
    QString getDateFirstRun(int oven) override { return read("getDateFirstRun", oven).toString(); }
    int getOvenFacTempOffset(int oven) override { return read("getOvenFacTempOffset", oven).toInt(); }
    int getOvenVacuumCalibration(int oven) override { return read("getOvenVacuumCalibration", oven).toInt(); }
    int getOvenLiftSpeed(int oven) override { return read("getOvenLiftSpeed", oven).toInt(); }
    int getOvenStandbyTemp(int oven) override { return read("getOvenStandbyTemp", oven).toInt(); }
    int getOvenUserTempOffset(int oven) override { return read("getOvenUserTempOffset", oven).toInt(); }
    int getOvenIsCleaningBrand(int oven) override { return read("getOvenIsCleaningBrand", oven).toInt(); }
    int getOvenOpMinutes(int oven) override { return read("getOvenOpMinutes", oven).toInt(); }
    int getOvenBurningMinutes(int oven) override { return read("getOvenBurningMinutes", oven).toInt(); }
    int getOvenBurningMinutesMuffel(int oven) override { return read("getOvenBurningMinutesMuffel", oven).toInt(); }
    int getOvenBurningMinutesClean(int oven) override { return read("getOvenBurningMinutesClean", oven).toInt(); }
    int getOvenNumberOfProgram(int oven) override { return read("getOvenNumberOfProgram", oven).toInt(); }
    int getOvenNumberOfProgramVac(int oven) override { return read("getOvenNumberOfProgramVac", oven).toInt(); }
    int getOvenNumberOfProgramPress(int oven) override { return read("getOvenNumberOfProgramPress", oven).toInt(); }
    int getOvenNumberOfProgramSinter(int oven) override { return read("getOvenNumberOfProgramSinter", oven).toInt(); }
    // Same pattern as the other getters, only broken over lines.
    int getOvenNumberOfProgramSinterSpeed(int oven) override
    {
        return read("getOvenNumberOfProgramSinterSpeed", oven).toInt();
    }
    int getOvenNumberOfProgramCleanFiring(int oven) override
    {
        return read("getOvenNumberOfProgramCleanFiring", oven).toInt();
    }
    int getOvenNumberOfProgramTempJustage(int oven) override
    {
        return read("getOvenNumberOfProgramTempJustage", oven).toInt();
    }
    QString getOvenSoftwareVersion(int oven) override { return read("getOvenSoftwareVersion", oven).toString(); }
    QString getOvenStartTime(int oven) override { return read("getOvenStartTime", oven).toString(); }
    int getOvenEvacTimes(int oven) override { return read("getOvenEvacTimes", oven).toInt(); }
    int getOvenWarningOpLimit(int oven) override { return read("getOvenWarningOpLimit", oven).toInt(); }
    int getOvenWarningBurnLimit(int oven) override { return read("getOvenWarningBurnLimit", oven).toInt(); }
    int getOvenEcoStandbyTemp(int oven) override { return read("getOvenEcoStandbyTemp", oven).toInt(); }
    int getOvenMinStandbyTemp(int oven) override { return read("getOvenMinStandbyTemp", oven).toInt(); }
    int getOvenMaxStandbyTemp(int oven) override { return read("getOvenMaxStandbyTemp", oven).toInt(); }
    // Bool getters give false for an unset name.
    bool getOvenActiveStandby(int oven) override { return read("getOvenActiveStandby", oven).toBool(); }
    int getOvenSoundGroup(int oven) override { return read("getOvenSoundGroup", oven).toInt(); }
    bool getOvenIsStartSoundEnabled(int oven) override { return read("getOvenIsStartSoundEnabled", oven).toBool(); }
    bool getOvenIsStopSoundEnabled(int oven) override { return read("getOvenIsStopSoundEnabled", oven).toBool(); }
    bool getOvenIsErrorSoundEnabled(int oven) override { return read("getOvenIsErrorSoundEnabled", oven).toBool(); }
    // The live values are read the same way; a value set once applies to every oven index.
    int getOvenCurrentPhaseNumber(int oven) override { return read("getOvenCurrentPhaseNumber", oven).toInt(); }
    int getOvenCurrentUserTemp(int oven) override { return read("getOvenCurrentUserTemp", oven).toInt(); }
    int getOvenCurrentRealTemp(int oven) override { return read("getOvenCurrentRealTemp", oven).toInt(); }
    int getOvenCurrentHeaterTemp(int oven) override { return read("getOvenCurrentHeaterTemp", oven).toInt(); }
    int getOvenRemainingProgramTime(int oven) override { return read("getOvenRemainingProgramTime", oven).toInt(); }
    int getOvenElapsedProgramTime(int oven) override { return read("getOvenElapsedProgramTime", oven).toInt(); }
    int getOvenRemainingSectionTime(int oven) override { return read("getOvenRemainingSectionTime", oven).toInt(); }
    int getOvenElapsedSectionTime(int oven) override { return read("getOvenElapsedSectionTime", oven).toInt(); }
    int getOvenPressure(int oven) override { return read("getOvenPressure", oven).toInt(); }
    int getOvenRemainingVacTime(int oven) override { return read("getOvenRemainingVacTime", oven).toInt(); }
    int getOvenLiftPos(int oven) override { return read("getOvenLiftPos", oven).toInt(); }
    int getOvenLastError(int oven) override { return read("getOvenLastError", oven).toInt(); }
    int getOvenCompression(int oven) override { return read("getOvenCompression", oven).toInt(); }
    int getOvenNumOfPellets(int oven) override { return read("getOvenNumOfPellets", oven).toInt(); }
    int getOvenCompressionWay(int oven) override { return read("getOvenCompressionWay", oven).toInt(); }
    int getOvenStartTempReached(int oven) override { return read("getOvenStartTempReached", oven).toInt(); }
    int getOvenVacuumStart(int oven) override { return read("getOvenVacuumStart", oven).toInt(); }
    int getOvenFloodingStart(int oven) override { return read("getOvenFloodingStart", oven).toInt(); }
    int getOvenFastCoolDownStart(int oven) override { return read("getOvenFastCoolDownStart", oven).toInt(); }
    int getOvenFastCoolDownStop(int oven) override { return read("getOvenFastCoolDownStop", oven).toInt(); }
    int getOvenPressureDesired(int oven) override { return read("getOvenPressureDesired", oven).toInt(); }
    int getOvenLeastLeakageTest(int oven) override { return read("getOvenLeastLeakageTest", oven).toInt(); }
    // Unset gives 0, unlike FakeOvenStateSource, whose ovens start at state 5.
    int getOvenMainState(int oven) override { return read("getOvenMainState", oven).toInt(); }
    int getOvenCompressionJoint(int oven) override { return read("getOvenCompressionJoint", oven).toInt(); }
    // Setters log "name oven value" using QVariant's text, so a string appears as given.
    void setOvenName(int oven, QString value) override { record("setOvenName", oven, value); }
    void setOvenSerialNumber(int oven, QString value) override { record("setOvenSerialNumber", oven, value); }
    void setOvenFacTempOffset(int oven, int value) override { record("setOvenFacTempOffset", oven, value); }
    void setOvenLiftSpeed(int oven, int value) override { record("setOvenLiftSpeed", oven, value); }
    void setOvenStandbyTemp(int oven, int value) override { record("setOvenStandbyTemp", oven, value); }
    void setOvenUserTempOffset(int oven, int value) override { record("setOvenUserTempOffset", oven, value); }
    // A bool value is logged as "true" or "false".
    void setOvenIsCleaningBrand(int oven, bool value) override { record("setOvenIsCleaningBrand", oven, value); }
    void setOvenWarningOpLimit(int oven, int value) override { record("setOvenWarningOpLimit", oven, value); }
    void setOvenWarningBurnLimit(int oven, int value) override { record("setOvenWarningBurnLimit", oven, value); }
    void setOvenSound(int oven, int group, bool start, bool stop, bool error) override;
    // The program type string is logged as the value.
    void incrementOvenProgramCounter(int oven, QString type) override
    {
        record("incrementOvenProgramCounter", oven, type);
    }
    // Reset commands have no argument; they log "name oven", and their table value is discarded.
    void resetBurningHoursMuffel(int oven) override { command("resetBurningHoursMuffel", oven); }
    void resetNumberPrograms(int oven) override { command("resetNumberPrograms", oven); }
    void resetCleaningBrandHours(int oven) override { command("resetCleaningBrandHours", oven); }

    // Lift commands return the table value for their name, 0 when unset.
    int ovenLiftUp(int oven) override { return command("ovenLiftUp", oven); }
    int ovenLiftDown(int oven) override { return command("ovenLiftDown", oven); }
    int ovenLiftStop(int oven) override { return command("ovenLiftStop", oven); }
    // The target position is appended to the entry as its argument.
    int ovenLift2Pos(int oven, int position) override { return command("ovenLift2Pos", oven, position); }
    int ovenLiftReference(int oven) override { return command("ovenLiftReference", oven); }
    int ovenDisableUpperSwitch(int oven) override { return command("ovenDisableUpperSwitch", oven); }
    // True only when the table holds a non-zero value for changeStandBy; unset gives false.
    bool changeStandBy(int oven) override { return command("changeStandBy", oven) != 0; }
    int changeStandByMode(int oven, int mode) override { return command("changeStandByMode", oven, mode); }
    int stopBrand(int oven) override { return command("stopBrand", oven); }
    int shutdownOven(int oven) override { return command("shutdownOven", oven); }
    int clearErrors(int oven) override { return command("clearErrors", oven); }
    int startVacuumCalibration(int oven) override { return command("startVacuumCalibration", oven); }
    // The temperature is appended, as in "startHeating 0 850".
    int startHeating(int oven, int temperature) override { return command("startHeating", oven, temperature); }
    int stopHeating(int oven) override { return command("stopHeating", oven); }
    int setCompressionJoint(int oven, int joint) override { return command("setCompressionJoint", oven, joint); }
    // Logged as "setProgWaitTime oven seconds", the same text FakeOvenStateSource records.
    int setProgWaitTime(int oven, int seconds) override { return command("setProgWaitTime", oven, seconds); }
    int startVacuum(int oven) override { return command("startVacuum", oven); }
    int startFlooding(int oven) override { return command("startFlooding", oven); }
    int startFastCoolDown(int oven) override { return command("startFastCoolDown", oven); }
    int stopFastCoolDown(int oven) override { return command("stopFastCoolDown", oven); }
    int setTestSignal(int oven) override { return command("setTestSignal", oven); }
    // The enable value is logged as a number.
    int setLeakageTest(int oven, int enable) override { return command("setLeakageTest", oven, enable); }
    int wakeUpOven(int oven) override { return command("wakeUpOven", oven); }
    int sendOvenToSleep(int oven) override { return command("sendOvenToSleep", oven); }
    int updateOvenNumber(int oven, int newNumber) override { return command("updateOvenNumber", oven, newNumber); }
    // Logged like a command; the table value is dropped.
    void reconnectOven(int oven) override { command("reconnectOven", oven); }
    // Logs "startBrand oven kind" and keeps the program and pointer in lastProgram and
    // lastJobData.
    void startBrand(int oven, const QVariantMap& program, const QString kind,
                    OvenBrandAdditionalInfos* jobData) override;
    // Logs "changeBrand oven kind" and overwrites the same two fields.
    void changeBrand(int oven, const QVariantMap& program, const QString kind,
                     OvenBrandAdditionalInfos* jobData) override;
    // Returns the field directly, with no log entry.
    int shutdownReconnectPauseMs() override { return shutdownPauseMs; }
    // The file name is the logged argument, and the table value for the name is the result.
    int startOvenUpdate(int oven, QString fileName) override { return command("startOvenUpdate", oven, fileName); }
    int startOvenUpdateLocal(int oven, QString fileName) override
    {
        return command("startOvenUpdateLocal", oven, fileName);
    }
    // Recorded as "getUpdateProgress oven fileName"; the table's list.
    QVariantList getUpdateProgress(int oven, QString fileName) override;
    // Reads the field without logging, unlike the other getters.
    bool getIfBoxInitialized() const override { return ifBoxInitialized; }
    // Logs the new value as 1 or 0 and stores it.
    void setIfBoxInitialized(bool initialized) override;
    // The mode is appended, and the table value for setIfBoxMode is the result.
    int setIfBoxMode(int oven, int mode) override { return command("setIfBoxMode", oven, mode); }

signals:
    // None of the fake's own methods emit this; a test emits it on the object statusNotifier
    // returns.
    void statusHasToBeCollected();

private:
    // Appends "name oven" to the read log, then returns the table value, which defaults to the
    // integer 0.
    QVariant read(const QString& name, int oven);
    // Appends "name oven value", with the value as its QVariant text.
    void record(const QString& name, int oven, const QVariant& value);
    // Records "name oven" (with the argument when there is one) and gives
    // the table's value of name.
    int command(const QString& name, int oven, const QVariant& argument = QVariant());

    // One value per operation name, shared by every oven.
    QHash<QString, QVariant> m_values;
    // One entry per getter call, in call order.
    QStringList m_reads;
    // One entry per setting, command or brand call, in call order.
    QStringList m_sent;
};
