/*
 * Acts as the panel's facade to the ovens: a lazily created instance that owns the poll timer and
 * turns oven numbers 0 to 3 into connections from the CoreComManager slot table. Requests go
 * through three gates of rising strictness: slotCore (a ready slot), connectedCore (also
 * connected) and errorFreeCore (also no error). Getters read the connection's cached values and
 * return a fixed fallback when the gate fails. Setters and commands send through one of four
 * result helpers, each mapping the outcome to a different return convention. Each timer tick
 * refreshes stale configurations, polls the oven state machines, asks for status collection and
 * checks the interface box.
 */
#include "panel/KxUpdater.h"

#include "core_comp/CoreProtocol.h"
#include "panel/BurnTaskData.h"
#include "panel/CBrx2Core.h"
#include "panel/DebugHelper.h"
#include "panel/KxDataModel.h"
#include "panel/ProgramCompilers.h"
#include "panel/oven/IfBoxCom.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "panel/oven/Oven.h"

#include <QDateTime>
#include <QtDebug>

#include <cstdio>

#include <chrono>
#include <thread>

// Set by instance() and cleared by destroyInstance().
KxUpdater* KxUpdater::s_instance = nullptr;

using OZR_BRX2::BurnTaskData;
using OZR_BRX2::DownloadReply;

namespace {

// Facade type of a press oven.
constexpr int kPressOven = Oven::OT_PressOven;
// Status values given for a missing oven.
constexpr int kNoRequestState = 255;
// Board revisions above this carry a wider major number.
constexpr quint64 kWideRevisionLimit = 1667442447ULL;
// The number of force readings averaged by getAverageCompression.
constexpr int kCompressionSamples = 20;
// On a Medira2 panel, getOvenLastError reports oven error 120 as 121.
constexpr int kPanelTypeMedira2Error = 121;
constexpr int kErrorShownAsMedira2Error = 120;
// The bounds setOvenLiftSpeed clamps a requested speed to.
constexpr int kLowestLiftSpeed = 0;
constexpr int kHighestLiftSpeed = 100;
// Failed status exchanges in a row after which the ovens leave the
// interface-box mode.
constexpr int kIfBoxFailureLimit = 3;
// The interface-box mode every oven is set to once the box fails too often.
constexpr int kIfBoxModeOff = 0;

// Tenths of a degree to whole degrees, truncated toward zero.
int wholeDegrees(std::int32_t tenths)
{
    // For example 825 gives 82 and -825 gives -82.
    return static_cast<int>(tenths / 10.0);
}

QString latin1(const std::string& text)
{
    // c_str hands over a NUL-terminated string, so the text ends at its first NUL byte.
    return QString::fromLatin1(text.c_str());
}

QString utf8(const std::string& text)
{
    return QString::fromUtf8(text.c_str());
}

// The board's type code as the facade's oven type; 0 for an unknown code.
int facadeType(int typeCode)
{
    // Board codes 0 to 5 become facade types 1 to 6; code 2, for example, gives 3.
    return (typeCode >= 0 && typeCode <= 5) ? typeCode + 1 : Oven::OT_NotDetected;
}

// The offset getAverageCompression subtracts from the mean force: 3000 for joint 1, 5000 for joint
// 2, and 0 for any other joint.
int compressionBase(int joint)
{
    if (joint == 1)
        return 3000;
    if (joint == 2)
        return 5000;
    return 0;
}

} // namespace

KxUpdater* KxUpdater::instance()
{
    // Creating the facade also creates the CoreComManager with its default link configuration when
    // createInstance has not done so first; no lock guards the check.
    if (!s_instance)
        s_instance = new KxUpdater();
    return s_instance;
}

bool KxUpdater::createInstance(const CoreLinkConfig& config, const CoreLinkTiming& timing)
{
    // Fails when the facade or the manager already exists, so a custom link configuration takes
    // effect only when this comes before any instance() call. The manager is created first, so the
    // facade constructor picks up that manager.
    if (s_instance || !CoreComManager::createInstance(config, timing))
        return false;
    instance();
    return true;
}

void KxUpdater::destroyInstance()
{
    // The facade is deleted before the manager, because it holds a pointer to the manager.
    delete s_instance;
    s_instance = nullptr;
    CoreComManager::destroyInstance();
}

KxUpdater::KxUpdater()
    : QObject(nullptr)
    , mTimer()
    , mRunningPrograms()
    , mpServer(&CoreComManager::instance())
    , mpDataStore(nullptr)
    , mbIfBoxInitialized(false)
    , mCompressionSamples()
    , mCompressionJoints()
{
    // init opens the listening socket that the manager's thread, started below, accepts on, so it
    // has to run first; a port that cannot be set up ends the process here.
    mpServer->init(mciOvenCount);
    mRunningPrograms.resize(mciOvenCount);
    // Every panel starts as Standard until setPanelTypeFromDeviceType reports a Medira2 device.
    KxDataModel::instance()->setPanelType(PanelType::Standard);
    mpServer->start();
    // The timer repeats but stays idle until start() is called.
    mTimer.setSingleShot(false);
    connect(&mTimer, &QTimer::timeout, this, &KxUpdater::update);
    // Joints start at 0, so a first reading with joint 0 does not empty a sample window.
    mCompressionJoints.fill(0);
    // From here on, callers of these two sources reach this object; the destructor withdraws the
    // registrations.
    KxOvenStateSource::setInstance(this);
    OvenValueSource::setInstance(this);
}

KxUpdater::~KxUpdater()
{
    // A registration is withdrawn only while it still points here, so one made by a newer facade
    // survives.
    if (&KxOvenStateSource::instance() == this)
        KxOvenStateSource::setInstance(nullptr);
    if (OvenValueSource::instance() == this)
        OvenValueSource::setInstance(nullptr);
}

void KxUpdater::start()
{
    // Ticks every pollIntervalMs, which is 1000 by default.
    mTimer.start(mpServer->timing().pollIntervalMs);
}

void KxUpdater::stop()
{
    mTimer.stop();
}

void KxUpdater::update()
{
    // Each tick runs these steps in a fixed order: stale configurations are refreshed before the
    // state machines poll, and status collection is signalled after they poll.
    refreshStaleConfigs();
    KxOvenStatemachine::pollAll();
    emitStatusHasToBeCollected();
    pollIfBoxStatus();
}

void KxUpdater::pollIfBoxStatus()
{
    IfBoxCom* const box = IfBoxCom::GetInstance();
    // No box, or a box whose port is not open, ends the check with no action.
    if (!box || !box->IsPortOpen())
        return;
    const int failures = box->GetErrorCount();
    if (failures != 0)
        std::printf("Error Count !! %d\n", failures);
    // Nothing here resets the box's error count, so once it reaches the limit every later tick
    // switches the ovens back to mode 0 again.
    if (failures < kIfBoxFailureLimit)
        return;
    for (int oven = 0; oven < mciOvenCount; ++oven)
        setIfBoxMode(oven, kIfBoxModeOff);
}

void KxUpdater::emitConnectedOvenChaged()
{
    emit connectedOvenChaged();
}

void KxUpdater::emitStatusHasToBeCollected()
{
    emit statusHasToBeCollected();
}

KxUpdater::Connection KxUpdater::slotCore(int oven) const
{
    // The range check comes before the cast, since -1 would otherwise become a very large unsigned
    // slot number.
    if (oven < 0 || oven >= mciOvenCount)
        return nullptr;
    return mpServer->getCore(static_cast<unsigned>(oven));
}

KxUpdater::Connection KxUpdater::connectedCore(int oven) const
{
    // The shared handle keeps the connection alive while the caller uses it, even if its slot is
    // cleared in the meantime.
    Connection core = slotCore(oven);
    if (core && core->isConnected())
        return core;
    return nullptr;
}

KxUpdater::Connection KxUpdater::errorFreeCore(int oven) const
{
    Connection core = connectedCore(oven);
    // Any nonzero last error hides the oven from every error-free request.
    if (core && core->GetLastError() == 0)
        return core;
    return nullptr;
}

namespace {

QByteArray downloadOutcome(const DownloadReply& reply)
{
    // Builds the text for the warning in startBrand; a Standard reply with result 132, for
    // example, reads "result 132".
    switch (reply.kind) {
    case DownloadReply::Kind::Echo:
        return "echoed";
    case DownloadReply::Kind::None:
        return "no reply";
    case DownloadReply::Kind::Standard:
        break;
    }
    return "result " + QByteArray::number(reply.result);
}

} // namespace

template <class Value>
Value KxUpdater::readConnected(int oven, Value fallback, const std::function<Value(const Core&)>& read)
{
    const Connection core = connectedCore(oven);
    // The read runs only on a connected oven; otherwise the caller's fallback is returned and
    // nothing is logged.
    return core ? read(*core) : fallback;
}

template <class Value>
Value KxUpdater::readErrorFree(int oven, Value fallback, const std::function<Value(const Core&)>& read)
{
    const Connection core = errorFreeCore(oven);
    return core ? read(*core) : fallback;
}

int KxUpdater::readErrorFreeOrWarn(int oven, const std::function<int(const Core&)>& read)
{
    // Unlike readErrorFree, a missing or faulty oven yields -1 together with a warning.
    const Connection core = errorFreeCore(oven);
    if (core)
        return read(*core);
    qWarning("Core %d is not connected or has errors!", oven);
    return -1;
}

bool KxUpdater::isPressOven(int oven)
{
    return getOvenType(oven) == kPressOven;
}

bool KxUpdater::isOvenConnected(int oven)
{
    return connectedCore(oven) != nullptr;
}

bool KxUpdater::isOvenAvailable(int oven)
{
    return errorFreeCore(oven) != nullptr;
}

bool KxUpdater::loadActualConfig(int oven)
{
    const Connection core = connectedCore(oven);
    // Returns what ReadSysConfig reports for the request; without a connection the result is
    // false.
    return core ? core->ReadSysConfig() : false;
}

QString KxUpdater::getOvenMissingModuleName(int oven)
{
    const Connection core = connectedCore(oven);
    if (!core)
        return QString();
    // The reply refills the record later, on the connection's thread; the
    // text held now is returned at once.
    core->ReadSysConfig();
    return utf8(core->GetMissingModule());
}

int KxUpdater::getOvenType(int oven)
{
    // An oven with no connection gives OT_NotDetected without a warning; only a connected oven
    // that reports an unknown code triggers one.
    const Connection core = connectedCore(oven);
    if (!core)
        return Oven::OT_NotDetected;
    const int type = facadeType(core->GetOvenType());
    if (type == Oven::OT_NotDetected)
        qWarning("GetOvenType() of Core %d returned invalid value!", oven);
    return type;
}

QString KxUpdater::getOvenName(int oven)
{
    return readConnected<QString>(oven, QString(), [](const Core& core) { return utf8(core.GetName()); });
}

QString KxUpdater::getOvenSerialNumber(int oven)
{
    return readConnected<QString>(oven, QString(), [](const Core& core) { return latin1(core.GetSerialNumber()); });
}

QString KxUpdater::getDateCleanFiring(int oven)
{
    return readConnected<QString>(oven, QString(), [](const Core& core) { return latin1(core.GetDateCleanFiring()); });
}

QString KxUpdater::getDateTempJustage(int oven)
{
    return readConnected<QString>(oven, QString(), [](const Core& core) { return latin1(core.GetDateTempJustage()); });
}

QString KxUpdater::getDateVacJustage(int oven)
{
    return readConnected<QString>(oven, QString(), [](const Core& core) { return latin1(core.GetDateVacJustage()); });
}

QString KxUpdater::getDateFirstRun(int oven)
{
    return readConnected<QString>(oven, QString(), [](const Core& core) { return latin1(core.GetDateFirstRun()); });
}

int KxUpdater::getOvenFacTempOffset(int oven)
{
    return readConnected<int>(oven, -1, [](const Core& core) { return core.GetFactoryOffset(); });
}

int KxUpdater::getOvenVacuumCalibration(int oven)
{
    return readConnected<int>(oven, -1, [](const Core& core) { return core.GetVacuumCalibration(); });
}

int KxUpdater::getOvenLiftSpeed(int oven)
{
    return readConnected<int>(oven, -1, [](const Core& core) { return static_cast<int>(core.GetLiftSpeed()); });
}

int KxUpdater::getOvenStandbyTemp(int oven)
{
    return readErrorFree<int>(oven, -1, [](const Core& core) { return core.GetStandbyTemperature(); });
}

int KxUpdater::getOvenUserTempOffset(int oven)
{
    return readConnected<int>(oven, -1, [](const Core& core) { return core.GetUserOffset(); });
}

int KxUpdater::getOvenIsCleaningBrand(int oven)
{
    return readConnected<int>(oven, 1, [](const Core& core) { return core.IsCleaningEnabled() ? 1 : 0; });
}

int KxUpdater::getOvenOpMinutes(int oven)
{
    return readConnected<int>(oven, -1, [](const Core& core) { return core.GetOperatingHours(); });
}

int KxUpdater::getOvenBurningMinutes(int oven)
{
    return readConnected<int>(oven, -1, [](const Core& core) { return core.GetBurningHours(); });
}

int KxUpdater::getOvenBurningMinutesMuffel(int oven)
{
    return readConnected<int>(oven, -1, [](const Core& core) { return core.GetBurningHoursMuffle(); });
}

int KxUpdater::getOvenBurningMinutesClean(int oven)
{
    return readConnected<int>(oven, -1, [](const Core& core) { return core.GetCleaningHoursLeft(); });
}

int KxUpdater::getOvenNumberOfProgram(int oven)
{
    return readConnected<int>(oven, -1, [](const Core& core) { return core.GetNumberOfPrograms(); });
}

int KxUpdater::getOvenNumberOfProgramVac(int oven)
{
    return readConnected<int>(oven, -1, [](const Core& core) { return core.GetNumberOfProgramsVacuum(); });
}

int KxUpdater::getOvenNumberOfProgramPress(int oven)
{
    return readConnected<int>(oven, -1, [](const Core& core) { return core.GetNumberOfProgramsPress(); });
}

int KxUpdater::getOvenNumberOfProgramSinter(int oven)
{
    return readConnected<int>(oven, -1, [](const Core& core) { return core.GetNumberOfProgramsSinter(); });
}

int KxUpdater::getOvenNumberOfProgramSinterSpeed(int oven)
{
    return readConnected<int>(oven, -1, [](const Core& core) { return core.GetNumberOfProgramsSinterSpeed(); });
}

int KxUpdater::getOvenNumberOfProgramCleanFiring(int oven)
{
    return readConnected<int>(oven, -1, [](const Core& core) { return core.GetNumberOfProgramsCleanFiring(); });
}

int KxUpdater::getOvenNumberOfProgramTempJustage(int oven)
{
    return readConnected<int>(oven, -1, [](const Core& core) { return core.GetNumberOfProgramsTempJustage(); });
}

QString KxUpdater::getOvenSoftwareVersion(int oven)
{
    return readConnected<QString>(oven, QString(), [](const Core& core) {
        const quint64 version = core.GetSoftwareVersion();
        const int typeCode = core.GetOvenType();
        // Type codes outside 3 to 5 show eight zero-padded hex digits, so 0x1A2B reads "00001a2b".
        // Codes 3 to 5 show three dot-separated numbers: 0x01020003, which is below the limit,
        // reads "01.02.3" from bits 24 to 31, bits 16 to 23 and the low 16 bits.
        if (typeCode < 3 || typeCode > 5)
            return QString("%1").arg(version, 8, 16, QChar('0'));
        // Above the limit the first two fields move up by one byte to bits 32 to 39 and 24 to 31,
        // and the last field widens to 24 bits.
        if (version > kWideRevisionLimit)
            return QString::asprintf("%02llu.%02llu.%llu", (version >> 32) & 0xFFULL, (version >> 24) & 0xFFULL,
                                     version & 0xFFFFFFULL);
        return QString::asprintf("%02llu.%02llu.%llu", (version >> 24) & 0xFFULL, (version >> 16) & 0xFFULL,
                                 version & 0xFFFFULL);
    });
}

QString KxUpdater::getOvenStartTime(int oven)
{
    // Shows the board's start time as hh:mm:ss in local time; a missing or faulty oven reads
    // "---".
    return readErrorFree<QString>(oven, QStringLiteral("---"), [](const Core& core) {
        return QDateTime::fromSecsSinceEpoch(core.GetCoreStartTime()).toString(QStringLiteral("hh:mm:ss"));
    });
}

int KxUpdater::getOvenEvacTimes(int oven)
{
    return readErrorFree<int>(oven, -1, [](const Core& core) { return core.GetEvacTime(); });
}

int KxUpdater::getOvenWarningOpLimit(int oven)
{
    return readErrorFree<int>(oven, -1, [](const Core& core) { return core.GetWarningOpLimit(); });
}

int KxUpdater::getOvenWarningBurnLimit(int oven)
{
    return readErrorFree<int>(oven, -1, [](const Core& core) { return core.GetWarningBurnLimit(); });
}

int KxUpdater::getOvenEcoStandbyTemp(int oven)
{
    return readErrorFreeOrWarn(oven, [](const Core& core) { return core.GetEcoStandbyTemperature(); });
}

int KxUpdater::getOvenMinStandbyTemp(int oven)
{
    return readErrorFreeOrWarn(oven, [](const Core& core) { return core.GetMinStandbyTemperature(); });
}

int KxUpdater::getOvenMaxStandbyTemp(int oven)
{
    return readErrorFreeOrWarn(oven, [](const Core& core) { return core.GetMaxStandbyTemperature(); });
}

bool KxUpdater::getOvenActiveStandby(int oven)
{
    // A missing or faulty oven reads as active standby.
    return readErrorFree<bool>(oven, true, [](const Core& core) { return core.GetActiveStandby() != 0; });
}

int KxUpdater::getOvenSoundGroup(int oven)
{
    return readConnected<int>(oven, -1, [](const Core& core) { return core.GetSoundGroup(); });
}

bool KxUpdater::getOvenIsStartSoundEnabled(int oven)
{
    return readConnected<bool>(oven, false, [](const Core& core) { return core.IsStartSoundEnabled(); });
}

bool KxUpdater::getOvenIsStopSoundEnabled(int oven)
{
    return readConnected<bool>(oven, false, [](const Core& core) { return core.IsStopSoundEnabled(); });
}

bool KxUpdater::getOvenIsErrorSoundEnabled(int oven)
{
    return readConnected<bool>(oven, false, [](const Core& core) { return core.IsErrorSoundEnabled(); });
}

int KxUpdater::getOvenCurrentPhaseNumber(int oven)
{
    return readConnected<int>(oven, 0, [](const Core& core) { return core.GetPhaseNumber(); });
}

int KxUpdater::getOvenCurrentUserTemp(int oven)
{
    return readConnected<int>(oven, 0, [](const Core& core) { return wholeDegrees(core.GetSetTemperature()); });
}

int KxUpdater::getOvenCurrentRealTemp(int oven)
{
    return readConnected<int>(oven, 0, [](const Core& core) { return wholeDegrees(core.GetTemperature()); });
}

int KxUpdater::getOvenCurrentHeaterTemp(int oven)
{
    return readConnected<int>(oven, 0, [](const Core& core) {
        // The reduced record of some core states carries no heater value.
        const std::int32_t tenths = core.GetHeaterTemperature();
        return tenths == OZR_BRX2::CoreStatusRecord::kNoHeaterTemperature ? 0 : wholeDegrees(tenths);
    });
}

int KxUpdater::getOvenRemainingProgramTime(int oven)
{
    return readConnected<int>(oven, 0, [](const Core& core) { return core.GetRemainingProgramTime(); });
}

int KxUpdater::getOvenElapsedProgramTime(int oven)
{
    return readConnected<int>(oven, 0, [](const Core& core) { return core.GetElapsedProgramTime(); });
}

int KxUpdater::getOvenRemainingSectionTime(int oven)
{
    return readConnected<int>(oven, 0, [](const Core& core) { return core.GetRemainingPhaseTime(); });
}

int KxUpdater::getOvenElapsedSectionTime(int oven)
{
    return readConnected<int>(oven, 0, [](const Core& core) { return core.GetElapsedPhaseTime(); });
}

int KxUpdater::getOvenPressure(int oven)
{
    return readConnected<int>(oven, 0, [](const Core& core) {
        const int pressure = core.GetPressure();
        // Readings above 200 show as 0, readings from 100 to 200 show as 100, and lower readings
        // pass through unchanged: 250 gives 0, 150 gives 100 and 42 gives 42.
        if (pressure > 200)
            return 0;
        return pressure >= 100 ? 100 : pressure;
    });
}

int KxUpdater::getOvenRemainingVacTime(int oven)
{
    return readConnected<int>(oven, -1, [](const Core& core) { return core.GetRemainingVacuumTime(); });
}

int KxUpdater::getOvenLiftPos(int oven)
{
    return readConnected<int>(oven, 0, [](const Core& core) { return core.GetLiftPosition(); });
}

int KxUpdater::getOvenLastError(int oven)
{
    return readConnected<int>(oven, -1, [](const Core& core) {
        const int error = core.GetLastError();
        // The remapping depends on the panel type stored in KxDataModel at the time of the call.
        if (error == kErrorShownAsMedira2Error && KxDataModel::instance()->getPanelType() == PanelType::Medira2)
            return kPanelTypeMedira2Error;
        return error;
    });
}

int KxUpdater::getOvenCompression(int oven)
{
    // A non-press oven reads -1 here but 0 in the pellet and compression-way getters.
    if (!isPressOven(oven))
        return -1;
    return readConnected<int>(oven, -1, [](const Core& core) { return static_cast<int>(core.GetCompression()); });
}

int KxUpdater::getOvenNumOfPellets(int oven)
{
    if (!isPressOven(oven))
        return 0;
    return readConnected<int>(oven, 0, [](const Core& core) { return core.GetNumberOfPellets(); });
}

int KxUpdater::getOvenCompressionWay(int oven)
{
    if (!isPressOven(oven))
        return 0;
    return readConnected<int>(oven, 0, [](const Core& core) { return core.GetCompressionWay(); });
}

int KxUpdater::getOvenStartTempReached(int oven)
{
    return readConnected<int>(oven, kNoRequestState, [](const Core& core) { return core.GetStartTempReached(); });
}

int KxUpdater::getOvenVacuumStart(int oven)
{
    return readConnected<int>(oven, kNoRequestState, [](const Core& core) { return core.GetVacuumStart(); });
}

int KxUpdater::getOvenFloodingStart(int oven)
{
    return readConnected<int>(oven, kNoRequestState, [](const Core& core) { return core.GetFloodingStart(); });
}

int KxUpdater::getOvenFastCoolDownStart(int oven)
{
    return readConnected<int>(oven, kNoRequestState, [](const Core& core) { return core.GetFastCoolDownStart(); });
}

int KxUpdater::getOvenFastCoolDownStop(int oven)
{
    return readConnected<int>(oven, kNoRequestState, [](const Core& core) { return core.GetFastCoolDownStop(); });
}

int KxUpdater::getOvenPressureDesired(int oven)
{
    return readConnected<int>(oven, kNoRequestState, [](const Core& core) { return core.GetPressureDesired(); });
}

int KxUpdater::getOvenLeastLeakageTest(int oven)
{
    return readConnected<int>(oven, kNoRequestState, [](const Core& core) { return core.GetLeastLeakageTest(); });
}

int KxUpdater::getOvenMainState(int oven)
{
    // An oven without a connection reports mciShutdownState as its main state.
    return readConnected<int>(oven, mciShutdownState, [](const Core& core) { return core.GetCoreState(); });
}

int KxUpdater::getOvenCompressionJoint(int oven)
{
    return readConnected<int>(oven, 0, [](const Core& core) { return core.GetCompressionJoint(); });
}

int KxUpdater::getAverageCompression(int oven)
{
    // A non-press or faulty oven returns 0 without taking a sample, so only calls on a usable
    // press oven fill the window.
    if (!isPressOven(oven))
        return 0;
    const Connection core = errorFreeCore(oven);
    if (!core)
        return 0;
    const int joint = core->GetCompressionJoint();
    const int force = static_cast<int>(core->GetCompression());
    // Getting this far means errorFreeCore found the oven in range 0 to 3, so the index is within
    // the arrays.
    QQueue<int>& samples = mCompressionSamples[static_cast<std::size_t>(oven)];
    int& lastJoint = mCompressionJoints[static_cast<std::size_t>(oven)];
    // A joint change discards the old readings, so the next average is built only from readings
    // taken at the new joint.
    if (joint != lastJoint) {
        samples.clear();
        lastJoint = joint;
    }
    samples.enqueue(force);
    if (samples.size() > kCompressionSamples)
        samples.dequeue();
    // Each call adds one reading, and the function returns 0 until 20 readings have been
    // collected.
    if (samples.size() < kCompressionSamples)
        return 0;
    qint64 sum = 0;
    for (int sample : samples)
        sum += sample;
    // With 20 readings of 8000 at joint 2, the mean is 8000, minus 5000 gives 3000, and 3000 / 100
    // gives 30. Both divisions are integer divisions.
    return static_cast<int>((sum / kCompressionSamples - compressionBase(joint)) / 100);
}

// The settings below have no sender on the link yet: they send nothing.
void KxUpdater::sendErrorFree(int oven, const std::function<bool(Core&)>& send)
{
    const Connection core = errorFreeCore(oven);
    // The sender's result is dropped, and an oven that is not error-free is skipped silently.
    if (core)
        send(*core);
}

// Returns 0 when the oven is not connected, its error code when it has one, and otherwise 1 or 0
// for the send; a missing oven and a failed send both return 0.
int KxUpdater::errorCodeResult(int oven, const std::function<bool(Core&)>& send)
{
    const Connection core = connectedCore(oven);
    if (!core)
        return 0;
    const int error = core->GetLastError();
    if (error != 0)
        return error;
    return send(*core) ? 1 : 0;
}

// Returns -1 when the oven is missing or faulty, and 0 once the command is sent, whatever the send
// reports.
int KxUpdater::sendFlagResult(int oven, const std::function<bool(Core&)>& send)
{
    const Connection core = errorFreeCore(oven);
    if (!core)
        return -1;
    send(*core);
    return 0;
}

// Sends even to an oven that has an error, which clearErrors needs: an error-free gate would never
// let ClearLastError reach the oven.
int KxUpdater::connectedResult(int oven, const std::function<bool(Core&)>& send)
{
    const Connection core = connectedCore(oven);
    return core && send(*core) ? 1 : 0;
}

void KxUpdater::setOvenName(int oven, QString name)
{
    sendErrorFree(oven, [&name](Core& core) { return core.SetName(name.toUtf8().toStdString()); });
}

void KxUpdater::setOvenSerialNumber(int oven, QString serialNumber)
{
    sendErrorFree(oven,
                  [&serialNumber](Core& core) { return core.SetSerialNumber(serialNumber.toUtf8().toStdString()); });
}

void KxUpdater::incrementOvenProgramCounter(int oven, QString type)
{
    sendErrorFree(oven, [&type](Core& core) { return core.IncrementCounter(type.toUtf8().toStdString()); });
}

void KxUpdater::setOvenFacTempOffset(int oven, int offset)
{
    sendErrorFree(oven, [offset](Core& core) { return core.SetFactoryOffset(offset); });
}

void KxUpdater::setOvenLiftSpeed(int oven, int speed)
{
    // A request of 150 is sent as 100, and one of -5 is sent as 0.
    const int clamped = qBound(kLowestLiftSpeed, speed, kHighestLiftSpeed);
    sendErrorFree(oven, [clamped](Core& core) { return core.SetLiftSpeed(clamped); });
}

void KxUpdater::setOvenStandbyTemp(int oven, int temperature)
{
    sendErrorFree(oven, [temperature](Core& core) { return core.SetStandbyTemperature(temperature); });
}

void KxUpdater::setOvenUserTempOffset(int oven, int offset)
{
    sendErrorFree(oven, [offset](Core& core) { return core.SetUserOffset(offset); });
}

void KxUpdater::setOvenIsCleaningBrand(int oven, bool enabled)
{
    sendErrorFree(oven, [enabled](Core& core) { return core.SetCleaning(enabled); });
}

void KxUpdater::setOvenWarningOpLimit(int oven, int limit)
{
    sendErrorFree(oven, [limit](Core& core) { return core.SetWarningOpLimit(limit); });
}

void KxUpdater::setOvenWarningBurnLimit(int oven, int limit)
{
    sendErrorFree(oven, [limit](Core& core) { return core.SetWarningBurnLimit(limit); });
}

void KxUpdater::setOvenSound(int oven, int group, bool start, bool stop, bool error)
{
    // The error-sound choice is sent as the int 1 or 0, while the start and stop choices are sent
    // as bools.
    sendErrorFree(oven, [=](Core& core) { return core.SetSound(group, start, stop, error ? 1 : 0); });
}

void KxUpdater::resetBurningHoursMuffel(int oven)
{
    sendErrorFree(oven, [](Core& core) { return core.ClearBurningHoursMuffel(); });
}

void KxUpdater::resetNumberPrograms(int oven)
{
    sendErrorFree(oven, [](Core& core) { return core.ClearNumberPrograms(); });
}

void KxUpdater::resetCleaningBrandHours(int oven)
{
    sendErrorFree(oven, [](Core& core) { return core.ResetCleaning(); });
}

int KxUpdater::ovenLiftUp(int oven)
{
    return errorCodeResult(oven, [](Core& core) { return core.LiftUp(); });
}

int KxUpdater::ovenLift2Pos(int oven, int position)
{
    return errorCodeResult(oven, [position](Core& core) { return core.LiftToPosition(position); });
}

int KxUpdater::ovenLiftReference(int oven)
{
    return errorCodeResult(oven, [](Core& core) { return core.LiftReference(); });
}

int KxUpdater::ovenDisableUpperSwitch(int oven)
{
    return errorCodeResult(oven, [](Core& core) { return core.DisableUpperSwitch(); });
}

int KxUpdater::changeStandByMode(int oven, int mode)
{
    return errorCodeResult(oven, [mode](Core& core) {
        switch (mode) {
        case Oven::SBM_StandbyOff:
            return core.LeaveStandby();
        case Oven::SBM_StandbyOn:
            return core.Standby(0);
        case Oven::SBM_StandbyOnFastCool:
            return core.Standby(1);
        default:
            // An unknown mode sends nothing; errorCodeResult then returns 0, or the oven's error
            // code when it has one.
            return false;
        }
    });
}

bool KxUpdater::changeStandBy(int oven)
{
    const Connection core = errorFreeCore(oven);
    if (!core)
        return false;
    // true only means that an error-free oven was asked to toggle; the result of ChangeStandby is
    // not checked.
    core->ChangeStandby();
    return true;
}

int KxUpdater::wakeUpOven(int oven)
{
    return errorCodeResult(oven, [](Core& core) { return core.EsmOff(); });
}

int KxUpdater::sendOvenToSleep(int oven)
{
    return errorCodeResult(oven, [](Core& core) { return core.EsmOn(); });
}

int KxUpdater::startHeating(int oven, int temperature)
{
    const int type = getOvenType(oven);
    // An available oven that is not a press oven gets no preheat: its facade type is returned
    // instead, for example 3. Press ovens, and ovens that are not available, go on to
    // errorCodeResult.
    if (isOvenAvailable(oven) && type != kPressOven)
        return type;
    return errorCodeResult(oven, [temperature](Core& core) { return core.Preheat(temperature); });
}

int KxUpdater::setCompressionJoint(int oven, int joint)
{
    const bool press = isPressOven(oven);
    return errorCodeResult(oven, [press, joint](Core& core) {
        // Joint 1 is always sent, joint 2 only when the oven is not already at joint 2, and any
        // other value is never sent; a non-press oven sends nothing.
        const bool wanted = joint == 1 || (joint == 2 && core.GetCompressionJoint() != 2);
        return press && wanted && core.SetCompressionJoint(joint);
    });
}

int KxUpdater::setLeakageTest(int oven, int enable)
{
    const int type = getOvenType(oven);
    return errorCodeResult(oven, [type, enable](Core& core) {
        // OT_Plorinax and OT_QuadrellPlorinax ovens send nothing and return 0.
        return type != Oven::OT_Plorinax && type != Oven::OT_QuadrellPlorinax && core.LeakageTest(enable);
    });
}

int KxUpdater::setIfBoxMode(int oven, int mode)
{
    const int type = getOvenType(oven);
    // Only OT_Plorinax is excluded here; OT_QuadrellPlorinax still receives the mode.
    return errorCodeResult(oven,
                           [type, mode](Core& core) { return type != Oven::OT_Plorinax && core.SetIfBoxMode(mode); });
}

int KxUpdater::setProgWaitTime(int oven, int seconds)
{
    return sendFlagResult(oven, [seconds](Core& core) { return core.SetWaitTime(seconds); });
}

int KxUpdater::startVacuum(int oven)
{
    return sendFlagResult(oven, [](Core& core) { return core.StartVacuum(); });
}

int KxUpdater::startFlooding(int oven)
{
    return sendFlagResult(oven, [](Core& core) { return core.StartFlooding(); });
}

int KxUpdater::startFastCoolDown(int oven)
{
    return sendFlagResult(oven, [](Core& core) { return core.StartFastCoolDown(); });
}

int KxUpdater::stopFastCoolDown(int oven)
{
    return sendFlagResult(oven, [](Core& core) { return core.StopFastCoolDown(); });
}

int KxUpdater::setTestSignal(int oven)
{
    return sendFlagResult(oven, [](Core& core) { return core.TestSignal(); });
}

int KxUpdater::clearErrors(int oven)
{
    // This trace line is printed on every call, whether or not an oven is connected.
    std::printf("============= KxUpdater::clearErrors()\n");
    return connectedResult(oven, [](Core& core) { return core.ClearLastError(); });
}

int KxUpdater::shutdownOven(int oven)
{
    return connectedResult(oven, [oven](Core& core) {
        qWarning("Shutdown Core %d", oven);
        return core.Shutdown();
    });
}

int KxUpdater::stopBrand(int oven)
{
    return connectedResult(oven, [this, oven](Core& core) {
        // The remembered program is cleared before the stop is sent, and stays cleared even when
        // the send fails; this runs only for a connected oven, so the index lies in 0 to 3.
        mRunningPrograms[oven] = QVariantMap();
        return core.StopProgram();
    });
}

void KxUpdater::startBrand(int oven, const QVariantMap& program, const QString kind,
                           OvenBrandAdditionalInfos* jobData)
{
    // Only a ready slot is required here; an oven with a pending error still receives the
    // download.
    const Connection core = slotCore(oven);
    if (!core) {
        qWarning("KxUpdater::startBrand: Core %d has no ready connection, program not sent", oven);
        return;
    }
    // An empty kind, or a program that does not compile, returns with nothing sent and no message.
    if (kind.isEmpty() || !downloadProgram(*core, oven, program, kind, jobData, true))
        return;
    // The calling thread sleeps for startPauseMs (1000 by default) between the download and the
    // start.
    std::this_thread::sleep_for(std::chrono::milliseconds(mpServer->timing().startPauseMs));
    // The start command follows only a download the oven took: one it
    // refused may have left some of its phases on the oven.
    const DownloadReply reply = core->WaitForDownloadReply();
    if (!reply.accepted()) {
        qWarning("KxUpdater::startBrand: Core %d did not accept the program (%s), not started", oven,
                 downloadOutcome(reply).constData());
        return;
    }
    core->StartProgram();
}

void KxUpdater::changeBrand(int oven, const QVariantMap& program, const QString kind,
                            OvenBrandAdditionalInfos* jobData)
{
    const Connection core = errorFreeCore(oven);
    // Downloads without starting the program and without the debug trace; a faulty oven or an
    // empty kind is skipped.
    if (core && !kind.isEmpty())
        downloadProgram(*core, oven, program, kind, jobData, false);
}

bool KxUpdater::downloadProgram(Core& core, int oven, const QVariantMap& program, const QString& kind,
                                OvenBrandAdditionalInfos* jobData, bool traceSections)
{
    // The program is remembered before it is compiled, so one that fails to compile still replaces
    // the remembered program.
    setRunningProgram(oven, program);
    // The sections are compiled for the oven type read now; a missing oven compiles for
    // OT_NotDetected.
    const std::optional<QByteArray> sections = compileProgramSections(program, kind, getOvenType(oven));
    if (!sections)
        return false;
    if (traceSections && DebugHelper::instance()->isDebuggingActivated())
        qDebug("%s", sections->constData());
    core.InitBurn(sections->toStdString(), BurnTaskData::fromJobData(jobData), BurnTaskData::fastCoolDown(jobData),
                  BurnTaskData::nightFiring(jobData));
    return true;
}

int KxUpdater::startVacuumCalibration(int oven)
{
    const Connection core = slotCore(oven);
    // Needs only a ready slot; the result is 1 when VacuumCalibrate reports success and 0
    // otherwise.
    return core && core->VacuumCalibrate() ? 1 : 0;
}

void KxUpdater::refreshStaleConfigs()
{
    for (int oven = 0; oven < mciOvenCount; ++oven) {
        const Connection core = connectedCore(oven);
        if (!core || !core->IsConfigStale())
            continue;
        const int state = core->GetCoreState();
        // An oven in vacuum calibration or shutdown keeps its stale configuration, which is tried
        // again on the next tick after the oven leaves that state.
        if (state != Oven::MS_VAC_CALIBRATE && state != Oven::MS_SHUTDOWN)
            core->RefreshStaleConfig();
    }
}

int KxUpdater::updateOvenNumber(int oven, int newNumber)
{
    const Connection core = connectedCore(oven);
    if (!core)
        return -1;
    // The number is cut to 8 bits, so 260 is sent as 4.
    core->SetPosition(static_cast<std::uint8_t>(newNumber));
    // The calling thread waits renumberWaitMs before the connection is dropped, and listeners are
    // then told that the connected ovens have changed.
    std::this_thread::sleep_for(std::chrono::milliseconds(mpServer->timing().renumberWaitMs));
    core->disconnect();
    emitConnectedOvenChaged();
    return 0;
}

void KxUpdater::reconnectOven(int oven)
{
    const Connection core = connectedCore(oven);
    if (!core)
        return;
    // Drops the connection just as renumbering does, but without sending a new position first.
    core->disconnect();
    emitConnectedOvenChaged();
}

void KxUpdater::publishOvenType(int oven)
{
    // An out-of-range oven gives OT_NotDetected, and setOvenTypesInx then ignores the index.
    KxDataModel::instance()->setOvenTypesInx(oven, getOvenType(oven));
}

void KxUpdater::setDateTimeOfAllOvens()
{
    for (int oven = 0; oven < mciOvenCount; ++oven) {
        const Connection core = slotCore(oven);
        // Every ready slot gets the current epoch seconds cut to 32 bits, whether or not the oven
        // has an error.
        if (core)
            core->SetTime(static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch()));
    }
}

void KxUpdater::setIfBoxInitialized(bool initialized)
{
    // Only stores the flag; nothing shown here reads it.
    mbIfBoxInitialized = initialized;
}

void KxUpdater::setRunningProgram(int oven, const QVariantMap& program)
{
    // Out-of-range numbers are ignored, since the vector holds exactly mciOvenCount entries.
    if (oven < 0 || oven >= mciOvenCount)
        return;
    mRunningPrograms[oven] = program;
}

void KxUpdater::setPanelTypeFromDeviceType(const QString& deviceType)
{
    // The match is exact and case-sensitive; any other text selects Standard.
    const bool medira2 = deviceType == QLatin1String("Medira2");
    KxDataModel::instance()->setPanelType(medira2 ? PanelType::Medira2 : PanelType::Standard);
}

QVariantList KxUpdater::restoreProgram(int)
{
    // Always returns an empty list, whatever oven is given.
    return QVariantList();
}

int KxUpdater::ovenLiftDown(int oven)
{
    return errorCodeResult(oven, [](Core& core) { return core.LiftDown(); });
}

int KxUpdater::ovenLiftStop(int oven)
{
    return errorCodeResult(oven, [](Core& core) { return core.LiftStop(); });
}

int KxUpdater::stopHeating(int oven)
{
    const Connection core = connectedCore(oven);
    // Mirrors startHeating: a connected, error-free oven that is not a press oven returns its
    // facade type and receives no command.
    if (core && core->GetLastError() == 0 && !isPressOven(oven))
        return getOvenType(oven);
    return errorCodeResult(oven, [](Core& core) { return core.EndPreheat(); });
}

int KxUpdater::heatStopIntervalMs()
{
    // Passes on the link timing, so values shortened in tests also reach callers outside the link.
    return mpServer->timing().heatStopIntervalMs;
}

int KxUpdater::shutdownReconnectPauseMs()
{
    return mpServer->timing().shutdownReconnectPauseMs;
}
