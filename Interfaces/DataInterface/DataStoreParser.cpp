/*
 * Builds the panel's data store object: the GenericParser trees of settings and user data, the
 * selection lists, the generated data class objects wired to those lists' selections, the archive
 * helper and the validator. registerQmlTypes registers the QML types once and keeps their ids in
 * statics. loadModel loads the schema collection; applySettings then hands the stored sound level
 * to the SoundManager and builds the validator's threshold handler for the current GUI type. The
 * settings getters start from the generated settings object's value and let getValue replace it
 * from the loaded settings tree.
 */
#include "Interfaces/DataInterface/DataStoreParser.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"
#include "Interfaces/DataInterface/Generated/AutoGenQmlTypes.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "panel/devices/SoundManager.h"

#include <QDebug>
#include <QVariant>
#include <QtQml>

namespace {

// The path of the sound level in the settings tree; kElementValue is appended to a generated key
// name to form the path handed to getValue.
const QString kSoundLevelPath = QStringLiteral("Settings/Current/SoundLevel");
const QString kElementValue = QStringLiteral("/@");

// The id of a data class that the generated registration registered.
int generatedTypeId(const char* name)
{
    // The text serves as both module and type name, version 1.0; qmlTypeId gives -1 when no such
    // type is registered.
    return qmlTypeId(name, 1, 0, name);
}

} // namespace

// Every id starts at -1; miRegister also marks whether registration has been done.
int DataStoreParser::miRegister = -1;
int DataStoreParser::miRegisterDataStoreArchive = -1;
int DataStoreParser::miRegisterSettings = -1;
int DataStoreParser::miRegisterUser = -1;
int DataStoreParser::miRegisterMaterial = -1;
int DataStoreParser::miRegisterMaterialTemplate = -1;
int DataStoreParser::miRegisterProgram = -1;
int DataStoreParser::miRegisterProgramChoice = -1;
int DataStoreParser::miRegisterDry = -1;
int DataStoreParser::miRegisterSinter = -1;
int DataStoreParser::miRegisterSingle = -1;
int DataStoreParser::miRegisterDouble = -1;
int DataStoreParser::miRegisterPress = -1;
int DataStoreParser::miRegisterPresentationProperties = -1;
int DataStoreParser::miValidationCodeId = -1;

// The validator is constructed after the GenericParser part; the parser
// gets its pointer once it exists (the pointer to the validator's virtual
// base cannot be taken before).
DataStoreParser::DataStoreParser(EventLog* log, QObject* parent)
    : QObject(parent)
    , GenericParser(log, nullptr)
    , mpUpperAdmin(nullptr)
    , mbEventLogFailure(false)
    , mValidator(log, 50)
    , mUserList(QStringLiteral("ul"), log, this)
    , mMaterialList(QStringLiteral("ml"), log, this)
    , mProgramList(QStringLiteral("pl"), log, this)
    , mTemplateList(QStringLiteral("mtl"), log, this)
    , mProgramChoiceList(QStringLiteral("pcl"), log, this)
    , mArchive(log, mcPathDelimiter, &mqsUserFolder, &mqsSettingsFolder, parent)
    , mSettings(&mRootSettings, this, log, this, true, 0)
    , mUser(&mRootData, this, log, &mUserList.mqsSelectedNode, this, true, 1)
    , mMaterial(&mRootData, this, log, &mUserList.mqsSelectedNode, &mMaterialList.miSelectedIndex, this, true, 1)
    , mTemplate(&mRootData, this, log, &mUserList.mqsSelectedNode, &mTemplateList.miSelectedIndex, this, true, 1)
    , mProgram(&mRootData, this, log, &mUserList.mqsSelectedNode, &mMaterialList.miSelectedIndex,
               &mProgramList.miSelectedIndex, this, true, 1)
    , mProgramChoice(&mRootData, this, log, &mUserList.mqsSelectedNode, &mTemplateList.miSelectedIndex,
                     &mProgramChoiceList.miSelectedIndex, this, true, 1)
    , miShadowMaterialIndex(0)
    , miShadowProgramIndex(0)
    , mpShadowProgram(nullptr)
    , miStoreMaterialIndex(0)
    , miStoreProgramIndex(0)
    , mbShowStatus(false)
{
    mpValidator = &mValidator;
    // Every slot of the program store starts null; the destructor releases each slot.
    mpStorePrograms.fill(nullptr);
}

// The copy and the slots' programs go without a signal.
DataStoreParser::~DataStoreParser()
{
    releaseShadowProgramCopy(false);
    // Every slot up to mciProgramStoreSize is released, used or not.
    for (int position = 0; position < mciProgramStoreSize; ++position)
        releaseStoreProgram(position);
}

void DataStoreParser::registerQmlTypes()
{
    // Second and later calls return at once, so the ids stay those of the first registration.
    if (miRegister >= 0)
        return;
    // The error text QML gives when a script tries to create one of these uncreatable types.
    const QString reason = QStringLiteral("unexpected error");
    miRegister = qmlRegisterUncreatableType<DataStoreParser>("DataStoreParser", 1, 0, "DataStoreParser", reason);
    miRegisterDataStoreArchive =
        qmlRegisterUncreatableType<DataStoreArchive>("DataStoreArchive", 1, 0, "DataStoreArchive", reason);
    // The generated registration must come before the id lookups below, which find only types
    // already registered.
    registerAutoGenQmlTypes();
    miRegisterSettings = generatedTypeId("AutoGenIf_Settings");
    miRegisterUser = generatedTypeId("AutoGenIf_User");
    miRegisterMaterial = generatedTypeId("AutoGenIf_Material");
    miRegisterMaterialTemplate = generatedTypeId("AutoGenIf_MaterialTemplate");
    // AutoGenIf_Program is registered here as uncreatable, apart from the generated registration.
    miRegisterProgram =
        qmlRegisterUncreatableType<AutoGenIf_Program>("AutoGenIf_Program", 1, 0, "AutoGenIf_Program", reason);
    miRegisterProgramChoice = generatedTypeId("AutoGenIf_ProgramChoice");
    miRegisterDry = generatedTypeId("AutoGenIf_Dry");
    miRegisterSinter = generatedTypeId("AutoGenIf_Sinter");
    miRegisterSingle = generatedTypeId("AutoGenIf_Single");
    miRegisterDouble = generatedTypeId("AutoGenIf_Double");
    miRegisterPress = generatedTypeId("AutoGenIf_Press");
    // Registers the enum with the meta-type system so it can travel in QVariant and queued
    // signals.
    miValidationCodeId = qRegisterMetaType<DataStoreParser::ValidationCodes>("DataStoreParser::ValidationCodes");
    miRegisterPresentationProperties = qmlRegisterUncreatableType<PresentationProperties>(
        "PresentationProperties", 1, 0, "PresentationProperties", reason);
}

bool DataStoreParser::loadModel(const QString& xsdFolder)
{
    // The folder is kept even when the load fails; xRootModel is emitted only on success.
    mqsXsdFolder = xsdFolder;
    const bool loaded = loadXsdCollection(xsdFolder);
    if (loaded)
        emit xRootModel();
    return loaded;
}

// At start-up the settings object has not been boxed in: the sound level is
// read from the loaded tree, as the GUI type is.
void DataStoreParser::applySettings(const QString& xsdFolder)
{
    SoundManager* const sound = SoundManager::instance();
    // Without a SoundManager instance the level is not applied, but the threshold handler is still
    // created.
    if (sound)
        sound->setVolume(settingsIntAt(kSoundLevelPath, mSettings.getSettingsCurrentSoundLevel()));
    mValidator.createThresholdHandler(getGuiType(), xsdFolder);
}

int DataStoreParser::getGuiType()
{
    // Example: when getValue leaves the variant unchanged, the value of
    // mSettings.getSettingsCurrentGuiType() is returned.
    return settingsIntAt(autoGenKeyName(kKeySettingsCurrentGuiType) + kElementValue,
                         mSettings.getSettingsCurrentGuiType());
}

QString DataStoreParser::getDeviceType()
{
    QVariant value(mSettings.getSettingsCurrentDeviceType());
    // The variant starts as the generated object's device type, and getValue may replace it from
    // the settings tree.
    getValue(value, mRootSettings, autoGenKeyName(kKeySettingsCurrentDeviceType) + kElementValue);
    return value.toString();
}

int DataStoreParser::settingsIntAt(const QString& path, int fallback)
{
    QVariant value(fallback);
    getValue(value, mRootSettings, path);
    // A stored value that is not numeric gives 0 through toInt.
    return value.toInt();
}

void DataStoreParser::setUpperAdmin(UpperAdminInterface* upperAdmin)
{
    // Only the first admin is kept until it is cleared; any later one is ignored.
    if (!mpUpperAdmin)
        mpUpperAdmin = upperAdmin;
}

void DataStoreParser::clearUpperAdmin(UpperAdminInterface* upperAdmin)
{
    // Only the admin currently set can clear itself; a call with any other pointer changes
    // nothing.
    if (mpUpperAdmin == upperAdmin)
        mpUpperAdmin = nullptr;
}

bool DataStoreParser::getShowStatus()
{
    return mbShowStatus;
}

void DataStoreParser::setShowStatus(bool newShowStatus)
{
    // Only stored; no signal is emitted for the change.
    mbShowStatus = newShowStatus;
    qDebug().noquote() << QStringLiteral("setSchoStatus: ") + (newShowStatus ? "true" : "false");
}
