#pragma once

#include "module_if/OvenConfiguration/AutoGenIf_KeyResolver.h"
#include "module_if/OvenConfiguration/Generated/AutoGenIf_CU.h"
#include "module_if/OvenConfiguration/Generated/AutoGenIf_ExtOp.h"
#include "module_if/OvenConfiguration/Generated/AutoGenIf_Factory.h"
#include "module_if/OvenConfiguration/Generated/AutoGenIf_Op.h"
#include "module_if/OvenConfiguration/Generated/AutoGenIf_Rev.h"
#include "module_if/OvenConfiguration/Generated/AutoGenIf_User.h"
#include "module_if/OvenConfiguration/SimpleXContext.h"

#include <QByteArray>
#include <QChar>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <mutex>
#include <string>

// The oven board's configuration store: the six configuration groups, the
// XML files they are kept in and the settings of the command line. Every
// change of a key is saved to its file at once: change the key and call the
// group's save while holding lockChanges(), so that saves from several
// threads never overlap and never write a half-changed group.
class OvenConfiguration : public AutoGenIf_KeyResolver
{
public:
    // Settings of the command line. The start-up presets the folders, the
    // version text, the revision and the counterpart address.
    struct SettingsBlock
    {
        std::string mSystemFolder;
        std::string mRunTimeFolder;
        std::string mAppReadOnlyFolder;
        std::string mProgramFolder{"/burnprogram"};
        std::string mConsoleLogFolder;
        std::string mFirmwareFolder;
        std::string mVersionText;
        std::string mBspText;
        std::uint64_t mBspRevision = 0;
        int mDevelopmentLevel = 0;
        std::uint8_t mOtherSensorOffsets = 0;
        std::uint8_t mKeepLog = 0;
        std::uint8_t mPidDebug = 0;
        std::uint8_t mSyncDebug = 0;
        // The transport configuration.
        std::string mCounterpartAddress;
        std::uint32_t mCounterpartPort = 10822;
        std::uint32_t mRetries = 5;
        std::uint32_t mPace = 10;
        std::uint8_t mNetworkRecovery = 1;
    };

    // Every key at its default, in its slot and in its group's tree. The
    // board uses the one store of getSingleton().
    OvenConfiguration();

    OvenConfiguration(const OvenConfiguration&) = delete;
    OvenConfiguration& operator=(const OvenConfiguration&) = delete;

    static OvenConfiguration* getSingleton();

    // Builds the file paths from the settings, resolves interrupted saves
    // and rewrites missing or unwritable files with the defaults.
    void initFiles();

    bool retrieveFactoryConfig();
    bool retrieveRunTimeOperation();
    bool retrieveExtRunTimeOperation();
    bool retrieveUserConfig();
    // Picks the control-unit file by the factory's oven type.
    bool retrieveCUConfig();
    bool retrieveRevConfig();
    bool retrieveAll();

    bool saveFactoryConfig();
    bool saveRunTimeOperation();
    bool saveExtRunTimeOperation();
    bool saveUserConfig();
    bool saveCUConfig();
    bool saveRevConfig();
    // Factory, run-time and user files.
    bool saveAll();

    // Serialises the changes of keys with their save. Recursive: the saves
    // take it as well.
    std::unique_lock<std::recursive_mutex> lockChanges();

    bool retrieveXML(const QString& path, QJsonObject& tree) const;
    bool saveXML(const QString& path, const QJsonObject& tree) const;
    // A JSON file into the tree; the tree stays as it was when the file
    // cannot be read or parsed.
    static bool retrieveJSON(const QString& path, QJsonObject& tree);
    static bool saveJSON(const QString& path, const QJsonObject& tree);
    // Prints the tree as JSON text on the Qt debug channel.
    static void dumpJSON(const QJsonObject& tree);
    static bool isWritableFile(const QString& path);

    static const QString mqsFactoryConfig;
    static const QString mqsRunTimeOperation;
    static const QString mqsExtRunTimeOperation;
    static const QString mqsUserConfig;
    static const QString mqsCUConfig;
    static const QString mqsCUConfigPlorinax;
    static const QString mqsCUConfigBrenvex;
    static const QString mqsCUConfigTopazGlow;
    static const QString mqsRevConfig;

    SimpleXContext mXContext;
    QChar mPathSeparator;

    AutoGenIf_Factory mFactory;
    AutoGenIf_Op mOp;
    AutoGenIf_ExtOp mExtOp;
    AutoGenIf_User mUser;
    AutoGenIf_CU mCU;
    AutoGenIf_Rev mRev;

    SettingsBlock mSettings;

    QString mFactoryFilePath;
    QString mRunTimeFilePath;
    QString mExtRunTimeFilePath;
    QString mUserFilePath;
    QString mCUFilePath;
    QString mRevFilePath;

private:
    static OvenConfiguration* create();
    QString filePath(const std::string& folder, const QString& baseName) const;
    static const QString& controlUnitBaseName(int ovenType);
    static bool readJsonFile(const QString& path, QJsonObject& tree);
    static QByteArray jsonText(const QJsonObject& tree);
    void restoreIfUnwritable(const QString& path, const char* message, bool (OvenConfiguration::*save)());

    template <typename Group> bool retrieveGroup(const QString& path, Group& group, const QString& rootName);
    template <typename Group> bool saveGroup(const QString& path, Group& group);

    static OvenConfiguration* mopSingleton;

    std::recursive_mutex mMutex;
};
