#pragma once

#include "panel/CoreComManager.h"
#include "panel/devices/IOvenClock.h"
#include "panel/oven/KxOvenStateSource.h"
#include "panel/oven/OvenValueSource.h"

#include <QObject>
#include <QQueue>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>

#include <array>
#include <functional>

class DataStoreParser;
class OvenBrandAdditionalInfos;

// The one entry through which the panel reaches its ovens. Every caller
// names an oven by its slot number 0 to 3; the facade looks the connection
// up, checks that it may be used (slot, connected or error-free gate) and
// reads a value of the oven's records or sends a command. A gate that fails
// sends nothing and gives the operation's fallback value. The facade also
// owns the one-second poll that drives the oven state machines, tells the
// oven objects to refresh and watches the interface box.
//
// The program creates the facade once and never deletes it; creating it
// binds the link's port and starts the link's listener. It installs itself
// as the state machines' and the oven objects' source.
class KxUpdater : public QObject, public KxOvenStateSource, public OvenValueSource, public IOvenClock
{
    Q_OBJECT

public:
    static constexpr int mciOvenCount = 4;
    // The core state given for a missing oven (SHUTDOWN).
    static constexpr int mciShutdownState = 5;

    // The facade, created with the link's default configuration on first use
    // unless createInstance came first.
    static KxUpdater* instance();
    // Creates the facade over a new link with this configuration and
    // timing; false, creating nothing, when the facade or the link exists
    // already.
    static bool createInstance(const CoreLinkConfig& config, const CoreLinkTiming& timing);
    // Deletes the facade and then the link, where they exist, so that the
    // next createInstance succeeds (tests start each case on a new link);
    // the state machines and the oven objects are left without a source.
    static void destroyInstance();
    ~KxUpdater() override;

    void emitConnectedOvenChaged() override;
    void emitStatusHasToBeCollected();
    QObject* statusNotifier() override { return this; }

    bool isOvenConnected(int oven) override;
    bool isOvenAvailable(int oven);
    bool loadActualConfig(int oven) override;
    QString getOvenMissingModuleName(int oven) override;

    // Configuration of the oven.
    int getOvenType(int oven) override;
    QString getOvenName(int oven) override;
    QString getOvenSerialNumber(int oven) override;
    QString getDateCleanFiring(int oven) override;
    QString getDateTempJustage(int oven) override;
    QString getDateVacJustage(int oven) override;
    QString getDateFirstRun(int oven) override;
    int getOvenFacTempOffset(int oven) override;
    int getOvenVacuumCalibration(int oven) override;
    int getOvenLiftSpeed(int oven) override;
    int getOvenStandbyTemp(int oven) override;
    int getOvenUserTempOffset(int oven) override;
    int getOvenIsCleaningBrand(int oven) override;
    int getOvenOpMinutes(int oven) override;
    int getOvenBurningMinutes(int oven) override;
    int getOvenBurningMinutesMuffel(int oven) override;
    int getOvenBurningMinutesClean(int oven) override;
    int getOvenNumberOfProgram(int oven) override;
    int getOvenNumberOfProgramVac(int oven) override;
    int getOvenNumberOfProgramPress(int oven) override;
    int getOvenNumberOfProgramSinter(int oven) override;
    int getOvenNumberOfProgramSinterSpeed(int oven) override;
    int getOvenNumberOfProgramCleanFiring(int oven) override;
    int getOvenNumberOfProgramTempJustage(int oven) override;
    QString getOvenSoftwareVersion(int oven) override;
    QString getOvenStartTime(int oven) override;
    int getOvenEvacTimes(int oven) override;
    int getOvenWarningOpLimit(int oven) override;
    int getOvenWarningBurnLimit(int oven) override;
    int getOvenEcoStandbyTemp(int oven) override;
    int getOvenMinStandbyTemp(int oven) override;
    int getOvenMaxStandbyTemp(int oven) override;
    bool getOvenActiveStandby(int oven) override;
    int getOvenSoundGroup(int oven) override;
    bool getOvenIsStartSoundEnabled(int oven) override;
    bool getOvenIsStopSoundEnabled(int oven) override;
    bool getOvenIsErrorSoundEnabled(int oven) override;

    // Status of the oven (temperatures in whole degrees, truncated).
    int getOvenCurrentPhaseNumber(int oven) override;
    int getOvenCurrentUserTemp(int oven) override;
    int getOvenCurrentRealTemp(int oven) override;
    int getOvenCurrentHeaterTemp(int oven) override;
    int getOvenRemainingProgramTime(int oven) override;
    int getOvenElapsedProgramTime(int oven) override;
    int getOvenRemainingSectionTime(int oven) override;
    int getOvenElapsedSectionTime(int oven) override;
    int getOvenPressure(int oven) override;
    int getOvenRemainingVacTime(int oven) override;
    int getOvenLiftPos(int oven) override;
    int getOvenLastError(int oven) override;
    int getOvenCompression(int oven) override;
    int getOvenNumOfPellets(int oven) override;
    int getOvenCompressionWay(int oven) override;
    int getOvenStartTempReached(int oven) override;
    int getOvenVacuumStart(int oven) override;
    int getOvenFloodingStart(int oven) override;
    int getOvenFastCoolDownStart(int oven) override;
    int getOvenFastCoolDownStop(int oven) override;
    int getOvenPressureDesired(int oven) override;
    int getOvenLeastLeakageTest(int oven) override;
    int getOvenMainState(int oven) override;
    int getOvenCompressionJoint(int oven) override;
    // The press force averaged over the last 20 calls at the same joint,
    // less the joint's base force, in hundreds; 0 until 20 samples exist.
    int getAverageCompression(int oven) override;

    // Settings: each needs an error-free oven and sends its setter, which
    // also updates the configuration copy.
    void setOvenName(int oven, QString name) override;
    void setOvenSerialNumber(int oven, QString serialNumber) override;
    void setOvenFacTempOffset(int oven, int offset) override;
    void setOvenLiftSpeed(int oven, int speed) override;
    void setOvenStandbyTemp(int oven, int temperature) override;
    void setOvenUserTempOffset(int oven, int offset) override;
    void setOvenIsCleaningBrand(int oven, bool enabled) override;
    void setOvenWarningOpLimit(int oven, int limit) override;
    void setOvenWarningBurnLimit(int oven, int limit) override;
    void setOvenSound(int oven, int group, bool start, bool stop, bool error) override;
    void incrementOvenProgramCounter(int oven, QString type) override;
    void resetBurningHoursMuffel(int oven) override;
    void resetNumberPrograms(int oven) override;
    void resetCleaningBrandHours(int oven) override;

    // Operating commands of an error-free oven. Their result: 0 when the
    // oven is not connected, its error code when it reports one, else
    // whether the frame went out.
    int ovenLiftUp(int oven) override;
    int ovenLift2Pos(int oven, int position) override;
    int ovenLiftReference(int oven) override;
    int ovenDisableUpperSwitch(int oven) override;
    // Oven::OvenStandByModes; any other mode sends nothing and gives 0.
    int changeStandByMode(int oven, int mode) override;
    // Toggles the standby; true whatever the send's outcome.
    bool changeStandBy(int oven) override;
    int wakeUpOven(int oven) override;
    int sendOvenToSleep(int oven) override;
    // Press ovens only; another type sends nothing and gives its type.
    int startHeating(int oven, int temperature) override;
    // Press ovens: joint 1 is always sent, joint 2 only when the oven is
    // not at joint 2 already; any other case sends nothing.
    int setCompressionJoint(int oven, int joint) override;
    int setLeakageTest(int oven, int enable) override;
    int setIfBoxMode(int oven, int mode) override;
    // Requests of an error-free oven: -1 when the oven cannot take them,
    // else 0 whatever the send's outcome.
    int setProgWaitTime(int oven, int seconds) override;
    int startVacuum(int oven) override;
    int startFlooding(int oven) override;
    int startFastCoolDown(int oven) override;
    int stopFastCoolDown(int oven) override;
    int setTestSignal(int oven) override;
    // Commands that also work while the oven reports an error; 0 when the
    // oven is not connected, else whether the frame went out.
    int clearErrors(int oven) override;
    int shutdownOven(int oven) override;
    // Empties the oven's running program and stops it.
    int stopBrand(int oven) override;
    // Needs only a ready connection in the slot.
    int startVacuumCalibration(int oven) override;

    // Stores the program map {kind name: kind object} as the oven's running
    // program, compiles it, downloads it with the job data (null: none) and,
    // after the start pause, starts it once the oven accepted the download.
    // Nothing is stored or sent without a ready connection or a kind.
    // Blocks the calling thread for the pause and the oven's reply.
    void startBrand(int oven, const QVariantMap& program, const QString kind,
                    OvenBrandAdditionalInfos* jobData) override;
    // The same without the start, for a connected oven that reports no
    // error; otherwise nothing is stored or sent.
    void changeBrand(int oven, const QVariantMap& program, const QString kind,
                     OvenBrandAdditionalInfos* jobData) override;

    // Tells the oven its new slot, waits, then drops the connection so that
    // the oven reconnects into that slot; -1 for an oven that is not
    // connected. Blocks the calling thread for the link's renumber wait.
    int updateOvenNumber(int oven, int newNumber) override;
    // Drops the oven's connection; the oven connects again by itself.
    void reconnectOven(int oven) override;
    void publishOvenType(int oven) override;

    // The oven software update. The start copies the file of that name from
    // the USB stick (Local: from the download folder) into the oven, "/data"
    // for the ovens of types 4 to 6, "/tmp" for the others; an oven of type
    // 4 to 6 takes only the board's update files, any other name fails the
    // transfer at once. 0 for an oven that is not connected, else 2 after
    // the start pause. The progress is [percent, state]: [0, 0] for an oven
    // that is not connected, [0, 1] once the transfer failed, [tenths / 10,
    // 3] while it runs; once the oven has the whole file the progress waits
    // the execute pause, tells the oven to start the update and gives
    // [100, 4]. Both block the calling thread for their pause.
    int startOvenUpdate(int oven, QString fileName) override;
    int startOvenUpdateLocal(int oven, QString fileName) override;
    QVariantList getUpdateProgress(int oven, QString fileName) override;

    // Sends the current time to every oven that holds a slot.
    void setDateTimeOfAllOvens() override;
    bool getIfBoxInitialized() const override { return mbIfBoxInitialized; }
    void setIfBoxInitialized(bool initialized) override;
    QVector<QVariantMap> getRunningPrograms() override { return mRunningPrograms; }
    // Stores a copy of the map as the oven's running program; an oven
    // number outside 0 to 3 is ignored.
    void setRunningProgram(int oven, const QVariantMap& program) override;
    void setDataStore(DataStoreParser* dataStore) { mpDataStore = dataStore; }
    DataStoreParser* dataStore() const { return mpDataStore; }
    // Panel type 2 for the device type "Medira2", else 4.
    void setPanelTypeFromDeviceType(const QString& deviceType);
    QVariantList restoreProgram(int oven);

    // Lift and preheating commands of the heat state. Error-code results: 0
    // for an oven that is not connected, the oven's error byte while it
    // reports one, else whether the command went out; stopHeating gives the
    // facade type of an oven that is no press oven and sends nothing.
    int ovenLiftDown(int oven) override;
    int ovenLiftStop(int oven) override;
    int stopHeating(int oven) override;
    int heatStopIntervalMs() override;

    int shutdownReconnectPauseMs() override;

signals:
    void connectedOvenChaged();
    void statusHasToBeCollected();

public slots:
    void stop();
    void start();

private slots:
    void update();
    // Switches the interface-box mode of every oven off while the box has
    // failed three or more status exchanges in a row.
    void pollIfBoxStatus();

private:
    using Connection = CoreComManager::Connection;
    using Core = OZR_BRX2::CBrx2Core;

    KxUpdater();

    // The ready connection in the oven's slot, else null.
    Connection slotCore(int oven) const;
    // The slot's connection while its socket is open, else null.
    Connection connectedCore(int oven) const;
    // The connected connection while the oven reports no error, else null.
    Connection errorFreeCore(int oven) const;
    bool isPressOven(int oven);
    // Starts the copy of the update file from the source folder (below
    // the system root); the start's result.
    int startUpdateFrom(int oven, const QString& fileName, const QString& sourceFolder);
    // Stores, compiles and downloads the program; false when the kind has
    // no compiler (the program stays stored, nothing is sent).
    bool downloadProgram(Core& core, int oven, const QVariantMap& program, const QString& kind,
                         OvenBrandAdditionalInfos* jobData, bool traceSections);

    // The facade's command results (see the declarations above).
    int errorCodeResult(int oven, const std::function<bool(Core&)>& send);
    int sendFlagResult(int oven, const std::function<bool(Core&)>& send);
    void sendErrorFree(int oven, const std::function<bool(Core&)>& send);
    int connectedResult(int oven, const std::function<bool(Core&)>& send);
    // Reads the configuration copy again where a command left it stale,
    // unless the oven is calibrating its vacuum or shut down.
    void refreshStaleConfigs();

    template <class Value> Value readConnected(int oven, Value fallback, const std::function<Value(const Core&)>& read);
    template <class Value> Value readErrorFree(int oven, Value fallback, const std::function<Value(const Core&)>& read);
    // An error-free reading that warns when the oven cannot give it.
    int readErrorFreeOrWarn(int oven, const std::function<int(const Core&)>& read);

    static KxUpdater* s_instance;

    QTimer mTimer;
    QVector<QVariantMap> mRunningPrograms;
    CoreComManager* mpServer;
    DataStoreParser* mpDataStore;
    bool mbIfBoxInitialized;
    // The press-force samples and the joint they were taken at, per oven.
    std::array<QQueue<int>, mciOvenCount> mCompressionSamples;
    std::array<int, mciOvenCount> mCompressionJoints;
};
