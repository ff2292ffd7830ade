/*
 * Keeps the oven's configuration values in one record of integer and text fields. At start-up the
 * record is filled from the XML files of the shared OvenConfiguration store, and setters and
 * counters write it back. The constructor reads the factory, user, control, run-time and extended
 * run-time files in that order and ends the process if one of them fails. A change goes into the
 * record first (integers through atomic operations), then into the store's key under the store's
 * change lock, and then the matching file is saved. Texts are cut to the field's size at a whole
 * UTF-8 character, and the key gets the cut copy.
 */
#include "module_if/SysConfig.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/OvenType.h"
#include "platform/SystemPaths.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace OZR_BRX2 {

namespace {

// Passed to printFatal together with the step's number when loading fails.
const char* const mcszSourcePath = "module_if/sysconfig";
// Written by the device layer: "<status>;<address>;<device node>" per module.
const char* const mcszModuleListPath = "/ovendata/modules.info";

// Op/Run/WBurn after a muffle change: the key's default.
const int mciDefaultBurningWarning = 180000;
// Op/Run/Clean that makes the cleaning firing due.
const int mciCleanFiringDueMinutes = 18000;

// Standby limits of the sintering furnaces (oven types 2 and 5).
const int mciSinterStandbyLimit = 200;
// Used as the limit for both the eco and the minimum standby temperature.
const int mciSinterEcoLimit = 100;

// The longest text a field takes, so that its last byte always stays zero as terminator.
constexpr std::size_t kTextLimit = SysConfigRecord::kTextSize - 1;

// Atomic access to the record's integer fields, which all lie on their
// natural boundary (the record is aligned to 8, the fields' offsets are
// multiples of 4).
using Field = SysConfigRecordField;

// __sync_add_and_fetch is a full barrier and returns the new value, which is discarded here;
// callers read the value back through loadField.
void addToField(SysConfigRecord& record, Field field, int value)
{
    // record.*field selects the integer through the pointer to member, so one helper serves every
    // integer field of the record.
    __sync_add_and_fetch(&(record.*field), value);
}

int loadField(const SysConfigRecord& record, Field field)
{
    return __atomic_load_n(&(record.*field), __ATOMIC_SEQ_CST);
}

void storeField(SysConfigRecord& record, Field field, int value)
{
    __atomic_store_n(&(record.*field), value, __ATOMIC_SEQ_CST);
}

// Length of the text's head that ends with a whole UTF-8 character: a text
// cut to the field's size must not end in half a character.
std::size_t wholeCharacters(const char* text, std::size_t length)
{
    // Walks back over trailing continuation bytes (10xxxxxx) to find the start of the last
    // character.
    std::size_t lead = length;
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80)
        --lead;
    // A text of continuation bytes only has no lead byte to measure, so it is kept at full length.
    if (lead == 0)
        return length;
    --lead;
    const unsigned char first = static_cast<unsigned char>(text[lead]);
    // The lead byte gives the character's byte count. Example: 31 bytes ending in 0xC3 give lead
    // 30 and size 2, but only 1 byte is present, so 30 is returned; if 0xC3 sits at index 29 with
    // a continuation byte after it, both bytes are present and all 31 are kept.
    const std::size_t size = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return length - lead < size ? lead : length;
}

// At most 31 bytes into the zero-padded field; no byte of the text beyond
// the 31st is read.
void copyText(char (&field)[SysConfigRecord::kTextSize], const char* text)
{
    // A null text gives an empty field. strnlen stops at the limit, so a longer text is never read
    // past it.
    std::size_t length = text ? strnlen(text, kTextLimit) : 0;
    // Only a text that reaches the limit may have been cut in the middle of a character; a shorter
    // one ends at its own terminator.
    if (length == kTextLimit)
        length = wholeCharacters(text, length);
    // The field is zeroed first, so a shorter new text leaves none of the old bytes behind and the
    // terminator is always there.
    std::memset(field, 0, sizeof field);
    if (length > 0)
        std::memcpy(field, text, length);
}

void copyText(char (&field)[SysConfigRecord::kTextSize], const QString& text)
{
    // The byte array that toUtf8 returns lives until the end of this full expression, so its
    // pointer stays valid during the call.
    copyText(field, text.toUtf8().constData());
}

} // namespace

SysConfig* SysConfig::mpSingleton = nullptr;

// call_once makes sure that, across threads, only the first caller builds the instance; building
// it loads every file and may end the process.
SysConfig* SysConfig::getSingleton()
{
    static std::once_flag created;
    std::call_once(created, [] { mpSingleton = new SysConfig(OvenConfiguration::getSingleton()); });
    return mpSingleton;
}

SysConfig::SysConfig(OvenConfiguration* store)
    : mpConfig(store)
{
    // Fields that no file sets, such as module values whose module is absent from the factory
    // file, stay zero.
    std::memset(&mRecord, 0, sizeof mRecord);
    // load returns zero on success, or otherwise the number of the step that failed.
    if (const unsigned fatal = load())
        fail(fatal);
}

unsigned SysConfig::load()
{
    // One load step: the store method that reads the file, the method that copies its values into
    // the record (null if there is none), and the number reported when reading fails.
    struct Step
    {
        const char* title;
        bool (OvenConfiguration::*retrieve)();
        void (SysConfig::*takeValues)();
        unsigned fatal;
    };
    // The order is kept as listed. Reading stops at the first file that fails, and later steps do
    // not run. The control file is only read into the store.
    static const Step steps[] = {
        {"--- FACTORY ---\n", &OvenConfiguration::retrieveFactoryConfig, &SysConfig::loadFactoryValues, 32},
        {"--- USER ---\n", &OvenConfiguration::retrieveUserConfig, &SysConfig::loadUserValues, 39},
        {"--- CONTROL ---\n", &OvenConfiguration::retrieveCUConfig, nullptr, 46},
        {"--- RUN TIME ---\n", &OvenConfiguration::retrieveRunTimeOperation, &SysConfig::loadRunTimeValues, 53},
        {"--- EXT RUN TIME ---\n", &OvenConfiguration::retrieveExtRunTimeOperation, &SysConfig::loadExtRunTimeValues,
         60},
    };

    ConsolePrintOut::printInfo("LOADING CONFIG FROM XML\n");
    for (const Step& step : steps) {
        ConsolePrintOut::printInfo("%s", step.title);
        if (!(mpConfig->*step.retrieve)())
            return step.fatal;
        if (step.takeValues)
            (this->*step.takeValues)();
    }
    // The revision file is optional: if it is missing, only a warning is printed, and bsp_revision
    // is still taken from the store's settings as they are.
    ConsolePrintOut::printInfo("--- MODULE REVISION ---\n");
    if (!mpConfig->retrieveRevConfig())
        ConsolePrintOut::printWarning("WARNING: FIRMWARE XML has not been found!\n");
    mRecord.bsp_revision = mpConfig->mSettings.mBspRevision;
    return 0;
}

void SysConfig::fail(unsigned number)
{
    // Prints the fatal message with the step number and source path, then ends the process with
    // status 1.
    ConsolePrintOut::printFatal(number, mcszSourcePath);
    std::exit(1);
}

void SysConfig::loadFactoryValues()
{
    const AutoGenIf_Factory& factory = mpConfig->mFactory;
    copyText(mRecord.serial_number, factory.mIdentSN.value);
    // Module values are read only when the factory file lists more modules than the module's
    // index; otherwise these fields keep the zero from the constructor.
    if (factory.mVacuumModuleCount.value > mVacuumModuleIndex) {
        mRecord.evac_time = factory.mVacuumModuleEvacTime.value[mVacuumModuleIndex];
        mRecord.vacuum_calibration = factory.mVacuumModuleVacCal.value[mVacuumModuleIndex];
    }
    if (factory.mTemperatureModuleCount.value > mTemperatureModuleIndex)
        mRecord.factory_offset = factory.mTemperatureModuleFOffset.value[mTemperatureModuleIndex];
    // Cleared here and filled later by getModuleList.
    std::memset(mRecord.missing_module, 0, sizeof mRecord.missing_module);
    std::printf("\tserial_number      = '%s'\n", mRecord.serial_number);
    std::printf("\tvacuum_calibration = %d\n", mRecord.vacuum_calibration);
    std::printf("\tfactory_offset     = %d\n", mRecord.factory_offset);
    std::printf("\tevac_time          = %d\n", mRecord.evac_time);
}

void SysConfig::loadUserValues()
{
    const AutoGenIf_User& user = mpConfig->mUser;
    copyText(mRecord.name, user.mName.value);
    mRecord.lift_speed = user.mLSpeed.value;
    mRecord.standby_temperature = user.mSTemp.value;
    mRecord.eco_standby_temperature = user.mEcoTemp.value;
    mRecord.min_standby_temperature = user.mMinSTemp.value;
    mRecord.max_standby_temperature = user.mMaxSTemp.value;
    mRecord.sound = user.mSnd.value;
    mRecord.user_offset = user.mUOffset.value;
    mRecord.cleaning_enabled = user.mClean.value;
    mRecord.position = user.mPos.value;
    std::printf("\tname                        = '%s'\n", mRecord.name);
    std::printf("\tlift_speed                  = %d\n", mRecord.lift_speed);
    std::printf("\tstandby_temperature         = %d\n", mRecord.standby_temperature);
    std::printf("\tEco Standby Temperature     = %d\n", mRecord.eco_standby_temperature);
    std::printf("\tMin Standby Temperature     = %d\n", mRecord.min_standby_temperature);
    std::printf("\tMax. Standby Temperature    = %d\n", mRecord.max_standby_temperature);
    std::printf("\tsound                       = %d\n", mRecord.sound);
    std::printf("\tuser_offset                 = %d\n", mRecord.user_offset);
    std::printf("\tcleaning_enabled            = %d\n", mRecord.cleaning_enabled);
    std::printf("\tposition                    = %d\n", mRecord.position);
}

// Counts the start-up; the file is saved without a time stamp.
void SysConfig::loadRunTimeValues()
{
    // The lock covers reading the keys, raising the start-up count and saving, so no other change
    // can slip in between.
    const auto lock = mpConfig->lockChanges();
    AutoGenIf_Op& run = mpConfig->mOp;
    mRecord.operating_minutes = run.mTime.value;
    mRecord.burning_minutes_device = run.mDev.value;
    mRecord.burning_minutes_muffel = run.mMuffle.value;
    mRecord.burning_minutes_clean = run.mClean.value;
    mRecord.online_time = run.mOnline.value;
    mRecord.number_programs = run.mPgms.value;
    mRecord.warning_operating_minutes = run.mWOper.value;
    mRecord.warning_burning_minutes = run.mWBurn.value;
    mRecord.active_standby = run.mStandby.value;
    mRecord.warning_clean_burning_minutes = run.mWCBurn.value;
    // The start-up count is raised only in the store's key; the record has no field for it.
    ++run.mUp.value;
    mpConfig->saveRunTimeOperation();
    std::printf("\tOperating minutes   = %d\n", mRecord.operating_minutes);
    std::printf("\tBurning minutes     = %d | %d | %d \n", mRecord.burning_minutes_device,
                mRecord.burning_minutes_muffel, mRecord.burning_minutes_clean);
    std::printf("\tOnline time         = %d\n", mRecord.online_time);
    std::printf("\tNumber programs     = %d\n", mRecord.number_programs);
    std::printf("\tWarnings:           = %d | %d | %d \n", mRecord.warning_operating_minutes,
                mRecord.warning_burning_minutes, mRecord.warning_clean_burning_minutes);
    std::printf("\tActive standby:     = %d \n", mRecord.active_standby);
    std::printf("\tStartups:           = %d \n", run.mUp.value);
}

void SysConfig::loadExtRunTimeValues()
{
    // The dates are cut to the field size and the file is saved, so the store is not changed, only
    // written.
    const auto lock = mpConfig->lockChanges();
    const AutoGenIf_ExtOp& run = mpConfig->mExtOp;
    mRecord.programs_vac = run.mPgmsVac.value;
    mRecord.programs_press = run.mPgmsPress.value;
    mRecord.programs_sinter = run.mPgmsSinter.value;
    mRecord.programs_sinterspeed = run.mPgmsSinterSpeed.value;
    mRecord.programs_cleanfiring = run.mPgmsCleanFiring.value;
    mRecord.programs_tempjustage = run.mPgmsTempJustage.value;
    copyText(mRecord.date_cleanfiring, run.mDateCleanFiring.value);
    copyText(mRecord.date_tempjustage, run.mDateTempJustage.value);
    copyText(mRecord.date_vacjustage, run.mDateVacJustage.value);
    copyText(mRecord.date_firstrun, run.mDateFirstRun.value);
    mpConfig->saveExtRunTimeOperation();
    std::printf("\tNumber programs vac         = %d\n", mRecord.programs_vac);
    std::printf("\tNumber programs press       = %d\n", mRecord.programs_press);
    std::printf("\tNumber programs sinter      = %d\n", mRecord.programs_sinter);
    std::printf("\tNumber programs sinterspeed = %d\n", mRecord.programs_sinterspeed);
    std::printf("\tNumber programs cleanfiring = %d\n", mRecord.programs_cleanfiring);
    std::printf("\tNumber programs tempjustage = %d\n", mRecord.programs_tempjustage);
    std::printf("\tDate cleanfiring            = '%s'\n", mRecord.date_cleanfiring);
    std::printf("\tDate tempjustage            = '%s'\n", mRecord.date_tempjustage);
    std::printf("\tDate vacjustage             = '%s'\n", mRecord.date_vacjustage);
    std::printf("\tDate firstrun               = '%s'\n", mRecord.date_firstrun);
}

void SysConfig::incOperatingMinutes()
{
    incrementCounter(&SysConfigRecord::operating_minutes, mpConfig->mOp.mTime,
                     &OvenConfiguration::saveRunTimeOperation);
}

void SysConfig::incBurningMinutes()
{
    // A burning minute counts as an operating minute too, so all four counters go up by one.
    addToField(mRecord, &SysConfigRecord::operating_minutes, 1);
    addToField(mRecord, &SysConfigRecord::burning_minutes_device, 1);
    addToField(mRecord, &SysConfigRecord::burning_minutes_muffel, 1);
    addToField(mRecord, &SysConfigRecord::burning_minutes_clean, 1);
    AutoGenIf_Op& run = mpConfig->mOp;
    // All four keys take the current values and are written in one save under one lock.
    saveCounters({{&run.mTime, &SysConfigRecord::operating_minutes},
                  {&run.mDev, &SysConfigRecord::burning_minutes_device},
                  {&run.mMuffle, &SysConfigRecord::burning_minutes_muffel},
                  {&run.mClean, &SysConfigRecord::burning_minutes_clean}},
                 &OvenConfiguration::saveRunTimeOperation);
}

void SysConfig::incNumberPrograms()
{
    incrementCounter(&SysConfigRecord::number_programs, mpConfig->mOp.mPgms, &OvenConfiguration::saveRunTimeOperation);
}

void SysConfig::incProgramsVac()
{
    incrementCounter(&SysConfigRecord::programs_vac, mpConfig->mExtOp.mPgmsVac,
                     &OvenConfiguration::saveExtRunTimeOperation);
}

void SysConfig::incProgramsPress()
{
    incrementCounter(&SysConfigRecord::programs_press, mpConfig->mExtOp.mPgmsPress,
                     &OvenConfiguration::saveExtRunTimeOperation);
}

void SysConfig::incProgramsSinter()
{
    incrementCounter(&SysConfigRecord::programs_sinter, mpConfig->mExtOp.mPgmsSinter,
                     &OvenConfiguration::saveExtRunTimeOperation);
}

void SysConfig::incProgramsSinterSpeed()
{
    incrementCounter(&SysConfigRecord::programs_sinterspeed, mpConfig->mExtOp.mPgmsSinterSpeed,
                     &OvenConfiguration::saveExtRunTimeOperation);
}

void SysConfig::incProgramsCleanFiring()
{
    incrementCounter(&SysConfigRecord::programs_cleanfiring, mpConfig->mExtOp.mPgmsCleanFiring,
                     &OvenConfiguration::saveExtRunTimeOperation);
}

void SysConfig::incProgramsTempJustage()
{
    incrementCounter(&SysConfigRecord::programs_tempjustage, mpConfig->mExtOp.mPgmsTempJustage,
                     &OvenConfiguration::saveExtRunTimeOperation);
}

void SysConfig::incrementCounter(Field field, ConfigValue<int>& key, Save save)
{
    // The add happens outside the store's lock. Example: two threads raise 10 at the same time,
    // the field ends at 12, and whichever saves last writes 12.
    addToField(mRecord, field, 1);
    saveCounters({{&key, field}}, save);
}

// The keys take the fields' current values, not the values one increment
// saw: of two concurrent increments the later save must not write the older
// count.
void SysConfig::saveCounters(std::initializer_list<CounterKey> counters, Save save)
{
    // Held while the keys are copied, stamped and saved, so a save never writes keys that are only
    // half updated.
    const auto lock = mpConfig->lockChanges();
    for (const CounterKey& counter : counters)
        counter.key->value = loadField(mRecord, counter.field);
    // Sets the run-time time stamp key to the current time before each save.
    stampTime();
    (mpConfig->*save)();
}

void SysConfig::setDateCleanFiring(const char* text)
{
    setText(mRecord.date_cleanfiring, mpConfig->mExtOp.mDateCleanFiring, text,
            &OvenConfiguration::saveExtRunTimeOperation);
}

void SysConfig::setDateTempJustage(const char* text)
{
    setText(mRecord.date_tempjustage, mpConfig->mExtOp.mDateTempJustage, text,
            &OvenConfiguration::saveExtRunTimeOperation);
}

void SysConfig::setDateVacJustage(const char* text)
{
    setText(mRecord.date_vacjustage, mpConfig->mExtOp.mDateVacJustage, text,
            &OvenConfiguration::saveExtRunTimeOperation);
}

void SysConfig::setDateFirstRun(const char* text)
{
    setText(mRecord.date_firstrun, mpConfig->mExtOp.mDateFirstRun, text, &OvenConfiguration::saveExtRunTimeOperation);
}

// The key takes the record's copy, so both hold the same text.
void SysConfig::setText(char (&field)[SysConfigRecord::kTextSize], ConfigValue<QString>& key, const char* text,
                        Save save)
{
    const auto lock = mpConfig->lockChanges();
    // The text is cut first and the key then reads it back from the field; for example, a 40-byte
    // input ends up as the same 31 bytes in the record and in the file.
    copyText(field, text);
    key.value = QString::fromUtf8(field);
    (mpConfig->*save)();
}

void SysConfig::setSerialNumber(const char* text)
{
    setText(mRecord.serial_number, mpConfig->mFactory.mIdentSN, text, &OvenConfiguration::saveFactoryConfig);
    // Logs the record's cut copy, not the caller's text.
    logChangeText("factory", "serial", mRecord.serial_number);
}

void SysConfig::setVacuumCalibration(int value)
{
    AutoGenIf_Factory& factory = mpConfig->mFactory;
    setModuleValue(&SysConfigRecord::vacuum_calibration, factory.mVacuumModuleCount, factory.mVacuumModuleVacCal,
                   mVacuumModuleIndex, value);
    logChange("factory", "vacuum_calibration", value);
}

void SysConfig::setTemperatureOffset(int value)
{
    AutoGenIf_Factory& factory = mpConfig->mFactory;
    setModuleValue(&SysConfigRecord::factory_offset, factory.mTemperatureModuleCount, factory.mTemperatureModuleFOffset,
                   mTemperatureModuleIndex, value);
    logChange("factory", "temperature_offset", value);
}

void SysConfig::setEvacTime(int value)
{
    AutoGenIf_Factory& factory = mpConfig->mFactory;
    setModuleValue(&SysConfigRecord::evac_time, factory.mVacuumModuleCount, factory.mVacuumModuleEvacTime,
                   mVacuumModuleIndex, value);
    logChange("factory", "evac_time", value);
}

// Without that module in the factory file only the record changes; the file
// is saved all the same.
template <typename List>
void SysConfig::setModuleValue(Field field, const ConfigValue<int>& count, List& list, int index, int value)
{
    // The record's field is set atomically before the lock is taken, and it is set even when the
    // module is absent.
    storeField(mRecord, field, value);
    const auto lock = mpConfig->lockChanges();
    // A count not above the index means the file has no entry for that module, so the list is left
    // unchanged.
    if (count.value > index)
        list.value[index] = value;
    mpConfig->saveFactoryConfig();
}

void SysConfig::setName(const char* text)
{
    setText(mRecord.name, mpConfig->mUser.mName, text, &OvenConfiguration::saveUserConfig);
}

void SysConfig::setLiftSpeed(int value)
{
    setUserValue(&SysConfigRecord::lift_speed, mpConfig->mUser.mLSpeed, value);
}

void SysConfig::setStandbyTemperature(int value)
{
    setUserValue(&SysConfigRecord::standby_temperature, mpConfig->mUser.mSTemp, value);
}

void SysConfig::setEcoStandbyTemperature(int value)
{
    setUserValue(&SysConfigRecord::eco_standby_temperature, mpConfig->mUser.mEcoTemp, value);
}

void SysConfig::setMinStandbyTemperature(int value)
{
    setUserValue(&SysConfigRecord::min_standby_temperature, mpConfig->mUser.mMinSTemp, value);
}

void SysConfig::setMaxStandbyTemperature(int value)
{
    setUserValue(&SysConfigRecord::max_standby_temperature, mpConfig->mUser.mMaxSTemp, value);
}

void SysConfig::setSound(int value)
{
    setUserValue(&SysConfigRecord::sound, mpConfig->mUser.mSnd, value);
}

void SysConfig::setUserOffset(int value)
{
    setUserValue(&SysConfigRecord::user_offset, mpConfig->mUser.mUOffset, value);
}

void SysConfig::setPosition(int value)
{
    // Prints the call and the value before saving, unlike the other user setters.
    ConsolePrintOut::printInfo("---> SysConfig::setPosition(%d)\n", value);
    setUserValue(&SysConfigRecord::position, mpConfig->mUser.mPos, value);
}

void SysConfig::setCleaningEnabled(int value)
{
    setUserValue(&SysConfigRecord::cleaning_enabled, mpConfig->mUser.mClean, value);
}

void SysConfig::setUserValue(Field field, ConfigValue<int>& key, int value)
{
    // The record is updated first, then the key under the lock, then the user file is saved.
    storeField(mRecord, field, value);
    const auto lock = mpConfig->lockChanges();
    key.value = value;
    mpConfig->saveUserConfig();
}

void SysConfig::resetCleanMinutes()
{
    storeField(mRecord, &SysConfigRecord::burning_minutes_clean, 0);
    saveCounters({{&mpConfig->mOp.mClean, &SysConfigRecord::burning_minutes_clean}},
                 &OvenConfiguration::saveRunTimeOperation);
}

void SysConfig::forceCleanFiringDue()
{
    // Puts the clean counter at the due value of 18000 minutes, instead of adding minutes to it.
    storeField(mRecord, &SysConfigRecord::burning_minutes_clean, mciCleanFiringDueMinutes);
    saveCounters({{&mpConfig->mOp.mClean, &SysConfigRecord::burning_minutes_clean}},
                 &OvenConfiguration::saveRunTimeOperation);
}

void SysConfig::resetMuffleMinutes()
{
    storeField(mRecord, &SysConfigRecord::burning_minutes_muffel, 0);
    // After a muffle change, the burning warning goes back to its default of 180000 together with
    // the counter being set to zero.
    storeField(mRecord, &SysConfigRecord::warning_burning_minutes, mciDefaultBurningWarning);
    saveCounters({{&mpConfig->mOp.mMuffle, &SysConfigRecord::burning_minutes_muffel},
                  {&mpConfig->mOp.mWBurn, &SysConfigRecord::warning_burning_minutes}},
                 &OvenConfiguration::saveRunTimeOperation);
    logChange("run", "burning_minutes_muffel", 0);
    logChange("run", "warning_burning_minutes", mciDefaultBurningWarning);
}

void SysConfig::addOperatingWarning(int minutes)
{
    // A zero or negative number of minutes adds nothing, but the current value is still saved and
    // logged.
    if (minutes > 0)
        addToField(mRecord, &SysConfigRecord::warning_operating_minutes, minutes);
    saveCounters({{&mpConfig->mOp.mWOper, &SysConfigRecord::warning_operating_minutes}},
                 &OvenConfiguration::saveRunTimeOperation);
    logChange("run", "warning_operating_minutes", loadField(mRecord, &SysConfigRecord::warning_operating_minutes));
}

void SysConfig::addBurningWarning(int minutes)
{
    if (minutes > 0)
        addToField(mRecord, &SysConfigRecord::warning_burning_minutes, minutes);
    saveCounters({{&mpConfig->mOp.mWBurn, &SysConfigRecord::warning_burning_minutes}},
                 &OvenConfiguration::saveRunTimeOperation);
    logChange("run", "warning_burning_minutes", loadField(mRecord, &SysConfigRecord::warning_burning_minutes));
}

void SysConfig::resetNumberPrograms()
{
    storeField(mRecord, &SysConfigRecord::number_programs, 0);
    saveCounters({{&mpConfig->mOp.mPgms, &SysConfigRecord::number_programs}}, &OvenConfiguration::saveRunTimeOperation);
    logChange("run", "number_programs", 0);
}

void SysConfig::toggleActiveStandby()
{
    // Zero becomes 1 and any other value becomes 0.
    storeField(mRecord, &SysConfigRecord::active_standby,
               loadField(mRecord, &SysConfigRecord::active_standby) == 0 ? 1 : 0);
    saveCounters({{&mpConfig->mOp.mStandby, &SysConfigRecord::active_standby}},
                 &OvenConfiguration::saveRunTimeOperation);
}

bool SysConfig::clampStandbyTemperatures()
{
    // Other oven types keep their values, and false is returned without any change.
    if (!OvenType::isSintering(mpConfig->mFactory.mIdentType.value))
        return false;
    // Each value over its limit is set through its setter, which saves the user file; values under
    // the limit stay. Example: standby 250 and eco 150 become 200 and 100.
    if (mRecord.standby_temperature > mciSinterStandbyLimit)
        setStandbyTemperature(mciSinterStandbyLimit);
    if (mRecord.eco_standby_temperature > mciSinterEcoLimit)
        setEcoStandbyTemperature(mciSinterEcoLimit);
    // The minimum standby temperature is held to the eco limit and the maximum to the standby
    // limit.
    if (mRecord.min_standby_temperature > mciSinterEcoLimit)
        setMinStandbyTemperature(mciSinterEcoLimit);
    if (mRecord.max_standby_temperature > mciSinterStandbyLimit)
        setMaxStandbyTemperature(mciSinterStandbyLimit);
    return true;
}

// The last "NOT FOUND" line of the list names the missing module; no such
// line, or no list, leaves the text empty.
void SysConfig::getModuleList()
{
    ConsolePrintOut::printInfo("getModuleList()\n");
    QString missing;
    QFile list(platform::SystemPaths::map(QString::fromLatin1(mcszModuleListPath)));
    // A missing or unreadable list leaves the text empty, so the field is cleared.
    if (list.exists() && list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream lines(&list);
        lines.setCodec("UTF-8");
        QString line;
        while (lines.readLineInto(&line)) {
            // Empty parts are kept so that the field count stays exact: a line is used only with
            // exactly three fields and the status "NOT FOUND".
            const QStringList fields = line.split(QLatin1Char(';'), Qt::KeepEmptyParts);
            // Each later match overwrites the earlier one, which is why the last such line wins.
            if (fields.size() == 3 && fields[0] == QLatin1String("NOT FOUND"))
                missing = missingModuleName(fields[2]);
        }
    }
    copyText(mRecord.missing_module, missing);
}

QString SysConfig::missingModuleName(const QString& device)
{
    static const struct
    {
        const char* device;
        const char* module;
    } modules[] = {
        {"/dev/kx_oven_power", "Power module"},
        {"/dev/kx_oven_temperature", "Temperature module"},
        {"/dev/kx_oven_vacuum", "Vacuum module"},
        {"/dev/kx_oven_lift", "Lift module"},
    };
    for (const auto& module : modules) {
        if (device == QLatin1String(module.device))
            return QString::fromLatin1(module.module);
    }
    // A device node not in the table is returned unchanged as the name.
    return device;
}

void SysConfig::stampTime()
{
    const auto lock = mpConfig->lockChanges();
    // std::time gives seconds, which are cast to int to fit the integer key.
    mpConfig->mOp.mTS.value = static_cast<int>(std::time(nullptr));
}

int SysConfig::logChange(const char* group, const char* key, int value)
{
    // Only prints the change; the result is always 0.
    ConsolePrintOut::printInfo("LOG: \"%s.%s -> '%d'\"\n", group, key, value);
    return 0;
}

int SysConfig::logChangeText(const char* group, const char* key, const char* text)
{
    // Like logChange, but for a text value; it also always returns 0.
    ConsolePrintOut::printInfo("LOG: \"%s.%s -> '%s'\"\n", group, key, text);
    return 0;
}

} // namespace OZR_BRX2
