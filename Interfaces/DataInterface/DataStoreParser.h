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

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <array>

class EventLog;
class PresentationProperties;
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
// DataStoreParserLoading.cpp; the selection, the order setters and the
// removals in DataStoreParserSelection.cpp; the change notifications in
// DataStoreParserNotify.cpp; the QML accessors, key lookups and dumps in
// DataStoreParserQml.cpp; the stored running programs in
// DataStoreParserProgramStore.cpp; saving and resetting the settings file
// and setting the clock in DataStoreParserSettings.cpp; the checks of the
// selected items in DataStoreParserChecks.cpp; the shadow copy of the
// selected program and the program checks in DataStoreParserShadow.cpp;
// saving users, materials and templates in DataStoreParserSave.cpp; the
// exchange files and the writer of a user's files in
// DataStoreParserExport.cpp; the imports in DataStoreParserImport.cpp and
// the restores in DataStoreParserRestore.cpp; creating, copying, renaming
// and removing users, materials and programs in DataStoreParserUsers.cpp,
// DataStoreParserMaterials.cpp and DataStoreParserPrograms.cpp.
class DataStoreParser : public QObject, private OZRISpecFixed, private GenericParser
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap rootModel READ getRootModel NOTIFY xRootModel)
    Q_PROPERTY(QVariantMap rootSettings READ getRootSettings WRITE setRootSettings NOTIFY xRootSettings)
    Q_PROPERTY(QVariantMap rootData READ getRootData WRITE setRootData NOTIFY xRootData)
    Q_PROPERTY(QStringList userNames READ getUserNames WRITE setUserNames NOTIFY xUserNames)
    Q_PROPERTY(QString selectedUser READ getSelectedUser WRITE setSelectedUser NOTIFY xSelectedUser)
    Q_PROPERTY(QString selectedUserNode READ getSelectedUserNode NOTIFY xSelectedUser)
    Q_PROPERTY(QStringList materialNames READ getMaterialNames WRITE setMaterialNames NOTIFY xMaterialNames)
    Q_PROPERTY(QString selectedMaterial READ getSelectedMaterial WRITE setSelectedMaterial NOTIFY xSelectedMaterial)
    Q_PROPERTY(QStringList programNames READ getProgramNames WRITE setProgramNames NOTIFY xProgramNames)
    Q_PROPERTY(QString selectedProgram READ getSelectedProgram WRITE setSelectedProgram NOTIFY xSelectedProgram)
    Q_PROPERTY(QString selectedTemplate READ getSelectedTemplate WRITE setSelectedTemplate NOTIFY xSelectedTemplate)
    Q_PROPERTY(QStringList allowedLocKeys READ getAllowedLocKeys)
    Q_PROPERTY(AutoGenIf_Settings* currentSettingsAccess READ getCurrentSettings)
    Q_PROPERTY(AutoGenIf_User* currentUserAccess READ getCurrentUser)
    Q_PROPERTY(AutoGenIf_Material* currentMaterialAccess READ getCurrentMaterial)
    Q_PROPERTY(AutoGenIf_MaterialTemplate* currentTemplateAccess READ getCurrentTemplate)
    Q_PROPERTY(AutoGenIf_Program* currentProgramAccess READ getCurrentProgram)
    Q_PROPERTY(AutoGenIf_Program* currentProgramCopy READ getCurrentProgramCopy NOTIFY xShadowProgramCopy)
    Q_PROPERTY(QVariantMap shadowProgramCopy READ getShadowProgramCopy NOTIFY xShadowProgramCopy)
    Q_PROPERTY(AutoGenIf_ProgramChoice* currentProgramChoiceAccess READ getCurrentProgramChoice)
    Q_PROPERTY(AutoGenIf_Sinter* currentSinterCurve READ getCurrentSinterCurve)
    Q_PROPERTY(AutoGenIf_Single* currentSingleCurve READ getCurrentSingleCurve)
    Q_PROPERTY(AutoGenIf_Double* currentDoubleCurve READ getCurrentDoubleCurve)
    Q_PROPERTY(AutoGenIf_Dry* currentDryCurve READ getCurrentDryCurve)
    Q_PROPERTY(AutoGenIf_Press* currentPressCurve READ getCurrentPressCurve)
    Q_PROPERTY(AutoGenIf_Sinter* currentCopySinterCurve READ getCurrentCopySinterCurve)
    Q_PROPERTY(AutoGenIf_Single* currentCopySingleCurve READ getCurrentCopySingleCurve)
    Q_PROPERTY(AutoGenIf_Double* currentCopyDoubleCurve READ getCurrentCopyDoubleCurve)
    Q_PROPERTY(AutoGenIf_Dry* currentCopyDryCurve READ getCurrentCopyDryCurve)
    Q_PROPERTY(AutoGenIf_Press* currentCopyPressCurve READ getCurrentCopyPressCurve)
    Q_PROPERTY(bool isSelectedSinterCurve READ isCurrentProgramSinterCurve)
    Q_PROPERTY(bool isSelectedSingleCurve READ isCurrentProgramSingleCurve)
    Q_PROPERTY(bool isSelectedDoubleCurve READ isCurrentProgramDoubleCurve)
    Q_PROPERTY(bool isSelectedDryCurve READ isCurrentProgramDryCurve)
    Q_PROPERTY(bool isSelectedPressCurve READ isCurrentProgramPressCurve)
    Q_PROPERTY(bool isSelectedCopySinterCurve READ isCurrentProgramCopySinterCurve)
    Q_PROPERTY(bool isSelectedCopySingleCurve READ isCurrentProgramCopySingleCurve)
    Q_PROPERTY(bool isSelectedCopyDoubleCurve READ isCurrentProgramCopyDoubleCurve)
    Q_PROPERTY(bool isSelectedCopyDryCurve READ isCurrentProgramCopyDryCurve)
    Q_PROPERTY(bool isSelectedCopyPressCurve READ isCurrentProgramCopyPressCurve)
    Q_PROPERTY(QString selectedProgramCurveName READ getSelectedProgramCurveName)
    Q_PROPERTY(DataStoreArchive* dsArchive READ getDataStoreArchive)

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
    // The hidden folder of a user root or desktop folder in which a new
    // user's folder is written before it is moved into place; the loading
    // of users removes what an interrupted copy left there.
    static const QString mcqsUserCopyStaging;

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
    // Reads the users of folder into the data root and "ul": keepOthers
    // false as the new user root; keepOthers true as the overlay of a
    // desktop's users, which deselects the user and replaces the users of
    // the previous overlay; a desktop's user whose folder name a user of the
    // data root holds is reported and left out. Emits xUserNames and
    // xRootData.
    void parseDataFolder(const QString& folder, bool keepOthers);
    // Reads every user folder of folder (or only onlyThisName) into target
    // and list. Each XML file the reader refused is reported after the
    // reader's findings are printed, so that the report stays for the
    // caller.
    void parseUserFolders(QJsonObject& target, OZRISortedList& list, const QString& folder, const QString& onlyThisName,
                          bool desktop);
    // Reads the XML files of folder/subFolder into userObject; the paths of
    // the files the reader refused are appended to refused.
    void parseUserFiles(QJsonObject& userObject, const QString& folder, const QString& subFolder, bool desktop,
                        QStringList& refused);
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
    // Empties the pointer when it holds upperAdmin (its destruction).
    void clearUpperAdmin(UpperAdminInterface* upperAdmin);
    UpperAdminInterface* upperAdmin() const { return mpUpperAdmin; }
    // The schema folder of the last loadModel.
    const QString& xsdFolder() const { return mqsXsdFolder; }
    // The user root of the last load, and the shared diagnostic collector.
    const QString& userFolder() const { return mqsUserFolder; }
    EventLog* eventLog() const { return mpEventLog; }

    // The store's validator, user list and user documents, as the desktop
    // administration reaches them.
    OZRIValidator& validator() { return mValidator; }
    // The data engine, for the desktop administration's data objects and files.
    GenericParser* engine() { return this; }
    OZRISortedList& userList() { return mUserList; }
    // The document of the user stored under node, and its replacement.
    QJsonObject userDocument(const QString& node) const { return mRootData.value(node).toObject(); }
    void setUserDocument(const QString& node, const QJsonObject& document) { mRootData[node] = document; }

    // The data engine's hooks (every data object reports here): a
    // notification runs the precalculation of a program-kind object (it
    // writes only for a written notification), refreshes the list entry of
    // the store's own user, material or program and goes on to the upper
    // administration for desktop-side objects (dropped before one
    // registers); a validation request is accepted unchecked for every known
    // class.
    void notifyDataChanged(AutoGenCommonBase* object, bool written) override;
    bool validateDataObject(AutoGenCommonBase* object, bool checkDataObject) override;
    // Checks every child of the schema node rootName against data; all are
    // checked, so every finding is reported.
    bool validateRootChildren(const QJsonObject& data, const QString& rootName);
    bool validateMaterialObject(const QJsonObject& data);

    // The shadow copy of the selected program (boxed in, after a successful
    // selection): a document of its own holding only that program, with its
    // durations prepared; reported ("FATAL ERROR!") and not made while a
    // copy exists, for a program that holds no item and for a stored
    // program that yields no curve object. The program checks: the rules of
    // the program's kind, then the schema check of its kind object as its
    // own document holds it ({kind: kind object}); false unless both pass.
    void allocateSelectedProgramCopy(AutoGenIf_Program& program);
    bool validateProgram(AutoGenIf_Program& program);
    bool validateProgramNode(QJsonObject& programNode);

    // The list entries of one user's templates, materials and programs.
    bool addTemplateToList(const QJsonObject& userObject, const QString& node, int index);
    bool addMaterialToList(OZRISortedList& list, const QJsonObject& userObject, const QString& node, int index);
    bool addProgramToList(OZRISortedList& list, const QJsonObject& userObject, const QString& node, int materialIndex,
                          int programIndex);
    // Removal of a user with its folder, and of a material (flagged in the
    // tree, its file goes with the next save).
    bool removeUserInternal(const QString& qsUserCode, bool bNotify, bool bForce);
    bool removeMaterialInternal(const QString& qsMaterialCode, bool bNotify);
    // removeUser that can remove a read-only user (the customer update).
    bool removeUserForced(const QString& qsUserCode, bool bForce);

    // The file writers. An entry writer writes element index of a user's
    // material (template) array into root/node/file, root being the user
    // root when empty, or deletes that file when the element is marked
    // removed; false when the text could not be made or written, or a
    // removed element's file is still there. An object writer does the same
    // for one element. saveUserInFolder writes a user's user, material and
    // template files below root.
    bool saveMaterialEntry(const QString& qsRootFolder, const QString& qsUserNode, const QJsonArray& materials,
                           int index);
    bool saveTemplateEntry(const QString& qsRootFolder, const QString& qsUserNode, const QJsonArray& templates,
                           int index);
    bool saveMaterialObject(const QString& qsRootFolder, const QString& qsUserNode, const QJsonObject& material);
    bool saveTemplateObject(const QString& qsRootFolder, const QString& qsUserNode, const QJsonObject& object);
    bool saveUserInFolder(const QString& qsRootFolder, const QString& qsUserCode);
    // Writes text as UTF-8 with the atomic save; 0 on success, else -1.
    static int SaveTextAtomicHelper(const QString& qsFileName, const QString& qsText, bool bCompress);
    // The one writer of a user's files: with exportArchive the package
    // rootFolder/name.2kxu of the user's folder; else the user file (below
    // rootFolder, or where its context path points when rootFolder is
    // empty) and, unless userFileOnly, the user's material and template
    // files. The user is found in list, its document in data.
    bool exportUserInternal(const QString& rootFolder, const QString& userCode, QJsonObject& data, OZRISortedList& list,
                            bool userFileOnly, bool exportArchive, const QString& exportName);

    // The import of a user package into userRoot: its base name becomes
    // the folder name, and unless replace the folder name and code are made
    // unique and the reserved name is refused. With cleanup the staging
    // root goes at the end. A package that holds anything but flat files,
    // or more than the limits allow, is refused whole.
    bool importUserReplace(const QString& path, bool replace);
    bool importUserWithOptions(const QString& path, bool replace, bool cleanup);
    bool importUserInternal(const QString& path, const QString& userRoot, bool replace, bool cleanup);
    // A user package copied in once and extracted from that copy after its
    // check (flat regular files within the limits); a refusal is reported.
    bool stageUserPackage(const QString& path);
    bool acceptablePackage(const QString& copy, const QString& path);
    // Whether the name ends with one of the five program-file extensions.
    static bool isProgramFile(const QString& name);
    QString getLastMaterialCode() const { return mqsLastImportedMaterialCode; }
    // The intake of an old file; userRoot goes to the conversion of an old
    // user only, the saves of a material or program go to the store's user
    // root or the selected desktop's folder.
    bool importOldInternal(const QString& oldFile, const QString& userRoot);
    // The old file's text as UTF-8 in the staging folder
    // ("tempUser." + its complete suffix); the copy's path.
    QString reencodeOldFile(const QString& oldFile);

    // Users, materials and programs made, copied and removed for the
    // desktop administration and the customer update. A new user is a copy
    // of a listed user (source) in a new folder below folder: desktop-local
    // or not, with every user value at its preset (reset) or kept, with its
    // materials or without; a folder or file of a failed copy is removed.
    bool createUserInFolder(const QString& qsNewUserCode, const QString& qsTraceName, const QString& qsFolder);
    bool copyUserToFolder(const QString& qsNewUserCode, const QString& qsExistingUserCode, const QString& qsFolder);
    bool copyUserInternal(const QString& qsNewUserCode, bool bDesktopLocal, const QString& qsFolder,
                          PresentationProperties* pSource, bool bReset, bool bWithMaterials);
    // A material of one user copied into another (either need not be
    // selected) below qsRootFolder (empty: the user root); the new code is
    // made unique among the destination user's materials.
    bool copyMaterialToUserInternal(const QString& qsUserCode, const QString& qsMaterialCode,
                                    const QString& qsNewUserCode, const QString& qsNewMaterialCode,
                                    const QString& qsRootFolder);
    // Flags a program of "pl" removed; its element leaves the material file
    // with the next save.
    bool removeProgramInternal(const QString& qsProgramCode, bool bNotify);
    // A program copied into a material of another user, added under a code
    // made unique or replacing the program of the new code; the source user
    // may come from qsSourceDesktopFolder. The lists stay as they are.
    bool copyProgramToUser(const QString& qsUserCode, const QString& qsMaterialCode, const QString& qsProgramCode,
                           const QString& qsNewUserCode, const QString& qsNewMaterialCode,
                           const QString& qsNewProgramCode, const QString& qsRootFolder,
                           const QString& qsSourceDesktopFolder, bool bReplace);

    // The property reads that are no slots.
    QStringList getUserNames() const { return mUserList.mqslOrder; }
    QString getSelectedUser() const { return mUserList.mqsSelectedKey; }
    QString getSelectedUserNode() const { return mUserList.mqsSelectedNode; }
    QStringList getMaterialNames() const { return mMaterialList.mqslOrder; }
    QString getSelectedMaterial() const { return mMaterialList.mqsSelectedKey; }
    QStringList getProgramNames() const { return mProgramList.mqslOrder; }
    QString getSelectedProgram() const { return mProgramList.mqsSelectedKey; }
    QString getSelectedTemplate() const { return mTemplateList.mqsSelectedKey; }
    QStringList getAllowedLocKeys() const;
    QString getSelectedProgramCurveName() const { return mProgram.getCurveName(); }

    // The other lists, as the operations on several users reach them.
    OZRISortedList& materialList() { return mMaterialList; }
    OZRISortedList& templateList() { return mTemplateList; }
    OZRISortedList& programList() { return mProgramList; }

    // Sets the system clock to the time ("H:mm") and date (in format) as
    // local time, or as time in the zone of that index of the platform's
    // zone list; then the hardware clock and every connected oven follow.
    // False, with nothing set, for texts that do not parse, a zone index
    // outside the list or a clock the system refuses to set.
    Q_INVOKABLE bool setDateAndTime(QString time, QString date, QString format);
    Q_INVOKABLE bool setDateAndTimeTZ(QString time, QString date, QString format, int zoneIndex);

    // Flushes the file systems.
    Q_INVOKABLE void justSync();
    // Prints the collected reports unless bEraseOnly, then clears them.
    Q_INVOKABLE void cleanupStoredLog(bool bEraseOnly);
    Q_INVOKABLE void dumpUserList();
    Q_INVOKABLE void dumpMaterialList();
    Q_INVOKABLE void dumpProgramList();
    Q_INVOKABLE void dumpMaterialTemplateList();
    Q_INVOKABLE void dumpProgramChoiceList();

public slots:
    // The long-lived objects bound to the selection; never null. They
    // belong to the store.
    AutoGenIf_Settings* getCurrentSettings() { return &mSettings; }
    AutoGenIf_User* getCurrentUser() { return &mUser; }
    AutoGenIf_Material* getCurrentMaterial() { return &mMaterial; }
    AutoGenIf_MaterialTemplate* getCurrentTemplate() { return &mTemplate; }
    AutoGenIf_Program* getCurrentProgram() { return &mProgram; }
    // The shadow copy's program object; null without a copy.
    AutoGenIf_Program* getCurrentProgramCopy() { return mpShadowProgram; }
    AutoGenIf_ProgramChoice* getCurrentProgramChoice() { return &mProgramChoice; }
    // The selected program's curve object when it is of the kind, else null.
    AutoGenIf_Sinter* getCurrentSinterCurve() { return mProgram.curveSinter(); }
    AutoGenIf_Single* getCurrentSingleCurve() { return mProgram.curveSingle(); }
    AutoGenIf_Double* getCurrentDoubleCurve() { return mProgram.curveDouble(); }
    AutoGenIf_Dry* getCurrentDryCurve() { return mProgram.curveDry(); }
    AutoGenIf_Press* getCurrentPressCurve() { return mProgram.curvePress(); }
    // The shadow copy's curve object when a copy of the kind exists, else
    // null.
    AutoGenIf_Sinter* getCurrentCopySinterCurve();
    AutoGenIf_Single* getCurrentCopySingleCurve();
    AutoGenIf_Double* getCurrentCopyDoubleCurve();
    AutoGenIf_Dry* getCurrentCopyDryCurve();
    AutoGenIf_Press* getCurrentCopyPressCurve();

    // The stored running programs, slots 0 to 3. A save writes the slot's
    // file atomically (an empty slot writes nothing); a push replaces the
    // slot's program by the shadow copy as it stands in its document,
    // without writing the file. The user code is that of the listed user
    // whose node the slot names, the material code the one that was
    // selected at the push.
    bool saveProgramStoreAt(int iStorePos);
    bool pushSelectedProgramCopyAt(int iStorePos);
    QString getStoreCurveMatCode(int iStorePos);
    QString getStoreCurveUserCode(int iStorePos);
    // The stored running programs, slots 0 to 3.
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

    // Writes the user object's changed members back while it holds a user.
    void reBoxSelectedUser();

    // The selected program's kind.
    bool isCurrentProgramSinterCurve() { return mProgram.isCurveSinter(); }
    bool isCurrentProgramSingleCurve() { return mProgram.isCurveSingle(); }
    bool isCurrentProgramDoubleCurve() { return mProgram.isCurveDouble(); }
    bool isCurrentProgramDryCurve() { return mProgram.isCurveDry(); }
    bool isCurrentProgramPressCurve() { return mProgram.isCurvePress(); }
    // Whether a shadow copy of the kind exists.
    bool isCurrentProgramCopySinterCurve() { return isShadowOfKind(ENUM_LIST_PROGRAM_Sinter); }
    bool isCurrentProgramCopySingleCurve() { return isShadowOfKind(ENUM_LIST_PROGRAM_Single); }
    bool isCurrentProgramCopyDoubleCurve() { return isShadowOfKind(ENUM_LIST_PROGRAM_Double); }
    bool isCurrentProgramCopyDryCurve() { return isShadowOfKind(ENUM_LIST_PROGRAM_Dry); }
    bool isCurrentProgramCopyPressCurve() { return isShadowOfKind(ENUM_LIST_PROGRAM_Press); }

    QVariantMap getRootModel() const;
    QVariantMap getRootSettings() const;
    QVariantMap getRootData() const;
    // {kind: kind object} of the shadow copy, or of a slot's program; empty
    // without one (a slot outside 0 to 3 is reported).
    QVariantMap getShadowProgramCopy();
    QVariantMap getProgramStoreAt(int iStorePos);

    bool retrieveProgramStoreAt(int iStorePos);

    // The collected reports ("result", "dump"); the collector is emptied.
    QJsonObject getEventLogAsJson();
    QVariantMap getEventLogAsMap();

    // Replace a whole root; a new settings root applies a changed
    // brightness and sound level to the devices.
    void setRootSettings(QVariantMap qData);
    void setRootData(QVariantMap qData);

    // The selection, by code; the empty code deselects. The order setters
    // delete the users and remove the materials that the order leaves out.
    bool setUserNames(QStringList qslUserList);
    bool setSelectedUser(QString qsUserCode);
    bool setMaterialNames(QStringList qslMaterialList);
    bool setSelectedTemplate(QString qsTemplateCode);
    bool setSelectedMaterial(QString qsMaterialCode);
    // Numbers the listed programs 1, 2, ... and removes those left out.
    bool setProgramNames(QStringList qslProgramList);
    bool setSelectedProgram(QString qsProgramCode);

    // The value at a path or key list of the settings root, the data root
    // or the schema model; invalid when there is none.
    QVariant retrieveKeyFromSettingsByKey(QString qsComplexKey);
    QVariant retrieveKeyFromSettingsByList(QStringList qslKeyList);
    QVariant retrieveKeyFromDataByKey(QString qsComplexKey);
    QVariant retrieveKeyFromDataByList(QStringList qslKeyList);
    QVariant retrieveKeyFromModelByKey(QString qsComplexKey);
    QVariant retrieveKeyFromModelByList(QStringList qslKeyList);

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
    // The program checks of the selected program or of the shadow copy
    // (precalculated first on request); false, reported, without a program
    // selected or without a copy. The store-back writes the copy's values
    // into the selected program; the copy stays usable.
    bool validateSelectedProgram();
    bool validateShadowProgramCopy(bool bPrecalculateFirst = false);
    bool storeShadowProgramCopyBackToSelectedProgram();
    bool validateSelectedUser();
    bool validateSettings();
    bool validateData();

    // List entries; null when missing. They belong to the lists and live
    // until the list changes next.
    PresentationProperties* getUserProperties(QString qsUserCode);
    PresentationProperties* getSelectedUserProperties();
    PresentationProperties* getUserPropertiesByNode(QString qsUserNode);
    PresentationProperties* getMaterialProperties(QString qsMaterialCode);
    PresentationProperties* getSelectedMaterialProperties();
    PresentationProperties* getProgramProperties(QString qsProgramCode);
    PresentationProperties* getSelectedProgramProperties();

    // Saves of the user file: one user's, the selected user's.
    bool saveUser(QString qsUserCode);
    bool saveSelectedUser();

    // Removes a user that is not read-only, with its folder; deselects it
    // when it was selected.
    bool removeUser(QString qsUserCode);
    // Removals of materials and programs of the selected user; the files
    // follow with the next save. The selection is restored.
    bool removeMaterial(QString qsMaterialCode);
    bool removeSelectedMaterial();
    bool removeProgram(QString qsProgramCode);
    bool removeSelectedProgram();

    // The user file of every listed user; goes on after a failure.
    bool saveUserList();

    // A new user is a copy of the reserved user at its presets, or of a
    // listed user (empty: the selected one) with its materials. A rename
    // keeps the folder and the file name.
    bool createUser(QString qsNewUserCode);
    bool copyUser(QString qsNewUserCode, QString qsExistingUserCode);
    bool renameUser(QString qsNewUserCode, QString qsUserCode);

    // The folder name of a listed user; empty when it is not listed.
    QString getUserNode(QString qsUserCode);

    // Exchange files: a user package (name: the user's folder name when
    // empty), a material file (name: the code when empty; never replaces a
    // file), every user's package, the saves of the selected items and of
    // the items of a user by code, and a program file (into qsRootFolder
    // with no separator added; name: the program code when empty).
    bool exportUser(QString qsRootFolder, QString qsUserCode, QString qsExportName = QString());
    bool exportMaterial(QString qsRootFolder, QString qsUserCode, QString qsMaterialCode,
                        QString qsExportFileName = QString());
    // Imports of a material file into the selected user, and of a user
    // package into the user root; the new item gets a code not taken.
    bool importMaterial(QString pathToMaterialXml, QString qsUserCode);
    bool importUser(QString importUserPath);
    bool exportUserList(QString qsRootFolder);
    bool saveSelectedMaterial();
    bool saveSelectedTemplate();
    bool saveSelectedProgram();
    bool saveMaterial(QString qsMaterialCode);
    bool saveTemplate(QString qsMaterialCode);
    bool saveUserMaterials(QString qsUserCode);
    bool saveUserTemplates(QString qsUserCode);
    bool saveMaterial(QString qsUserCode, QString qsMaterialCode);
    bool saveTemplate(QString qsUserCode, QString qsTemplateCode);
    bool saveProgram(QString qsUserCode, QString qsMaterialCode, QString qsProgramCode);
    bool exportProgram(QString qsRootFolder, QString qsUserCode, QString qsMaterialCode, QString qsProgramCode,
                       QString qsExportFileName = QString());
    // A program file into the selected material, under a code not taken
    // in "pl".
    bool importProgram(QString pathToProgram, QString qsUserCode, QString qsMaterialCode);

    // Programs of the selected material and materials of the selected
    // user: made, copied and renamed, each written to its material file at
    // once. A new code taken already gets "_1", "_2" ...
    bool copyProgram(QString qsUserCode, QString qsMaterialCode, QString qsProgramCode, QString qsNewProgramCode);
    bool createProgram(QString qsUserCode, QString qsMaterialCode, QString qsNewProgramCode, QString qsCurveType);
    bool renameProgram(QString qsUserCode, QString qsMaterialCode, QString qsProgramCode, QString qsNewProgramCode);
    bool copyMaterial(QString qsUserCode, QString qsMaterialCode, QString qsNewMaterialCode);
    bool copyMaterialToUser(QString qsUserCode, QString qsMaterialCode, QString qsNewUserCode,
                            QString qsNewMaterialCode);
    bool createMaterial(QString qsUserCode, QString qsNewMaterialCode);
    bool renameMaterial(QString qsUserCode, QString qsNewMaterialCode, QString qsMaterialCode);

    // Restores into the user root, protected by the recovery snapshot: one
    // user folder of a folder, all users of a folder, the factory users.
    // Each restored user is written completely below the user root; a
    // failure puts the snapshot back.
    bool restoreUser(QString qsRootFolder, QString qsUserNode);
    bool restoreData(QString qsRootFolder);
    bool restoreBaseSettings();

    // Files of the previous product generation: a user into the user root,
    // a material into the selected user, a program into the selected
    // material. isOldFile tells by the name alone.
    bool importOld(QString qsOldXmlFile);
    bool isOldFile(QString qsOldXmlFile);

    // Debug prints; every password is printed as "****".
    void dumpSettings();
    void dumpModel();
    void dumpData();
    void dumpJson(QJsonObject oj);

    QString getLastProgramCode() { return mqsLastImportedProgramCode; }
    QString getLastUserCode() { return mqsLastImportedUserCode; }

    bool validateDesktop(QJsonObject& ojDesktop);

    DataStoreArchive* getDataStoreArchive() { return &mArchive; }

    // The user file and every material and template file of a user, below
    // the user root.
    bool saveUserInternal(QString qsUserCode);

    bool getShowStatus();
    void setShowStatus(bool newShowStatus);

signals:
    void xRootModel();
    void xRootSettings();
    void xRootData();
    void xShadowProgramCopy();
    void xUserNames();
    void xSelectedUser();
    void xMaterialNames();
    void xTemplateNames();
    void xSelectedMaterial();
    void xSelectedTemplate();
    void xProgramNames();
    void xSelectedProgram();

private:
    // The start-up sets the user root before the recovery looks into it; the
    // old-format importers enter their users into the data root and lists.
    friend class BackwardsCompatibilityImport;
    friend class DataStoreAccess;

    // Loading.
    void removeOverlayUsers();
    int settingsIntAt(const QString& path, int fallback);
    bool userCheck(const QJsonObject& object);
    bool nodeCheck(const QJsonObject& object, const QString& nodeName, const QString& collectionName,
                   bool reportMissing);
    void printDifficulties(const QString& what);
    void report(bool error, int line, const QString& key, const QString& hint);

    // Selection.
    void clearUserLevel();
    bool fillUserLists(const QString& node);
    bool fillProgramList(const QString& node);
    void writeUserOrders();
    void writeMaterialOrders();
    bool removableUserFolder(const QString& qsFolder, const QString& qsNode) const;

    // Change notification: the entry of the store's own object of a kind.
    void dispatchNotification(AutoGenCommonBase* object, bool written);
    void refreshUserEntry(AutoGenCommonBase* object, bool written);
    void refreshMaterialEntry(AutoGenCommonBase* object, bool written);
    void refreshSingleEntry(AutoGenCommonBase* object, bool written);
    void refreshDoubleEntry(AutoGenCommonBase* object, bool written);
    void refreshDryEntry(AutoGenCommonBase* object, bool written);
    void refreshPressEntry(AutoGenCommonBase* object, bool written);
    void refreshSinterEntry(AutoGenCommonBase* object, bool written);
    template <class Kind> void refreshProgramEntry(AutoGenCommonBase* object, bool written, int kind);
    // The shadow copy.
    void releaseShadowProgramCopy(bool bNotify);
    bool readKindObject(const AutoGenIf_Program& program, QJsonObject& kindObject);
    bool prepareShadowProgramCopy();
    bool isShadowOfKind(int kind) const { return mpShadowProgram && mpShadowProgram->getCurveKind() == kind; }
    bool precalculateShadowProgramCopy();

    // Saving and export.
    bool saveCollectionEntry(const QString& qsRootFolder, const QString& qsUserNode, const QJsonArray& entries,
                             int index, bool material);
    bool removeEntryFile(const QString& path);
    QString userFolderPath(const QString& qsRootFolder, const QString& qsUserNode) const;
    bool plainNames(const QStringList& names);
    bool saveCollection(const QString& qsRootFolder, const QString& qsUserNode, const QJsonObject& user, bool material);
    QString materialSaveRoot(const PresentationProperties* entry, const QString& key);
    bool selectedUserEntry(const QString& code, bool material, QJsonArray& entries, int& index);
    bool listedUser(const QString& qsUserCode, PresentationProperties*& entry, QJsonObject& user);
    bool saveByCode(const QString& qsUserCode, const QString& qsCode, bool material);
    QString elementCode(const QJsonObject& element, bool material) const;
    bool saveUserArray(const QString& qsUserCode, bool material);
    bool saveSelectedMaterialFile(const QString& key);
    bool writeUserFile(const QString& rootFolder, const PresentationProperties& entry, QJsonObject& data);
    bool exportUserPackage(const QString& rootFolder, const PresentationProperties& entry, const QString& exportName);
    bool writeProgramFile(const QString& path, const QJsonObject& material, const QJsonObject& program);

    // Import.
    bool acceptableImportFile(const QString& path, int code);
    void reportImport(bool error, int code, int line, const QString& key, const QString& hint);
    bool takeStagedUser(const QString& base, const QString& userRoot, bool replace, QString& code);
    bool enterImportedUser(QJsonObject& userDoc, const QString& node, const QString& code, const QString& userRoot);
    bool readImportedMaterial(const QString& path, QJsonObject& material, const QString& hint);
    bool appendImportedMaterial(QJsonObject& user, const PresentationProperties& entry, const QJsonObject& material,
                                const QString& fileName);
    bool appendImportedProgram(QJsonObject& user, QString node, int materialIndex, const QJsonObject& program,
                               QString& code, int& programIndex);

    // Restore.
    bool writeRestoredUser(QJsonObject& data, OZRISortedList& list, const QString& code);
    void relocateUser(QJsonObject& user, const QString& folder);
    bool takeRestoredUsers(QJsonObject& data, OZRISortedList& list, const QString& qsRootFolder);
    bool saveOldImport(const QJsonObject& userDoc, const PresentationProperties& userEntry);
    bool listRestoredUsers(OZRISortedList& list, const QString& qsRootFolder);
    bool enterRestoredUser(const QString& qsRootFolder, const QString& qsUserNode);
    bool rollBackUserRoot();

    // Users, materials and programs.
    bool acceptPathName(const QString& qsFolder, const QString& qsName);
    bool newMaterialFile(const QString& qsRoot, const QString& qsNode, const QString& qsCode, QString& qsFile,
                         QString& qsPath);
    bool placeMaterial(QJsonObject& user, const QString& qsNode, int iIndex, const QString& qsCode, int iOrder,
                       const QString& qsFile, const QString& qsPath);
    int firstMaterialOfCode(const QJsonObject& user, const QString& qsNode, const QString& qsCode, int iFrom);
    QString newUserFolder(const QString& qsFolder, const QString& qsCode);
    bool copyUserFiles(QJsonObject& user, const QString& qsFolder, const QString& qsNode, bool bWithMaterials);
    bool selectedMaterialOf(const QString& qsUserCode, const QString& qsMaterialCode,
                            PresentationProperties*& userEntry, int& materialIndex);
    bool storeNewProgram(const QJsonObject& user, const PresentationProperties& userEntry, int materialIndex,
                         int programIndex, const QString& qsReportKey, const QString& qsAddHint);
    int programOfCode(QJsonObject& user, const QString& qsNode, int iMaterialIndex, const QString& qsCode);
    bool renameProgramsOfCode(const QString& qsProgramCode, const QString& qsNewProgramCode);
    bool writeProgramOrders();
    int findMaterialOf(const QJsonObject& user, const QString& qsNode, const QString& qsUserCode,
                       const QString& qsMaterialCode, const QString& qsListName);
    bool copyTarget(QJsonObject& user, const QString& qsNode, const QString& qsUserCode, int materialIndex,
                    bool bReplace, QString& code, int& programIndex, int& order);

    // Stored running programs.
    AutoGenIf_Program* storeProgram(int iStorePos);
    bool storeIsOfKind(int iStorePos, int kind);
    bool readProgramStoreFile(int iStorePos, QByteArray& text);
    void releaseStoreProgram(int iStorePos);
    void bindStoreProgram(int iStorePos);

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
    bool mbEventLogFailure;
    QJsonObject mRootSettings;
    QJsonObject mRootData;
    OZRIValidator mValidator;
    QString mqsSettingsFolder;
    QString mqsUserFolder;
    QString mqsSettingsFileName;
    QString mqsXsdFolder;
    // The desktops root, which a user removal never deletes.
    QString mqsDesktopFolder;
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
    QJsonObject mShadowTree;
    QString mqsShadowNode;
    int miShadowMaterialIndex;
    int miShadowProgramIndex;
    AutoGenIf_Program* mpShadowProgram;
    std::array<QJsonObject, mciProgramStoreSize> mStoreTrees;
    std::array<QString, mciProgramStoreSize> mStoreNodes;
    int miStoreMaterialIndex;
    int miStoreProgramIndex;
    QString mqsLastImportedProgramCode;
    QString mqsLastImportedMaterialCode;
    QString mqsLastImportedUserCode;
    bool mbShowStatus;
    std::array<AutoGenIf_Program*, mciProgramStoreSize> mpStorePrograms;
};
