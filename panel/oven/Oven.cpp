/*
 * Binds one oven number to the shared oven value source: each getter forwards to the source with
 * mOvenNumber, the enumeration getters map out-of-range raw values onto an unknown or invalid
 * member, and most setters go through write, which skips unchanged values. The constructor hooks
 * two slots to the source's statusHasToBeCollected signal, one that ends a requested shutdown and
 * one that watches the connection. An update start adds a third, progress slot, which is removed
 * again when the update is done or has failed. setOvenNumber also runs the interface-box setup for
 * the new number. The static initializers below register the enumerations with the meta-type
 * system and with QML.
 */
#include "panel/oven/Oven.h"

#include "panel/oven/OvenBrandAdditionalInfos.h"
#include "panel/DebugHelper.h"
#include "panel/devices/SoundManager.h"
#include "panel/oven/IfBoxCom.h"
#include "panel/oven/KxUpdateManager.h"
#include "panel/oven/OvenBrandProgram.h"
#include "panel/oven/OvenValueSource.h"

#include <QDebug>
#include <QtQml>

#include <chrono>
#include <iostream>
#include <thread>

// These registrations run during static initialization of this unit; the stored ids exist so the
// calls have a place to run.
const int Oven::OvenMainStates_QTypeId = qRegisterMetaType<Oven::OvenMainStates>("Oven::OvenMainStates");
const int Oven::SoundModes_QTypeId = qRegisterMetaType<Oven::SoundModes>("Oven::SoundModes");
const int Oven::OvenStandByModes_QTypeId = qRegisterMetaType<Oven::OvenStandByModes>("Oven::OvenStandByModes");
const int Oven::OvenCompressionJoints_QTypeId =
    qRegisterMetaType<Oven::OvenCompressionJoints>("Oven::OvenCompressionJoints");
const int Oven::OvenUpdateStates_QTypeId = qRegisterMetaType<Oven::OvenUpdateStates>("Oven::OvenUpdateStates");
const int Oven::OvenType_QTypeId = qRegisterMetaType<Oven::OvenType>("Oven::OvenType");
const int Oven::StartBurn_SBIssuesId = qRegisterMetaType<Oven::StartBurnIssues>("Oven::StartBurnIssues");
// Makes the enumerations readable from QML under the module OvenEnums, while QML cannot create the
// object; the string is the error reported on such an attempt.
const int Oven::QmlOvenEnumId =
    qmlRegisterUncreatableType<Oven>("OvenEnums", 1, 0, "OvenEnums", QStringLiteral("something went wrong"));
// The additional-infos type is registered under the QML name Oven in its own module, also
// uncreatable from QML.
const int Oven::BrandAdditionalInfo_TypeId = qmlRegisterUncreatableType<OvenBrandAdditionalInfos>(
    "OvenBrandAdditionalInfos", 1, 0, "Oven", QStringLiteral("unexpected error"));

namespace {
// The core state an oven reports before its first status arrives.
const int mciCoreStateNotYetReported = 219;
// The warmest chamber temperature at which a sintering oven shows it in
// place of its set point.
const int mciSinterChamberDisplayLimit = 219;
// The highest lift position, in percent, at which a shut-down oven is
// still kept connected.
const int mciShutdownLiftLimit = 89;
// The facade's update start result for a started transfer and for an oven
// that is not connected, and its progress states.
const int mciUpdateStarted = 2;
const int mciUpdateNoOven = 0;
const int mciUpdateFailed = 1;
const int mciUpdateRunning = 3;
const int mciUpdateDone = 4;
// The oven restarts with its new software; its connection is dropped this
// long after the update has been started.
const int mciUpdateDisconnectMs = 1000;
// Tries to hand the interface box an oven's evacuation time.
const int mciIfBoxTries = 3;
// Values written through setIfBoxMode for this oven's number.
const int mciIfBoxModeOff = 0;
const int mciIfBoxModeOn = 1;

// Shorthand for the global debug flag that gates most diagnostic output below.
bool debugging()
{
    return DebugHelper::instance()->isDebuggingActivated();
}
} // namespace

// mOvenNumber starts at -1, so the first setOvenNumber with a real number always differs and runs
// initIfBox; the infos object gets this as its QObject parent.
Oven::Oven(QObject* parent)
    : QObject(parent)
    , mOvenNumber(-1)
    , mShutdownRequested(false)
    , mpBrandAdditionalInfos(new OvenBrandAdditionalInfos(this))
    , mDisconnectTimer()
{
    // Single shot, so a finished update drops the connection once rather than at every interval.
    mDisconnectTimer.setSingleShot(true);
    // Both slots listen to the same signal; checkOvenConnection later disconnects only itself, and
    // no code here disconnects the shutdown handler.
    connect(source().statusNotifier(), SIGNAL(statusHasToBeCollected()), this, SLOT(handleEndOfShutdownProcess()));
    connect(source().statusNotifier(), SIGNAL(statusHasToBeCollected()), this, SLOT(checkOvenConnection()));
    connect(&mDisconnectTimer, &QTimer::timeout, this, &Oven::doUpdateDisconnect);
}

Oven::~Oven()
{
    // The infos object is also a QObject child of this; deleting it here removes it from the child
    // list first, so the QObject destructor does not delete it again.
    delete mpBrandAdditionalInfos;
    mpBrandAdditionalInfos = nullptr;
}

OvenValueSource& Oven::source()
{
    // The source singleton must exist before any Oven method runs; Q_ASSERT checks that only in
    // debug builds.
    OvenValueSource* instance = OvenValueSource::instance();
    Q_ASSERT(instance);
    return *instance;
}

bool Oven::loadActualConfig(bool autoUpdateAllConfigValues)
{
    const bool requested = source().loadActualConfig(mOvenNumber);
    // When the request could not be sent, no signal fires and the views keep showing the values
    // they already have; the flag only controls the announcing, not the request.
    if (requested && autoUpdateAllConfigValues) {
        emit ovenNumberIsChanged();
        emit ovenTypeIsChanged();
        emit ovenNameIsChanged();
        emit ovenSerialNumberIsChanged();
        emit ovenDateCleanFiringIsChanged();
        emit ovenDateTempJustageIsChanged();
        emit ovenDateVacJustageIsChanged();
        emit ovenDateFirstRunIsChanged();
        emit ovenFacTempOffsetIsChanged();
        emit ovenLiftSpeedIsChanged();
        emit ovenStandbyTempIsChanged();
        emit ovenUserTempOffsetIsChanged();
        emit ovenIsCleaningBrandIsChanged();
        emit ovenOpMinutesChanged();
        emit ovenBurningMinutesChanged();
        emit ovenBurningMinutesMuffelChanged();
        emit ovenBurningMinutesCleanChanged();
        emit ovenNumberOfProgramsChanged();
        emit ovenNumberOfProgramsVacChanged();
        emit ovenNumberOfProgramsPressChanged();
        emit ovenNumberOfProgramsSinterChanged();
        emit ovenNumberOfProgramsSinterSpeedChanged();
        emit ovenNumberOfProgramsCleanFiringChanged();
        emit ovenNumberOfProgramsTempJustageChanged();
        emit ovenSoftwareVersionChanged();
        emit ovenStartTimeChanged();
        emit ovenEvacTimesChanged();
        emit ovenWarningOpLimitChanged();
        emit ovenWarningBurnLimitChanged();
        emit ovenEcoStandbyTempChanged();
        emit ovenMinStandbyTempChanged();
        emit ovenMaxStandbyTempChanged();
        emit ovenActiveStandbyChanged();
        emit ovenSoundChanged();
        emit ovenVacuumCalibrationIsChanged();
    }
    return requested;
}

// The heater temperature and the press travel come after the status proper,
// so that their bindings refresh on the same call.
void Oven::ovenStatusUpdate()
{
    // Every status property is announced on each call, changed or not; QML then re-reads each
    // getter, and each getter queries the source again.
    emit ovenCurrentPhaseNumberChanged();
    emit ovenCurrentUserTempChanged();
    emit ovenCurrentRealTempChanged();
    emit ovenRemainingProgramTimeChanged();
    emit ovenElapsedProgramTimeChanged();
    emit ovenRemainingSectionTimeChanged();
    emit ovenElapsedSectionTimeChanged();
    emit ovenPressureChanged();
    emit ovenRemainingVacTimeChanged();
    emit ovenLiftPosChanged();
    emit ovenLastErrorChanged();
    emit ovenCompressionChanged();
    emit ovenNumOfPelletsChanged();
    emit ovenStartTempReachedChanged();
    emit ovenVacuumStartChanged();
    emit ovenFloodingStartChanged();
    emit ovenFastCoolDownStartChanged();
    emit ovenFastCoolDownStopChanged();
    emit ovenPressureDesiredChanged();
    emit ovenLeastLeakageTestChanged();
    emit ovenMainStateChanged();
    emit ovenCompressionJointChanged();
    emit ovenCurrentHeaterTempChanged();
    emit ovenCompressionWayChanged();
}

void Oven::setOvenNumber(int newOvenNumber)
{
    // The early return keeps a repeated assignment of the same number from re-running the blocking
    // interface-box setup.
    if (newOvenNumber == mOvenNumber)
        return;
    mOvenNumber = newOvenNumber;
    // The box setup runs before the signal, so whatever mode initIfBox writes for the new number
    // is already in place when bindings react; its result is ignored here.
    initIfBox();
    emit ovenNumberIsChanged();
}

// The box is started at most once per process, by the first oven that is
// no sintering oven; the sintering ovens do not use it.
bool Oven::checkIfBox()
{
    // For the two sintering types, or once the box counts as initialized, nothing is started and
    // the stored flag is returned as it is.
    const int type = source().getOvenType(mOvenNumber);
    if (type != OT_Plorinax && type != OT_QuadrellPlorinax && !source().getIfBoxInitialized()) {
        IfBoxCom* const box = IfBoxCom::GetInstance();
        // With no box instance the flag stays unchanged, so the result is false unless another
        // oven already started the box.
        if (box) {
            const bool started = box->Start();
            if (debugging())
                qDebug() << " pExec->Start in checkIfBox is:  " << started;
            // A failed Start stores false, so the next call, from this or another oven, tries to
            // start it again.
            source().setIfBoxInitialized(started);
        }
    }
    return source().getIfBoxInitialized();
}

// Runs on the GUI thread; each try blocks it for the box's reply.
int Oven::initIfBox()
{
    if (debugging())
        qDebug() << "initIfBox for ovennumber: " << mOvenNumber;
    // Without a started box the mode is forced off and -1 is returned.
    if (!checkIfBox()) {
        if (debugging())
            qDebug() << "CheckIfBox is false ";
        source().setIfBoxMode(mOvenNumber, mciIfBoxModeOff);
        return -1;
    }
    const int evacuationTime = source().getOvenEvacTimes(mOvenNumber);
    if (debugging())
        qDebug() << "CheckIfBox is true with time: " << evacuationTime;
    if (evacuationTime <= 0)
        return -1;
    // The mode goes on before the box is asked and is switched off again only after every try
    // failed; a missing box instance at this point leaves the mode on and returns 0.
    source().setIfBoxMode(mOvenNumber, mciIfBoxModeOn);
    IfBoxCom* const box = IfBoxCom::GetInstance();
    if (!box)
        return 0;
    if (debugging())
        qDebug() << "pExec != NULL ";
    // Up to three blocking tries; the first acknowledged RunCommand ends the setup with the mode
    // on, and the box's answer value is not used.
    for (int tries = 1; tries <= mciIfBoxTries; ++tries) {
        int answer = 0;
        if (box->RunCommand(N_COMMAND_EVACTIME_SET, mOvenNumber, answer))
            return 0;
        if (debugging())
            qDebug() << "RunCommand(N_COMMAND_EVACTIME_SET, oven) is not true: " << tries;
    }
    // Three refusals switch the mode off, yet the result is 0, the same as for an acknowledged
    // time.
    source().setIfBoxMode(mOvenNumber, mciIfBoxModeOff);
    return 0;
}

int Oven::getOvenNumber()
{
    return mOvenNumber;
}

Oven::OvenType Oven::getOvenType()
{
    const int type = source().getOvenType(mOvenNumber);
    // Only raw values 1 to 6 pass as they are; every other value, 0 included, is logged and
    // reported as OT_NotDetected.
    if (type >= OT_NormalOven && type <= OT_QuadrellPlorinax)
        return static_cast<OvenType>(type);
    qDebug() << "Invalid Oven Number !!";
    return OT_NotDetected;
}

int Oven::getOvenCurrentUserTemp()
{
    const int type = source().getOvenType(mOvenNumber);
    // Sintering ovens show the measured chamber temperature while it is at or below 219; example:
    // chamber 150 returns 150, chamber 400 returns the user temperature from the source. Other
    // types always get the user temperature.
    if (type == OT_Plorinax || type == OT_QuadrellPlorinax) {
        const int chamber = source().getOvenCurrentRealTemp(mOvenNumber);
        if (chamber <= mciSinterChamberDisplayLimit)
            return chamber;
    }
    return source().getOvenCurrentUserTemp(mOvenNumber);
}

Oven::OvenMainStates Oven::getOvenMainState()
{
    const int state = source().getOvenMainState(mOvenNumber);
    // Raw values 0 to 12 map one to one onto the enumeration; any other value, 13 included,
    // becomes MS_UNKNOWN.
    if (state >= MS_READY && state <= MS_ESM)
        return static_cast<OvenMainStates>(state);
    // 219 stands for a core state not reported yet, so it becomes MS_UNKNOWN without a log line
    // and the log stays quiet until the first status.
    if (state != mciCoreStateNotYetReported && DebugHelper::instance()->isDebuggingActivated())
        qDebug() << "GetState of Oven " << mOvenNumber << " is no valid state (" << state << ")";
    return MS_UNKNOWN;
}

Oven::OvenCompressionJoints Oven::getOvenCompressionJoint()
{
    const int joint = source().getOvenCompressionJoint(mOvenNumber);
    // Raw 0 to 2 pass through; any other value is reported as CJ_Invalid, the same result as a raw
    // 0.
    if (joint >= CJ_Invalid && joint <= CJ_Pressure2)
        return static_cast<OvenCompressionJoints>(joint);
    if (DebugHelper::instance()->isDebuggingActivated())
        qDebug() << "GetCompressionJoint of Oven " << mOvenNumber << " is no valid Joint (" << joint << ")";
    return CJ_Invalid;
}

QString Oven::getOvenName()
{
    return source().getOvenName(mOvenNumber);
}

QString Oven::getOvenSerialNumber()
{
    return source().getOvenSerialNumber(mOvenNumber);
}

QString Oven::getDateCleanFiring()
{
    return source().getDateCleanFiring(mOvenNumber);
}

QString Oven::getDateTempJustage()
{
    return source().getDateTempJustage(mOvenNumber);
}

QString Oven::getDateVacJustage()
{
    return source().getDateVacJustage(mOvenNumber);
}

QString Oven::getDateFirstRun()
{
    return source().getDateFirstRun(mOvenNumber);
}

int Oven::getOvenFacTempOffset()
{
    return source().getOvenFacTempOffset(mOvenNumber);
}

int Oven::getOvenVacuumCalibration()
{
    return source().getOvenVacuumCalibration(mOvenNumber);
}

int Oven::getOvenLiftSpeed()
{
    return source().getOvenLiftSpeed(mOvenNumber);
}

int Oven::getOvenStandbyTemp()
{
    return source().getOvenStandbyTemp(mOvenNumber);
}

int Oven::getOvenUserTempOffset()
{
    return source().getOvenUserTempOffset(mOvenNumber);
}

bool Oven::getOvenisCleaningBrand()
{
    // Any nonzero raw value reads as true; the other flag getters below that compare with 0 work
    // the same way.
    return source().getOvenIsCleaningBrand(mOvenNumber) != 0;
}

int Oven::getOvenOpMinutes()
{
    return source().getOvenOpMinutes(mOvenNumber);
}

int Oven::getOvenBurningMinutes()
{
    return source().getOvenBurningMinutes(mOvenNumber);
}

int Oven::getOvenBurningMinutesMuffel()
{
    return source().getOvenBurningMinutesMuffel(mOvenNumber);
}

int Oven::getOvenBurningMinutesClean()
{
    return source().getOvenBurningMinutesClean(mOvenNumber);
}

int Oven::getOvenNumberOfProgram()
{
    return source().getOvenNumberOfProgram(mOvenNumber);
}

int Oven::getOvenNumberOfProgramVac()
{
    return source().getOvenNumberOfProgramVac(mOvenNumber);
}

int Oven::getOvenNumberOfProgramPress()
{
    return source().getOvenNumberOfProgramPress(mOvenNumber);
}

int Oven::getOvenNumberOfProgramSinter()
{
    return source().getOvenNumberOfProgramSinter(mOvenNumber);
}

int Oven::getOvenNumberOfProgramSinterSpeed()
{
    return source().getOvenNumberOfProgramSinterSpeed(mOvenNumber);
}

int Oven::getOvenNumberOfProgramCleanFiring()
{
    return source().getOvenNumberOfProgramCleanFiring(mOvenNumber);
}

int Oven::getOvenNumberOfProgramTempJustage()
{
    return source().getOvenNumberOfProgramTempJustage(mOvenNumber);
}

QString Oven::getOvenSoftwareVersion()
{
    return source().getOvenSoftwareVersion(mOvenNumber);
}

QString Oven::getOvenStartTime()
{
    return source().getOvenStartTime(mOvenNumber);
}

int Oven::getOvenEvacTimes()
{
    return source().getOvenEvacTimes(mOvenNumber);
}

int Oven::getOvenWarningOpLimit()
{
    return source().getOvenWarningOpLimit(mOvenNumber);
}

int Oven::getOvenWarningBurnLimit()
{
    return source().getOvenWarningBurnLimit(mOvenNumber);
}

int Oven::getOvenEcoStandbyTemp()
{
    return source().getOvenEcoStandbyTemp(mOvenNumber);
}

int Oven::getOvenMinStandbyTemp()
{
    return source().getOvenMinStandbyTemp(mOvenNumber);
}

int Oven::getOvenMaxStandbyTemp()
{
    return source().getOvenMaxStandbyTemp(mOvenNumber);
}

bool Oven::getOvenActiveStandby()
{
    return source().getOvenActiveStandby(mOvenNumber);
}

int Oven::getOvenSoundGroup()
{
    return source().getOvenSoundGroup(mOvenNumber);
}

bool Oven::getOvenIsStartSoundEnabled()
{
    return source().getOvenIsStartSoundEnabled(mOvenNumber);
}

bool Oven::getOvenIsStopSoundEnabled()
{
    return source().getOvenIsStopSoundEnabled(mOvenNumber);
}

bool Oven::getOvenIsErrorSoundEnabled()
{
    return source().getOvenIsErrorSoundEnabled(mOvenNumber);
}

int Oven::getOvenCurrentPhaseNumber()
{
    return source().getOvenCurrentPhaseNumber(mOvenNumber);
}

int Oven::getOvenCurrentRealTemp()
{
    return source().getOvenCurrentRealTemp(mOvenNumber);
}

int Oven::getOvenCurrentHeaterTemp()
{
    return source().getOvenCurrentHeaterTemp(mOvenNumber);
}

int Oven::getOvenRemainingProgramTime()
{
    return source().getOvenRemainingProgramTime(mOvenNumber);
}

int Oven::getOvenElapsedProgramTime()
{
    return source().getOvenElapsedProgramTime(mOvenNumber);
}

int Oven::getOvenRemainingSectionTime()
{
    return source().getOvenRemainingSectionTime(mOvenNumber);
}

int Oven::getOvenElapsedSectionTime()
{
    return source().getOvenElapsedSectionTime(mOvenNumber);
}

int Oven::getOvenPressure()
{
    return source().getOvenPressure(mOvenNumber);
}

int Oven::getOvenRemainingVacTime()
{
    return source().getOvenRemainingVacTime(mOvenNumber);
}

int Oven::getOvenLiftPos()
{
    return source().getOvenLiftPos(mOvenNumber);
}

int Oven::getOvenLastError()
{
    return source().getOvenLastError(mOvenNumber);
}

int Oven::getOvenCompression()
{
    return source().getOvenCompression(mOvenNumber);
}

int Oven::getOvenNumOfPellets()
{
    return source().getOvenNumOfPellets(mOvenNumber);
}

int Oven::getOvenCompressionWay()
{
    return source().getOvenCompressionWay(mOvenNumber);
}

bool Oven::getOvenStartTempReached()
{
    return source().getOvenStartTempReached(mOvenNumber) != 0;
}

bool Oven::getOvenVacuumStart()
{
    return source().getOvenVacuumStart(mOvenNumber) != 0;
}

bool Oven::getOvenFloodingStart()
{
    return source().getOvenFloodingStart(mOvenNumber) != 0;
}

bool Oven::getOvenFastCoolDownStart()
{
    return source().getOvenFastCoolDownStart(mOvenNumber) != 0;
}

bool Oven::getOvenFastCoolDownStop()
{
    return source().getOvenFastCoolDownStop(mOvenNumber) != 0;
}

int Oven::getOvenPressureDesired()
{
    return source().getOvenPressureDesired(mOvenNumber);
}

bool Oven::getOvenLeastLeakageTest()
{
    return source().getOvenLeastLeakageTest(mOvenNumber) != 0;
}

QString Oven::getOvenMissingModuleName()
{
    return source().getOvenMissingModuleName(mOvenNumber);
}

OvenBrandAdditionalInfos* Oven::getBrandAdditionalInfos()
{
    // The object belongs to this Oven and is deleted with it; callers must not delete it.
    return mpBrandAdditionalInfos;
}

template <class Value>
void Oven::write(const Value& value, Value (Oven::*getter)(), void (OvenValueSource::*send)(int, Value),
                 void (Oven::*changed)())
{
    // The getter reads the source, so the value is compared with what the source currently holds;
    // an equal value sends nothing and emits nothing.
    if ((this->*getter)() == value)
        return;
    (source().*send)(mOvenNumber, value);
    // The signal fires right after sending, without waiting for the oven; bindings then re-read
    // the getter and see whatever the source holds at that moment.
    emit(this->*changed)();
}

void Oven::setOvenName(QString value)
{
    // The name is compared as a whole string; an identical name returns without any traffic to the
    // oven.
    write(value, &Oven::getOvenName, &OvenValueSource::setOvenName, &Oven::ovenNameIsChanged);
}

void Oven::setOvenSerialNumber(QString value)
{
    write(value, &Oven::getOvenSerialNumber, &OvenValueSource::setOvenSerialNumber, &Oven::ovenSerialNumberIsChanged);
}

void Oven::setOvenFacTempOffset(int value)
{
    write(value, &Oven::getOvenFacTempOffset, &OvenValueSource::setOvenFacTempOffset,
          &Oven::ovenFacTempOffsetIsChanged);
}

void Oven::setOvenLiftSpeed(int value)
{
    write(value, &Oven::getOvenLiftSpeed, &OvenValueSource::setOvenLiftSpeed, &Oven::ovenLiftSpeedIsChanged);
}

void Oven::setOvenStandbyTemp(int value)
{
    write(value, &Oven::getOvenStandbyTemp, &OvenValueSource::setOvenStandbyTemp, &Oven::ovenStandbyTempIsChanged);
}

void Oven::setOvenUserTempOffset(int value)
{
    write(value, &Oven::getOvenUserTempOffset, &OvenValueSource::setOvenUserTempOffset,
          &Oven::ovenUserTempOffsetIsChanged);
}

void Oven::setOvenIsCleaningBrand(bool value)
{
    // The bool is compared with getOvenisCleaningBrand, which maps any nonzero raw value to true;
    // example: sending true to an oven reporting 2 sends nothing.
    write(value, &Oven::getOvenisCleaningBrand, &OvenValueSource::setOvenIsCleaningBrand,
          &Oven::ovenIsCleaningBrandIsChanged);
}

void Oven::setOvenWarningOpLimit(int value)
{
    write(value, &Oven::getOvenWarningOpLimit, &OvenValueSource::setOvenWarningOpLimit,
          &Oven::ovenWarningOpLimitChanged);
}

void Oven::setOvenWarningBurnLimit(int value)
{
    write(value, &Oven::getOvenWarningBurnLimit, &OvenValueSource::setOvenWarningBurnLimit,
          &Oven::ovenWarningBurnLimitChanged);
}

void Oven::ovenLiftUp()
{
    // The lift commands only hand the oven number through and emit nothing; the views see the
    // effect with the next status announce.
    source().ovenLiftUp(mOvenNumber);
}

void Oven::ovenLiftDown()
{
    source().ovenLiftDown(mOvenNumber);
}

void Oven::ovenLiftStop()
{
    source().ovenLiftStop(mOvenNumber);
}

void Oven::ovenLift2Pos(int newPos)
{
    source().ovenLift2Pos(mOvenNumber, newPos);
}

void Oven::ovenLiftReference()
{
    source().ovenLiftReference(mOvenNumber);
}

void Oven::ovenDisableUpperSwitch()
{
    source().ovenDisableUpperSwitch(mOvenNumber);
}

bool Oven::changeStandBy()
{
    const bool changed = source().changeStandBy(mOvenNumber);
    // Unlike the plain commands, a toggle the source reports as done is announced at once, without
    // waiting for the status.
    if (changed)
        emit ovenActiveStandbyChanged();
    return changed;
}

void Oven::changeStandByMode(Oven::OvenStandByModes newStandByMode)
{
    source().changeStandByMode(mOvenNumber, newStandByMode);
}

void Oven::stopBrand()
{
    source().stopBrand(mOvenNumber);
}

void Oven::resetBurningHoursMuffel()
{
    source().resetBurningHoursMuffel(mOvenNumber);
    // Each reset is announced right after the request; the getter then reads whatever the source
    // holds at that moment.
    emit ovenBurningMinutesMuffelChanged();
}

void Oven::resetNumberPrograms()
{
    source().resetNumberPrograms(mOvenNumber);
    emit ovenNumberOfProgramsChanged();
}

void Oven::resetCleaningBrandHours()
{
    source().resetCleaningBrandHours(mOvenNumber);
    emit ovenBurningMinutesCleanChanged();
}

void Oven::shutdownOven()
{
    // The flag is set before the request, so handleEndOfShutdownProcess can act on the lift
    // position from the next status on.
    mShutdownRequested = true;
    source().shutdownOven(mOvenNumber);
}

void Oven::clearErrors()
{
    // Written to standard output whatever the debug flag.
    std::cout << "============= Oven::clearErrors()" << std::endl;
    source().clearErrors(mOvenNumber);
}

void Oven::startVacuumCalibration()
{
    source().startVacuumCalibration(mOvenNumber);
}

void Oven::startHeating(int temp)
{
    source().startHeating(mOvenNumber, temp);
}

void Oven::stopHeating()
{
    source().stopHeating(mOvenNumber);
}

void Oven::setCompressionJoint(Oven::OvenCompressionJoints joint)
{
    source().setCompressionJoint(mOvenNumber, joint);
}

bool Oven::setProgWaitTime(int time)
{
    // taken turns the facade's 0 into true; every other result code becomes false.
    return taken(source().setProgWaitTime(mOvenNumber, time));
}

bool Oven::startVacuum()
{
    return taken(source().startVacuum(mOvenNumber));
}

bool Oven::startFlooding()
{
    return taken(source().startFlooding(mOvenNumber));
}

bool Oven::startFastCoolDown()
{
    return taken(source().startFastCoolDown(mOvenNumber));
}

bool Oven::stopFastCoolDown()
{
    return taken(source().stopFastCoolDown(mOvenNumber));
}

bool Oven::setTestSignal()
{
    return taken(source().setTestSignal(mOvenNumber));
}

void Oven::setLeakageTest(int enable)
{
    source().setLeakageTest(mOvenNumber, enable);
}

void Oven::wakeUpOven()
{
    source().wakeUpOven(mOvenNumber);
}

void Oven::sendOvenToSleep()
{
    source().sendOvenToSleep(mOvenNumber);
}

void Oven::incrementOvenProgramCounter(QString programType)
{
    source().incrementOvenProgramCounter(mOvenNumber, programType);
}

void Oven::updateOvenNumber(int newOvenNumber)
{
    // Only the source is told about the new slot; mOvenNumber stays as it is, so later calls of
    // this object keep using the old number until setOvenNumber changes it.
    if (newOvenNumber != mOvenNumber)
        source().updateOvenNumber(mOvenNumber, newOvenNumber);
}

void Oven::setOvenSound(int soundGroup, bool isStartSoundEnabled, bool isStopSoundEnabled, bool isErrorSoundEnabled)
{
    // All four settings are compared; a change in any one of them sends all four and emits the
    // single ovenSoundChanged that the four sound properties share.
    if (getOvenSoundGroup() == soundGroup && getOvenIsStartSoundEnabled() == isStartSoundEnabled &&
        getOvenIsStopSoundEnabled() == isStopSoundEnabled && getOvenIsErrorSoundEnabled() == isErrorSoundEnabled)
        return;
    source().setOvenSound(mOvenNumber, soundGroup, isStartSoundEnabled, isStopSoundEnabled, isErrorSoundEnabled);
    emit ovenSoundChanged();
}

void Oven::playSound(int soundGroup, Oven::SoundModes soundMode)
{
    // The oven number goes to the sound manager here, while testSound plays the group and mode
    // without any oven number.
    SoundManager::instance()->playSound(mOvenNumber, soundGroup, soundMode);
}

void Oven::testSound(int soundGroup, Oven::SoundModes soundMode)
{
    SoundManager::instance()->testSound(soundGroup, soundMode);
}

// The chamber temperature is read before the program writes its edits, as
// the check compares the oven as it was when the start was asked for.
Oven::StartBurnIssues Oven::startBrand(AutoGenIf_Program* program, OvenBrandAdditionalInfos* additionalInfos,
                                       bool forceBrand)
{
    const int chamberTemp = getOvenCurrentRealTemp();
    const OvenBrandProgram brand(program);
    // An invalid program is only logged; the result is SBI_Success and nothing is sent to the
    // oven.
    if (!brand.isValid()) {
        qDebug() << "No valid Program!";
        return SBI_Success;
    }
    // startIssue decides from the chamber temperature read above; with forceBrand any issue is
    // ignored and the program is sent all the same.
    const StartBurnIssues issue = brand.startIssue(chamberTemp);
    if (issue != SBI_Success && !forceBrand)
        return issue;
    // The source gets the program as OvenBrandProgram converts it and its kind name, plus the
    // caller's additional infos, which may be null.
    source().startBrand(mOvenNumber, brand.facadeProgram(), brand.kindName(), additionalInfos);
    return SBI_Success;
}

void Oven::changeBrand(AutoGenIf_Program* program, OvenBrandAdditionalInfos* additionalInfos)
{
    // Unlike startBrand there is no temperature check; an invalid program is logged and nothing is
    // sent.
    const OvenBrandProgram brand(program);
    if (!brand.isValid()) {
        qDebug() << "No valid Program!";
        return;
    }
    source().changeBrand(mOvenNumber, brand.facadeProgram(), brand.kindName(), additionalInfos);
}

Oven::OvenUpdateStates Oven::startOvenUpdate()
{
    // Both update starts share startUpdate and differ in the file lookup, the start operation and
    // the progress slot; each progress slot looks the file up the same way, so it asks about the
    // same file its start used.
    return startUpdate(KxUpdateManager::instance()->findUpdateFile(mOvenNumber), &OvenValueSource::startOvenUpdate,
                       SLOT(checkIoProgressForOven()));
}

Oven::OvenUpdateStates Oven::startOvenUpdateLocal()
{
    return startUpdate(KxUpdateManager::instance()->findUpdateFileLocal(mOvenNumber),
                       &OvenValueSource::startOvenUpdateLocal, SLOT(checkIoProgressForOven2()));
}

Oven::OvenUpdateStates Oven::startUpdate(const QString& fileName, int (OvenValueSource::*start)(int, QString),
                                         const char* progressSlot)
{
    // When no file is found, the source is never called.
    if (fileName.isEmpty())
        return OUS_NoUpFile;
    // Result mapping: 0 gives OUS_NoOven, 2 starts the progress watch, and every other value, 1
    // included, gives OUS_Invalid.
    const int result = (source().*start)(mOvenNumber, fileName);
    if (result == mciUpdateNoOven)
        return OUS_NoOven;
    if (result != mciUpdateStarted)
        return OUS_Invalid;
    // The update event goes out only for a transfer the source reports as started.
    KxUpdateManager::instance()->sendUpdateEvent(mOvenNumber);
    // The slot is connected by its SLOT string so that checkUpdateProgress can disconnect exactly
    // this connection; a second start before the first has ended connects it a second time, and
    // each status then runs it twice.
    connect(source().statusNotifier(), SIGNAL(statusHasToBeCollected()), this, progressSlot);
    return OUS_TransferStarted;
}

void Oven::checkIoProgressForOven()
{
    // The file is looked up again on each status so that the progress query names the file the
    // start used, as long as the lookup still finds it.
    checkUpdateProgress(KxUpdateManager::instance()->findUpdateFile(mOvenNumber), SLOT(checkIoProgressForOven()));
}

void Oven::checkIoProgressForOven2()
{
    checkUpdateProgress(KxUpdateManager::instance()->findUpdateFileLocal(mOvenNumber), SLOT(checkIoProgressForOven2()));
}

// A missing oven (state 0) changes nothing: the slot keeps polling.
void Oven::checkUpdateProgress(const QString& fileName, const char* progressSlot)
{
    const QVariantList progress = source().getUpdateProgress(mOvenNumber, fileName);
    // The list holds the percentage at index 0 and the state at index 1; QList::value gives an
    // invalid QVariant, read as 0, for a missing index, so a short list falls to the default case.
    const int percent = progress.value(0).toInt();
    switch (progress.value(1).toInt()) {
    // Done: report success, stop polling and start the single-shot timer that drops the connection
    // 1000 ms later.
    case mciUpdateDone:
        emit qmlOvenProgressChanged(percent, OUS_Success);
        disconnect(source().statusNotifier(), SIGNAL(statusHasToBeCollected()), this, progressSlot);
        mDisconnectTimer.start(mciUpdateDisconnectMs);
        break;
    // Running keeps the slot connected, so the next status reports again.
    case mciUpdateRunning:
        emit qmlOvenProgressChanged(percent, OUS_TransferRunning);
        break;
    // Failed: report and stop polling; no reconnect is scheduled.
    case mciUpdateFailed:
        emit qmlOvenProgressChanged(percent, OUS_TransferFailed);
        disconnect(source().statusNotifier(), SIGNAL(statusHasToBeCollected()), this, progressSlot);
        break;
    default:
        break;
    }
}

void Oven::doUpdateDisconnect()
{
    // Runs once from the single-shot timer after an update reported as done.
    source().reconnectOven(mOvenNumber);
}

// Blocks the GUI thread for the pause: the oven is given the time to finish
// its shutdown before the connection goes.
void Oven::handleEndOfShutdownProcess()
{
    // Nothing happens until a shutdown was requested here and the lift position exceeds 89;
    // example: 89 keeps waiting, 90 proceeds.
    if (!mShutdownRequested || getOvenLiftPos() <= mciShutdownLiftLimit)
        return;
    // The pause length comes from the source; sleep_for stops all event handling on this thread
    // for that time.
    std::this_thread::sleep_for(std::chrono::milliseconds(source().shutdownReconnectPauseMs()));
    source().reconnectOven(mOvenNumber);
    // The flag is cleared only after reconnecting, so one shutdown request leads to one reconnect.
    mShutdownRequested = false;
}

void Oven::checkOvenConnection()
{
    // While the oven stays connected, each status costs one query and nothing else.
    if (source().isOvenConnected(mOvenNumber))
        return;
    if (DebugHelper::instance()->isDebuggingActivated())
        qDebug() << "Oven with Number: " << mOvenNumber << " was disconnected!!!!!";
    source().emitConnectedOvenChaged();
    // Disconnecting right after the first announce means a lasting disconnect announces once per
    // Oven object, not on every status.
    disconnect(source().statusNotifier(), SIGNAL(statusHasToBeCollected()), this, SLOT(checkOvenConnection()));
}
