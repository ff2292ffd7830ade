#pragma once

#include "DataKeeping/Access/GenericParser.h"
#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Material.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_MaterialTemplate.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Program.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_ProgramChoice.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Settings.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_User.h"
#include "Interfaces/DataInterface/OZRISortedList.h"
#include "Interfaces/DataInterface/OZRISpecFixed.h"
#include "Interfaces/DataInterface/OZRIValidator.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <array>

class EventLog;
class UpperAdminInterface;

// The panel's data store, the QML context object "datastoreInterface": the
// settings document and the users in two JSON trees, the sorted lists of
// users, materials, templates, programs and program choices that QML shows,
// the long-lived data objects bound to the selection, the archive object, and
// the four stored running programs, one slot per oven position. It is the
// data engine's parser of every data object it holds; reports go to the
// shared EventLog with code 26. Start-up: DataStoreAccess::init. GUI thread
// only.
//
// The operations are spread over several files by topic: construction,
// registration and settings here; loading and checks in
// DataStoreParserLoading.cpp; the stored running programs in
// DataStoreParserProgramStore.cpp; saving and resetting the settings file
// and setting the clock in DataStoreParserSettings.cpp; the checks of the
// selected items in DataStoreParserChecks.cpp.
class DataStoreParser : public QObject, private OZRISpecFixed, private GenericParser
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap rootSettings READ getRootSettings WRITE setRootSettings NOTIFY xRootSettings)
    Q_PROPERTY(QVariantMap rootData READ getRootData WRITE setRootData NOTIFY xRootData)

public:
    // The codes of the value checks and of the program rules, as the
    // EventLog carries them.
    enum ValidationCodes
    {
        VC_VALUEBASED_UNDEFINED_JSON_REF = 7,
        VC_VALUEBASED_UNDEFINED_JSON_NULL = 8,
        VC_VALUEBASED_NOT_A_STRING = 9,
        VC_VALUEBASED_EXACT_MATCH_FAILED = 10,
        VC_VALUEBASED_STRING_TOO_SHORT = 11,
        VC_VALUEBASED_STRING_TOO_LONG = 12,
        VC_VALUEBASED_INVALID_ENUM = 13,
        VC_VALUEBASED_STRING_REGEXP_MISMATCH = 14,
        VC_VALUEBASED_NOT_A_BOOLEAN = 15,
        VC_VALUEBASED_NOT_AN_INTEGER = 16,
        VC_VALUEBASED_INTEGER_TOO_SMALL = 17,
        VC_VALUEBASED_INTEGER_TOO_LARGE = 18,
        VC_VALUEBASED_NOT_A_DOUBLE = 19,
        VC_VALUEBASED_DOUBLE_TOO_SMALL = 20,
        VC_VALUEBASED_DOUBLE_TOO_LARGE = 21,
        VC_VALUEBASED_UNASSIGNED_STORAGE_TYPE = 22,
        VC_CONTEXTBASED_VALIDATOR_TEXT = 32,
        VC_CONTEXTBASED_RESOURCE_LINK_TEXT = 35,
        VC_CONTEXTBASED_DESKTOP_ADMIN_TEXT = 36,
        VC_CONTEXTBASED_INVALID_LIFTPOS = 37,
        VC_CONTEXTBASED_INVALID_HEATTIME = 38,
        VC_CONTEXTBASED_INVALID_TEMPDELTA = 39,
        VC_CONTEXTBASED_INVALID_TEMPVAC = 40,
        VC_CONTEXTBASED_INVALID_TEMP = 41,
        VC_CONTEXTBASED_INVALID_TIMEVAC = 42,
        VC_CONTEXTBASED_INVALID_LANG = 43,
        VC_CONTEXTBASED_INVALID_PREDRYTEMP = 44,
        VC_CONTEXTBASED_INVALID_PREDRYTIME = 46,
        VC_CONTEXTBASED_INVALID_PREVACTIME = 47,
        VC_CONTEXTBASED_INVALID_BURNTIME = 48,
        VC_CONTEXTBASED_INVALID_COOLTIME = 49
    };
    Q_ENUM(ValidationCodes)

    // The stored running programs: the folder of their files, the file name
    // format (folder, slot number) and the number of slots.
    static const char* const mcszProgramStoreLocationFolder;
    static const char* const mcszProgramStoreFileNameFmt;
    static constexpr int mciProgramStoreSize = 4;

    DataStoreParser(EventLog* log, QObject* parent);
    ~DataStoreParser() override;

    // Registers the data store, the archive, the data classes, the
    // presentation record and ValidationCodes for QML; once, before any
    // QML engine exists.
    static void registerQmlTypes();

    // The file of a stored-program slot below the system root.
    static QString programStoreFilePath(int iStorePos);

    // Start-up (DataStoreAccess::init).
    // Loads every schema of the folder; emits xRootModel on success.
    bool loadModel(const QString& xsdFolder);
    // Sets the sound volume from the loaded settings and has the validator
    // create the thresholds of the GUI type.
    void applySettings(const QString& xsdFolder);
    // Reads folder/fileName into the settings root; emits xRootSettings.
    void parseSettings(const QString& folder, const QString& fileName);
    // Reads the users of folder into the data root and "ul" (keepOthers
    // false: as the new user root); emits xUserNames and xRootData.
    void parseDataFolder(const QString& folder, bool keepOthers);
    // Reads every user folder of folder (or only onlyThisName) into target
    // and list.
    void parseUserFolders(QJsonObject& target, OZRISortedList& list, const QString& folder, const QString& onlyThisName,
                          bool desktop);
    // Reads the XML files of folder/subFolder into userObject.
    void parseUserFiles(QJsonObject& userObject, const QString& folder, const QString& subFolder, bool desktop);
    // Adds the user of userObject, stored under node, to list.
    bool addUserToList(OZRISortedList& list, const QJsonObject& userObject, const QString& node);
    // Puts the user folders back from a recovery snapshot left in the user
    // root; false when there was none or it could not be extracted.
    bool desasterRecovery();
    // Creates the stored-program folder when it is missing.
    void checkProgramStoreFolder();
    // Reads the four stored-program slots from their files.
    void retrieveProgramStores();

    // The settings' GUI type and device type, read from the settings tree;
    // the settings object's values when the tree lacks them.
    int getGuiType();
    QString getDeviceType();

    // The schema check of the users of a tree; every other member is
    // reported and ignored.
    bool validateUserTree(const QJsonObject& users);

    // The desktop administration registers here once; the pointer is kept
    // while set.
    void setUpperAdmin(UpperAdminInterface* upperAdmin);

    // The store's validator and user list, as the desktop administration
    // reaches them.
    OZRIValidator& validator() { return mValidator; }
    OZRISortedList& userList() { return mUserList; }

    // The data engine's hooks: desktop-side notifications go to the upper
    // administration while one is registered (and are dropped before);
    // every other notification and validation request is accepted as it is.
    void notifyDataChanged(AutoGenCommonBase* object, bool written) override;
    bool validateDataObject(AutoGenCommonBase* object, bool checkDataObject) override;

public slots:
    QVariantMap getRootSettings() const;
    QVariantMap getRootData() const;
    // Replace a whole root; a new settings root applies a changed
    // brightness and sound level to the devices.
    void setRootSettings(QVariantMap qData);
    void setRootData(QVariantMap qData);

    // The settings file: written from the settings root, or reset to the
    // presets but the panel's serial, software version, GUI type and device
    // type, then written. False, the file untouched, when the document could
    // not be serialised or saved.
    bool saveSettings();
    bool createSettings();

    // The schema checks of the selected user's materials, the selected
    // material (every failing value reported), the selected user's templates
    // and the selected user's user element; false, reported, without a
    // selection or when the data root lacks the selected user.
    bool validateMaterialSelectedUser();
    bool validateSelectedMaterial();
    bool validateTemplateSelectedUser();
    bool validateSelectedUser();
    bool validateSettings();
    bool validateData();
    bool validateDesktop(QJsonObject& ojDesktop);

    DataStoreArchive* getDataStoreArchive() { return &mArchive; }

    // The stored running programs, slots 0 to 3.
    bool retrieveProgramStoreAt(int iStorePos);
    QString getStoreCurveNameAt(int iStorePos);
    bool isStoreSinterCurveAt(int iStorePos);
    bool isStoreSingleCurveAt(int iStorePos);
    bool isStoreDoubleCurveAt(int iStorePos);
    bool isStoreDryCurveAt(int iStorePos);
    bool isStorePressCurveAt(int iStorePos);
    AutoGenIf_Sinter* getStoreSinterCurveAt(int iStorePos);
    AutoGenIf_Single* getStoreSingleCurveAt(int iStorePos);
    AutoGenIf_Double* getStoreDoubleCurveAt(int iStorePos);
    AutoGenIf_Dry* getStoreDryCurveAt(int iStorePos);
    AutoGenIf_Press* getStorePressCurveAt(int iStorePos);
    int getProgramStoreSize();

    bool getShowStatus();
    void setShowStatus(bool newShowStatus);

public:
    // Sets the system clock to the time ("H:mm") and date (in format) as
    // local time, or as time in the zone of that index of the platform's
    // zone list; then the hardware clock and every connected oven follow.
    // False, with nothing set, for texts that do not parse, a zone index
    // outside the list or a clock the system refuses to set.
    Q_INVOKABLE bool setDateAndTime(QString time, QString date, QString format);
    Q_INVOKABLE bool setDateAndTimeTZ(QString time, QString date, QString format, int zoneIndex);

signals:
    void xRootModel();
    void xRootSettings();
    void xRootData();
    void xUserNames();

private:
    // The start-up sets the user root before the recovery looks into it.
    friend class DataStoreAccess;

    // Loading.
    int settingsIntAt(const QString& path, int fallback);
    bool userCheck(const QJsonObject& object);
    bool nodeCheck(const QJsonObject& object, const QString& nodeName, const QString& collectionName,
                   bool reportMissing);
    void printDifficulties(const QString& what);
    void report(bool error, int line, const QString& key, const QString& hint);

    // Stored running programs.
    AutoGenIf_Program* storeProgram(int iStorePos);
    bool storeIsOfKind(int iStorePos, int kind);
    bool readProgramStoreFile(int iStorePos, QByteArray& text);
    void releaseStoreProgram(int iStorePos);

    static int miRegister;
    static int miRegisterDataStoreArchive;
    static int miRegisterSettings;
    static int miRegisterUser;
    static int miRegisterMaterial;
    static int miRegisterMaterialTemplate;
    static int miRegisterProgram;
    static int miRegisterProgramChoice;
    static int miRegisterDry;
    static int miRegisterSinter;
    static int miRegisterSingle;
    static int miRegisterDouble;
    static int miRegisterPress;
    static int miRegisterPresentationProperties;
    static int miValidationCodeId;

    QString mqsMarkKey;
    UpperAdminInterface* mpUpperAdmin;
    QJsonObject mRootSettings;
    QJsonObject mRootData;
    OZRIValidator mValidator;
    QString mqsSettingsFolder;
    QString mqsUserFolder;
    QString mqsSettingsFileName;
    QString mqsXsdFolder;
    OZRISortedList mUserList;
    OZRISortedList mMaterialList;
    OZRISortedList mProgramList;
    OZRISortedList mTemplateList;
    OZRISortedList mProgramChoiceList;
    DataStoreArchive mArchive;
    AutoGenIf_Settings mSettings;
    AutoGenIf_User mUser;
    AutoGenIf_Material mMaterial;
    AutoGenIf_MaterialTemplate mTemplate;
    AutoGenIf_Program mProgram;
    AutoGenIf_ProgramChoice mProgramChoice;
    std::array<QJsonObject, mciProgramStoreSize> mStoreTrees;
    std::array<QString, mciProgramStoreSize> mStoreNodes;
    int miStoreMaterialIndex;
    int miStoreProgramIndex;
    bool mbShowStatus;
    std::array<AutoGenIf_Program*, mciProgramStoreSize> mpStorePrograms;
};
