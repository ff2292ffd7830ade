// The settings file as a whole: the save of the sample settings, the reset
// that keeps the panel's identity values, and saves whose document cannot
// be serialised.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "tests/Interfaces/DataInterface/SampleParser.h"
#include "tests/support/EventLogMatch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

using datastoretest::SampleParser;
using datastoretest::StoreRoot;
using testsupport::ExpectedEntry;

// The schema folder the panel is installed with; the sample file names it
// as its schema location.
const QString kInstalledSchemes = QStringLiteral("/usr/share/ozri/user/model/schemes");

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QVariantMap current(DataStoreParser& store)
{
    return store.getRootSettings().value("Settings").toMap().value("Current").toMap();
}

// The sample settings with some of their values replaced, as the store
// reads them.
QString sampleWith(const QList<QPair<QString, QString>>& replacements)
{
    QString text = QString::fromUtf8(fileBytes(QStringLiteral(KILN_SAMPLE_DATA_DIR "/system/settings/Settings.xml")));
    for (const auto& replacement : replacements) {
        EXPECT_TRUE(text.contains(replacement.first)) << replacement.first.toStdString();
        text.replace(replacement.first, replacement.second);
    }
    return text;
}

class DataStoreParserSettingsTest : public ::testing::Test
{
protected:
    // The sample settings, optionally changed, loaded with the settings
    // object boxed in as QML sees it.
    void load(const QList<QPair<QString, QString>>& replacements = {})
    {
        ASSERT_TRUE(sample.root.write(StoreRoot::mcqsSettings + QStringLiteral("/Settings.xml"),
                                      sampleWith(replacements).toUtf8()));
        ASSERT_TRUE(sample.load());
        sample.store.setRootSettings(sample.store.getRootSettings());
        QObject::connect(&sample.store, &DataStoreParser::xRootSettings, [this] { ++announcements; });
    }

    AutoGenIf_Settings& settingsObject() { return *sample.store.findChild<AutoGenIf_Settings*>(); }

    SampleParser sample;
    DataStoreParser& store = sample.store;
    int announcements = 0;
};

TEST_F(DataStoreParserSettingsTest, SavingTheSampleSettingsWritesTheSameBytes)
{
    load();
    ASSERT_TRUE(store.saveSettings());
    QString written = QString::fromUtf8(fileBytes(sample.settingsFile()));
    written.replace(QStringLiteral(" file:") + sample.root.path(StoreRoot::mcqsSchemes) + QLatin1Char('/'),
                    QStringLiteral(" file:") + kInstalledSchemes + QLatin1Char('/'));
    EXPECT_EQ(written.toUtf8().toStdString(),
              fileBytes(QStringLiteral(KILN_SAMPLE_DATA_DIR "/system/settings/Settings.xml")).toStdString());
    EXPECT_FALSE(QFile::exists(sample.settingsFile() + QStringLiteral(".tmp")));
    EXPECT_TRUE(testsupport::entriesMatch(sample.log, {}));
    EXPECT_EQ(announcements, 0);
}

struct ResetCase
{
    const char* name;
    QList<QPair<QString, QString>> replacements;
    QString serial;
    QString major;
    QString minor;
    QString buildDate;
    int guiType;
    QString deviceType;
};

class DataStoreParserResetTable : public DataStoreParserSettingsTest, public ::testing::WithParamInterface<ResetCase>
{
};

// Every other value goes back to its preset; the settings object keeps what
// it held, the tree and the file hold the reset document.
TEST_P(DataStoreParserResetTable, KeepsTheIdentityValuesOnly)
{
    const ResetCase& reset = GetParam();
    QList<QPair<QString, QString>> replacements = reset.replacements;
    replacements.append({QStringLiteral("Language=\"en\""), QStringLiteral("Language=\"de\"")});
    replacements.append({QStringLiteral("<DefaultUser>Labor<"), QStringLiteral("<DefaultUser>Anna<")});
    load(replacements);
    const int soundLevel = settingsObject().getSettingsCurrentSoundLevel();

    ASSERT_TRUE(store.createSettings());
    EXPECT_EQ(announcements, 1);
    const QVariantMap values = current(store);
    EXPECT_EQ(values.value("PanelSerial").toMap().value("@").toString(), reset.serial);
    const QVariantMap version = values.value("SWVersionQLum").toMap();
    EXPECT_EQ(version.value("MajorVersion").toString(), reset.major);
    EXPECT_EQ(version.value("MinorVersion").toString(), reset.minor);
    EXPECT_EQ(version.value("BuildDate").toString(), reset.buildDate);
    EXPECT_EQ(values.value("GuiType").toMap().value("@").toInt(), reset.guiType);
    EXPECT_EQ(values.value("DeviceType").toMap().value("@").toString(), reset.deviceType);
    EXPECT_EQ(values.value("Language").toString(), "en");
    EXPECT_EQ(values.value("DefaultUser").toMap().value("@").toString(), "Labor");
    EXPECT_EQ(values.value("SoundLevel").toInt(), settingsObject().getSettingsCurrentSoundLevel_Preset());
    EXPECT_NE(soundLevel, settingsObject().getSettingsCurrentSoundLevel_Preset());
    EXPECT_TRUE(testsupport::entriesMatch(sample.log, {}));

    // The tree answers the start-up's reads; the object shown to QML is
    // read from the tree only when it is boxed in again.
    EXPECT_EQ(store.getGuiType(), reset.guiType);
    EXPECT_EQ(store.getDeviceType(), reset.deviceType);
    EXPECT_EQ(settingsObject().getSettingsCurrentLanguage(), "de");
    EXPECT_EQ(settingsObject().getSettingsCurrentDefaultUser(), "Anna");
    EXPECT_EQ(settingsObject().getSettingsCurrentSoundLevel(), soundLevel);

    SampleParser reread;
    reread.root.write(StoreRoot::mcqsSettings + QStringLiteral("/Settings.xml"), fileBytes(sample.settingsFile()));
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(current(reread.store), values);
    EXPECT_TRUE(reread.store.validateSettings());
}

// The sample has the serial "0", the versions "00", "00",
// "yyyymmdd" (the presets), GUI type 1 and the device type "Prestiva".
INSTANTIATE_TEST_SUITE_P(
    Resets, DataStoreParserResetTable,
    ::testing::Values(ResetCase{"SampleValues", {}, "0", "00", "00", "yyyymmdd", 1, "Prestiva"},
                      ResetCase{"SerialAndVersionsSurvive",
                                {{"<PanelSerial>0<", "<PanelSerial>1234<"},
                                 {"BuildDate=\"yyyymmdd\" MajorVersion=\"00\" MinorVersion=\"00\"",
                                  "BuildDate=\"20261101\" MajorVersion=\"03\" MinorVersion=\"17\""}},
                                "1234",
                                "03",
                                "17",
                                "20261101",
                                1,
                                "Prestiva"},
                      ResetCase{"EmptyVersionsTakeThePresets",
                                {{"BuildDate=\"yyyymmdd\" MajorVersion=\"00\" MinorVersion=\"00\"",
                                  "BuildDate=\"\" MajorVersion=\"\" MinorVersion=\"\""}},
                                "0",
                                "00",
                                "00",
                                "yyyymmdd",
                                1,
                                "Prestiva"},
                      ResetCase{"PresetGuiAndDeviceTypeSurvive",
                                {{"<GuiType>1<", "<GuiType>0<"}},
                                "0",
                                "00",
                                "00",
                                "yyyymmdd",
                                0,
                                "Prestiva"},
                      ResetCase{"OtherGuiAndDeviceTypeSurvive",
                                {{"<GuiType>1<", "<GuiType>2<"}, {"<DeviceType>Prestiva<", "<DeviceType>Medira2<"}},
                                "0",
                                "00",
                                "00",
                                "yyyymmdd",
                                2,
                                "Medira2"}),
    [](const ::testing::TestParamInfo<ResetCase>& info) { return info.param.name; });

// A store whose schemas lack the settings document cannot serialise it:
// neither operation touches the file.
TEST_F(DataStoreParserSettingsTest, AFailedSerialisationKeepsTheFile)
{
    const QString schemes = QStringLiteral("schemes-without-settings");
    const QDir full(sample.root.path(StoreRoot::mcqsSchemes));
    QDir().mkpath(sample.root.path(schemes));
    for (const QString& name : full.entryList(QDir::Files)) {
        if (name != QLatin1String("Settings.xsd"))
            QFile::copy(full.filePath(name), sample.root.path(schemes + QLatin1Char('/') + name));
    }
    const QByteArray before = fileBytes(sample.settingsFile());
    ASSERT_TRUE(sample.load(schemes));
    EXPECT_FALSE(store.saveSettings());
    EXPECT_FALSE(store.createSettings());
    EXPECT_EQ(fileBytes(sample.settingsFile()), before);
    EXPECT_FALSE(QFile::exists(sample.settingsFile() + QStringLiteral(".tmp")));
}

TEST_F(DataStoreParserSettingsTest, AnEmptySettingsRootIsNotWritten)
{
    load();
    const QByteArray before = fileBytes(sample.settingsFile());
    store.setRootSettings(QVariantMap());
    EXPECT_FALSE(store.saveSettings());
    EXPECT_EQ(fileBytes(sample.settingsFile()), before);
    EXPECT_TRUE(testsupport::entriesMatch(sample.log, {ExpectedEntry{'W', 1, "DataKeeping/Access/GenericParser",
                                                                     "Settings", "validation seriously failed"}}));
}

// Without a settings folder there is no file to write, not even one in the
// current folder.
TEST(DataStoreParserSettingsWithoutFolderTest, NothingIsWritten)
{
    EventLog log(false);
    DataStoreParser store(&log, nullptr);
    EXPECT_FALSE(store.saveSettings());
    EXPECT_FALSE(store.createSettings());
}

} // namespace
