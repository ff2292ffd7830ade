#pragma once

#include "DataKeeping/Access/XParseWorkTags.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Desktop.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_DesktopCollection.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Link.h"
#include "Interfaces/DataInterface/OZRIDesktopLinkListMap.h"
#include "Interfaces/DataInterface/OZRISortedList.h"
#include "Interfaces/DataInterface/OZRISpecFixed.h"
#include "Interfaces/DataInterface/UpperAdminInterface.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class DataStoreParser;
class EventLog;
class OZRIValidator;
class PresentationProperties;
class ValidatorNode;

// The desktop administration, the QML context object "desktopInterface".
// Every desktop is a folder of the desktops root holding "Desktop.xml"; the
// root's "DesktopCollection.xml" remembers the selected desktop. The service
// keeps every desktop document in its desktops tree (keyed by folder name),
// lists the desktops in "dl" and the links of the selected desktop in "dll",
// and keeps the links of every desktop in the link-list map. It repairs the
// root after an interrupted restore, restores the factory desktops and is
// the data store's upper administration once it has read the collection.
// Reports go to the shared EventLog; no exception leaves an operation. GUI
// thread only.
class DesktopAdmin : public QObject, private OZRISpecFixed, private XParseWorkTags, public UpperAdminInterface
{
    Q_OBJECT
    Q_PROPERTY(bool hasDesktopHierarchy MEMBER mbHasDesktopHierarchy CONSTANT)
    Q_PROPERTY(QStringList desktopNames READ getDesktopNames WRITE setDesktopNames NOTIFY xDesktopNames)
    Q_PROPERTY(QString selectedDesktop READ getSelectedDesktop WRITE setSelectedDesktop NOTIFY xSelectedDesktop)
    Q_PROPERTY(AutoGenIf_Desktop* currentDesktopAccess READ getCurrentDesktop CONSTANT)
    Q_PROPERTY(QStringList allowedLocKeys READ getAllowedLocKeys CONSTANT)
    Q_PROPERTY(QStringList allowedResourceTypes READ getAllowedResourceTypes CONSTANT)
    Q_PROPERTY(QStringList desktopLinkNames READ getDesktopLinkNames WRITE setDesktopLinkNames NOTIFY xDesktopLinkNames)
    Q_PROPERTY(QString selectedDesktopLink READ getSelectedDesktopLink WRITE setSelectedDesktopLink NOTIFY
                   xSelectedDesktopLink)
    Q_PROPERTY(AutoGenIf_Link* currentDesktopLinkAccess READ getCurrentDesktopLink CONSTANT)

public:
    enum LinkType
    {
        LT_Pictures = 0,
        LT_Pdf = 1,
        LT_Html = 2,
        LT_User = 3,
        LT_Material = 4,
        LT_Program = 5
    };
    Q_ENUM(LinkType)
    enum OvenImportResult
    {
        OIR_Success = 0,
        OIR_FileExists = 1,
        OIR_Failed = 2,
        OIR_DesktopElementExists = 3
    };
    Q_ENUM(OvenImportResult)

    // Registers collectResourceLinkTypes with the data store's validator.
    DesktopAdmin(DataStoreParser* dataStore, EventLog* log);
    // Takes the service out of the data store when it is registered there.
    ~DesktopAdmin() override;

    // Registers "DesktopEnums" and the three desktop classes as uncreatable
    // QML types and the two enumerations as metatypes; once per process.
    static void registerQmlTypes();
    // Takes the allowed link resource types from the first schema node
    // that reaches "Desktop/List/Link/Resource/Type"; once per process.
    static void collectResourceLinkTypes(ValidatorNode& node, EventLog* log);

    // Puts the desktop folders back from the snapshot "@desktopRecovery.tar"
    // left in root; false when there was none or it could not be extracted.
    bool desasterRecovery(const QString& root);
    // Start-up: reads the collection and every desktop folder of root.
    void loadDesktopHierarchy(const QString& root);
    // Reads every desktop folder of root into the desktops tree and "dl".
    void addDesktopFolders(const QString& root);
    // Fills the link-list map from the documents of the desktops of "dl".
    void buildDesktopLinkLists();
    // Adds the desktop of document, stored under node, to list (and, for
    // "dl", its code to the link-list map); false when refused.
    bool addDesktopToList(OZRISortedList& list, const QJsonObject& document, const QString& node);
    // Adds the link at index of document to list (and, for "dll", to the
    // map under desktopCode); a removed link is skipped with true.
    bool addDesktopLinkToList(OZRISortedList& list, const QJsonObject& document, const QString& node,
                              const QString& desktopCode, int index);

    // A desktop package read as the desktop imports read it, for a caller
    // that only looks at it: the package check, the staging in its emptied
    // folder "<staging root>/2kxd.stage/<base>" and the reading and
    // validation of its "Desktop.xml", with the imports' reports made under
    // reportSource. The code of its desktop when that file gives exactly one
    // valid desktop, else empty. The staged folder stays.
    QString readDesktopPackage(const QString& path, const QString& reportSource);

    // Writes "DesktopCollection.xml" from the collection tree as it is.
    bool saveDesktopHierarchy();
    // Writes the object's "Desktop" node to its @ContextPath.
    bool saveDesktop(AutoGenIf_Desktop& desktop);
    // out := the link array of the document the link object addresses.
    void readDesktopLinkArray(AutoGenIf_Link& link, QJsonArray& out);
    static QString linkTypeName(LinkType type);
    static bool isProgramLinkType(const QString& type);

    // UpperAdminInterface
    void notifyDataChanged(AutoGenCommonBase* object, bool written) override;
    void validateDataObject(AutoGenCommonBase* object) override;
    bool getSelectedDesktopPath(QString& out) override;

    static const QString mcqsWellKnownDesktopCollectionXml;
    static const QString mcqsWellKnownDesktopXml;
    // The staging folder of the exchange packages.
    static const QString& userAndDesktopPath;
    static QStringList mqslEnumResourceLinkType;
    static int miRegisterDesktopAdmin;
    static int miRegisterDesktopCollection;
    static int miRegisterDesktop;
    static int miRegisterLink;
    static int miRegisterLinkType;
    static int miRegisterOvenImportResult;

signals:
    void xRootData();
    void xDesktopNames();
    void xSelectedDesktop();
    void xDesktopLinkNames();
    void xSelectedDesktopLink();

private slots:
    // The READ functions of the properties. They hand out references, which
    // the meta-object does not pass on: QML reads the properties instead.
    const QStringList& getDesktopNames();
    const QString& getSelectedDesktop();
    const QStringList& getDesktopLinkNames();
    const QString& getSelectedDesktopLink();
    const QStringList& getAllowedLocKeys();
    const QStringList& getAllowedResourceTypes();

    // Copy the selected object's values into its list entries (and, for a
    // link, into the link-list map) once it wrote them.
    void refreshObjectPropertiess(AutoGenIf_Desktop& objRef, bool bDataObjectSet);
    void refreshObjectPropertiess(AutoGenIf_Link& objRef, bool bDataObjectSet);

public:
    Q_INVOKABLE PresentationProperties* getDesktopProperties(QString qsDesktopCode);
    Q_INVOKABLE bool saveDesktop(QString qsDesktopCode);
    Q_INVOKABLE bool saveSelectedDesktop();
    Q_INVOKABLE bool createDesktop(QString desktopCode);
    Q_INVOKABLE QString getDesktopNode(QString qsDesktopCode);
    Q_INVOKABLE bool setSelectedDesktop(QString qsDesktopCode);
    Q_INVOKABLE AutoGenIf_Desktop* getCurrentDesktop();
    Q_INVOKABLE bool copyDesktop(QString qsNewDesktopCode, QString qsExistingDesktopCode);
    Q_INVOKABLE bool removeDesktop(QString qsDesktopCode);
    Q_INVOKABLE bool saveDesktopList();
    Q_INVOKABLE bool renameDesktop(QString qsNewDesktopCode, QString qsDesktopCode);
    Q_INVOKABLE bool validateSelectedDesktop();
    // Packages of a desktop's folder into qsRootFolder: ".2kxd" and
    // ".2kxd2", named after the folder unless qsExportName is given.
    Q_INVOKABLE bool exportDesktop(QString qsRootFolder, QString qsDesktopCode, QString qsExportName = QString());
    Q_INVOKABLE bool exportDesktop2(QString qsRootFolder, QString qsDesktopCode, QString qsExportName = QString());
    // The ".2kxud" package of the user's package and one ".2kxd" package
    // per desktop of the user's desktop list.
    Q_INVOKABLE bool exportUserAndDesktops(QString qsRootFolder, QString qsUserCode, QString qsExportName = QString());
    // Desktop packages read back: as a new desktop (OIR_FileExists when its
    // code is taken), under a free code, or in place of the desktop of its
    // code. untarDeletion removes the staging root after a success or a
    // taken code.
    Q_INVOKABLE DesktopAdmin::OvenImportResult importDesktop(QString importDesktopPath, bool untarDeletion = true);
    // A ".2kxud" package: the user, then each of its desktops, a desktop
    // whose code is taken under a free code followed by the user's list.
    Q_INVOKABLE DesktopAdmin::OvenImportResult importUserAndDesktops(QString importUserDesktopPath);
    Q_INVOKABLE bool importChangeNameDesktop(QString importDesktopPath, bool untarDeletion = true);
    Q_INVOKABLE bool importReplaceDesktop(QString importDesktopPath);
    Q_INVOKABLE bool createUserCurrentDesktop(QString qsNewUserCode);
    Q_INVOKABLE bool copyUserToCurrentDesktop(QString qsNewUserCode, QString qsExistingUserCode);
    Q_INVOKABLE bool removeUser(QString qsUserCode);
    Q_INVOKABLE bool createMaterial(QString qsDesktopUserCode, QString qsMaterialCode);
    Q_INVOKABLE bool copyMaterialToCurrentDesktop(QString qsUserCode, QString qsMaterialCode, QString qsDesktopUserCode,
                                                  QString qsNewMaterialCode);
    Q_INVOKABLE bool removeMaterial(QString qsMaterialCode);
    Q_INVOKABLE bool copyProgramToCurrentDesktop(QString qsUserCode, QString qsMaterialCode, QString qsProgramCode,
                                                 QString qsDesktopUserCode, QString qsDesktopMaterialCode,
                                                 QString qsNewProgramCode, QString sourceDesktopOfProgram = QString());
    Q_INVOKABLE bool removeProgram(QString qsProgramCode);
    Q_INVOKABLE bool importOld(QString qsOldXmlFile);
    Q_INVOKABLE bool importUser(QString importUserPath);
    Q_INVOKABLE PresentationProperties* getDesktopLinkProperties(QString qsDesktopLinkCode);
    Q_INVOKABLE bool saveDesktopLink(QString qsDesktopCode, QString qsDesktopLinkCode);
    Q_INVOKABLE bool removeDesktopLink(QString qsDesktopLinkCode);
    Q_INVOKABLE bool removeSelectedDesktopLink();
    Q_INVOKABLE bool setSelectedDesktopLink(QString qsDesktopLinkCode);
    Q_INVOKABLE bool createDesktopLink(QString qsDesktopCode, QString qsDesktopLinkCode,
                                       DesktopAdmin::LinkType typeOfLink, QString qsLink);
    Q_INVOKABLE bool copyDesktopLink(QString qsDesktopCode, QString qsExistingDesktopLinkCode,
                                     QString qsNewDesktopLinkCode);
    Q_INVOKABLE bool copyDesktopLinkAtLocation(QString qsDesktopCode, QString qsExistingDesktopLinkCode,
                                               QString qsotherDesktopCode, QString qsNewDesktopLinkCode);
    Q_INVOKABLE bool renameDesktopLink(QString qsDesktopCode, QString qsExistingDesktopLinkCode, QString qsNewLinkCode);
    // The ".2kxdl" package of a link of the selected desktop: a
    // "Desktop.xml" holding that link alone, and the link's target.
    Q_INVOKABLE bool exportDesktopLink(QString qsRootFolder, QString qsDesktopCode, QString qsDesktopLinkCode,
                                       QString qsExportName = QString());
    // A ".2kxdl" package's link into the selected desktop: appended, under
    // a code made unique, or in place of the link of its code; its target
    // comes along (a resource file into the desktop's folder, a user into
    // the desktop, a material or program into the desktop's own user and
    // material).
    Q_INVOKABLE DesktopAdmin::OvenImportResult importDesktopLink(QString qsDesktopCode, QString importDesktopLinkPath);
    Q_INVOKABLE bool importChangeNameDesktopLink(QString qsDesktopCode, QString importDesktopLinkPath,
                                                 bool ignoreDesktopElementArtefakt, bool replaceDesktopElementArtefakt);
    Q_INVOKABLE bool importReplaceDesktopLink(QString qsDesktopCode, QString importDesktopLinkPath,
                                              bool ignoreDesktopElementArtefakt, bool replaceDesktopElementArtefakt);
    Q_INVOKABLE QString getLastChangeDesktopCode();
    Q_INVOKABLE bool restoreDesktopSettings();
    Q_INVOKABLE bool removeDesktopFromUser(QString qsUserCode, QString qsDesktopCode);
    Q_INVOKABLE bool addDesktopToUser(QString qsUserCode, QString qsDesktopCode);
    Q_INVOKABLE QStringList getDesktopsFromUser(QString qsUserCode);
    Q_INVOKABLE bool systemBackupUntar(QString name);
    Q_INVOKABLE QStringList getLinkListByDesktopCode(QString qsDesktopCode);
    Q_INVOKABLE PresentationProperties* getLinkPropertyByDesktopLinkCode(QString qsDesktopCode, QString qsLinkCode);

    // The WRITE functions of desktopNames and desktopLinkNames: the codes
    // are numbered 1, 2, ... in the given order; desktops left out are
    // deleted with their folders, links left out are marked removed. The
    // orders stay in memory until a save.
    bool setDesktopNames(QStringList codes);
    bool setDesktopLinkNames(QStringList codes);
    // Selects the desktop of the code (the empty text deselects); notify
    // emits xDesktopLinkNames and xSelectedDesktop.
    bool setSelectedDesktop(const QString& qsDesktopCode, bool notify);
    // Delete the desktop with its folder, or mark the link of the selected
    // desktop removed; notify emits xDesktopNames or xDesktopLinkNames.
    bool removeDesktopInternal(const QString& qsDesktopCode, bool notify);
    bool removeDesktopLinkInternal(const QString& qsDesktopLinkCode, bool notify);
    AutoGenIf_Link* getCurrentDesktopLink() { return &mLink; }
    // The desktops tree, keyed by folder name; the lists address it by node.
    QJsonObject& desktopsTree() { return mDesktops; }
    OZRISortedList& desktopList() { return mDesktopList; }
    OZRIDesktopLinkListMap& linkListMap() { return mLinkListMap; }

private:
    void leaveSelectedDesktop();
    bool enterDesktop(const QString& code, const QString& node);
    bool buildLinkList(const QString& code, const QString& node);
    void deselectDesktop();
    bool isValidFolderCode(const QString& code);
    QString freeFolderName(const QString& name) const;
    QString newDesktopFolder(const QString& name);
    void writeDesktopOrder(const QString& code);
    bool writeDesktopCopy(QJsonObject& document, const QString& folder, const QString& code);
    void followRenamedSelection(const QString& newCode, const QString& oldCode);
    void renameUserDesktops(const QString& newCode, const QString& oldCode);
    PresentationProperties* findListedUser(const QString& qsUserCode);
    QStringList readUserDesktops(const QString& userNode);
    void writeUserDesktops(const QString& userCode, const QString& userNode, const QStringList& desktops);
    void writeLinkOrder(const QString& desktopCode, const QString& code);
    bool linkCopyChecked(const QString& existingLinkCode, const QString& newLinkCode);
    static void appendLink(QJsonObject& document, QJsonArray& links, const QJsonValue& element);
    bool writeNewDesktop(QJsonObject& document, const QString& folder, const QString& folderPath, const QString& code);
    bool knownObject(AutoGenCommonBase* object, const QString& operation);
    void registerUpperAdmin();
    void printDifficulties(const QString& what);
    bool restoreFromSnapshot(const QString& snapshot);
    bool exportDesktopPackage(const QString& rootFolder, const QString& desktopCode, const QString& exportName,
                              const QString& suffix);
    bool stageDesktopLink(const QString& staging, QString node, int index);
    bool stageLinkTarget(const QString& staging, const QString& node, const QString& type, const QString& path);
    bool stageResourceFile(const QString& staging, const QString& node, const QString& path);
    bool exportNameAccepted(const QString& name);

    // The kinds of exchange package read back; each is staged in a folder
    // of its own below the staging root.
    enum class PackageKind
    {
        Desktop,
        DesktopLink,
        UserAndDesktops
    };
    // Staging and parsing of a desktop or link package: Failed when the
    // package was not staged or its base is refused (both reported),
    // NotAcceptable when its "Desktop.xml" does not give one valid desktop.
    enum class StageResult
    {
        Staged,
        Failed,
        NotAcceptable
    };
    // A staged package: its base, its staging folder, the code of its
    // desktop and the parsed document (the root member "Desktop" with the
    // context keys of the staged file).
    struct StagedPackage
    {
        QString base;
        QString folder;
        QString code;
        QJsonObject document;
    };
    // The source of the service's reports.
    static const QString mcqsReportSource;
    bool stagePackage(const QString& path, PackageKind kind, QString& folder, const QString& source = mcqsReportSource);
    bool stagedBaseAccepted(const QString& path, const QString& source = mcqsReportSource);
    StageResult stageDesktopPackage(const QString& path, PackageKind kind, StagedPackage& staged,
                                    const QString& source = mcqsReportSource);
    bool packageListingAccepted(const QString& copy, const QString& path, const QString& source);
    static QStringList packageSuffixes(PackageKind kind);
    bool extractPackage(const QString& package, PackageKind kind, const QString& destination);
    bool parseStagedDesktop(StagedPackage& staged, const QString& source);
    void refuseStaged(StageResult result, const QString& hint, const QString& base);
    void prepareStagedDesktop(QJsonObject& document, const QString& folder, const QString& code, int order);
    void followChangedCode(QJsonObject& document, const QString& folder, const QString& newCode);
    // Binds a link object to each element of the document's link array in
    // turn, boxed in, and hands it to visit.
    void forEachLink(QJsonObject& document, QString& node, const std::function<void(AutoGenIf_Link&)>& visit);
    bool enterStagedDesktop(QJsonObject& document, const QString& folder);
    bool writeStagedDesktop(QJsonObject& document, const QString& folder, const QString& staging);
    void withdrawStagedDesktop(const QString& code, const QString& folder);
    void selectAroundImport(const QString& code);
    void renameOwnUserAndMaterial(const QString& code, const QString& newCode);
    bool importPackagedDesktops(const QString& staging, QStringList& desktops);
    void removeStagingRoot();
    struct LinkImport;
    bool stageLinkPackage(const QString& path, LinkImport& import);
    bool beginLinkImport(const QString& desktopCode, const QString& path, LinkImport& import);
    bool resourcePathsAccepted(const LinkImport& import);
    static bool linkTargetIsResourceFile(const QString& type);
    void placePackageLink(LinkImport& import, int index);
    bool bringLinkTarget(LinkImport& import, QString& newPath);
    bool placeResourceFile(const LinkImport& import, bool ignore, bool replace);
    bool removeOldLinkTarget(const LinkImport& import, const QString& oldPath, bool ignore, bool replace);
    void writeImportedLink(LinkImport& import, const QString& code, int order, const QString& newPath,
                           bool emptyPathToo);
    bool finishLinkImport(LinkImport& import, const QString& linkCode);
    bool writeDesktopDocument(const QJsonObject& desktop, const QString& path);
    void report(bool error, int code, int line, const QString& key, const QString& hint);
    void reportAs(const QString& source, bool error, int code, int line, const QString& key, const QString& hint);

    DataStoreParser* mpDataStore;
    OZRIValidator* mpValidator;
    EventLog* mpEventLog;
    bool mbHasDesktopHierarchy;
    bool mbDebug;
    QString mqsDesktopRoot;
    QString mqsLastChangeDesktopCode;
    QString mqsPreviousCode;
    QString mqsNewCode;
    QJsonObject mCollection;
    QJsonObject mDesktops;
    OZRISortedList mDesktopList;
    OZRISortedList mDesktopLinkList;
    AutoGenIf_DesktopCollection mCollectionObject;
    AutoGenIf_Desktop mDesktop;
    AutoGenIf_Link mLink;
    OZRIDesktopLinkListMap mLinkListMap;
};
