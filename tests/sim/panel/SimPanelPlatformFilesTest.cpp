#include "panel/devices/BacklightHelper.h"
#include "sim/panel/SimPanelPlatform.h"
#include "tests/support/PanelPlatformRoot.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTranslator>

// The panel's sound bundle, outside any namespace, where its initialiser is
// declared.
static void initSoundBundle()
{
    Q_INIT_RESOURCE(panel_sounds);
}

namespace {

using testsupport::PanelPlatformRoot;

const char* const kSounds = "/usr/share/ozri/sounds/";
const char* const kCatalogues = "/usr/share/ozri/localisation";
const char* const kBacklight = "/sys/class/backlight/backlight/brightness";

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A plain file: a regular file that its owner may write and nobody may run.
void expectPlainFile(const QString& path)
{
    const QFileInfo info(path);
    EXPECT_TRUE(info.isFile() && !info.isSymLink()) << path.toStdString();
    EXPECT_TRUE(info.permission(QFileDevice::WriteOwner)) << path.toStdString();
    EXPECT_FALSE(info.permission(QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther))
        << path.toStdString();
}

// The six sound groups hold the tones of the panel's own bundle, so the
// sound player plays the same sounds on the simulated platform.
TEST(SimPanelPlatformFilesTest, SoundGroupsHoldTheTonesOfTheSoundBundle)
{
    initSoundBundle();
    const PanelPlatformRoot root;
    ASSERT_TRUE(root.isLaidOut());
    for (int group = 1; group <= 6; ++group) {
        for (const char* name : {"Start.wav", "End.wav", "Alarm.wav"}) {
            const QString relative = QStringLiteral("Gruppe%1/%2").arg(group).arg(QLatin1String(name));
            const QString path = root.path(QLatin1String(kSounds) + relative);
            SCOPED_TRACE(relative.toStdString());
            expectPlainFile(path);
            const QByteArray bundled = contentOf(QStringLiteral(":/sounds/") + relative);
            ASSERT_FALSE(bundled.isEmpty());
            EXPECT_EQ(contentOf(path), bundled);
        }
    }
}

// The catalogues are where the panel's language switch looks for them: the
// English base catalogue and the German one.
TEST(SimPanelPlatformFilesTest, CataloguesTranslateTheViewsTexts)
{
    const PanelPlatformRoot root;
    ASSERT_TRUE(root.isLaidOut());
    const QString folder = root.path(QLatin1String(kCatalogues));
    const struct
    {
        const char* catalogue;
        const char* start;
        const char* stop;
    } rows[] = {{"ozri.en", "Start", "Stop"}, {"ozri.de", "Starten", "Anhalten"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.catalogue);
        expectPlainFile(folder + QStringLiteral("/%1.qm").arg(QLatin1String(row.catalogue)));
        QTranslator translator;
        ASSERT_TRUE(translator.load(QLatin1String(row.catalogue), folder, QStringLiteral("_."), QStringLiteral(".qm")));
        EXPECT_EQ(translator.translate("MainView", "Start"), QLatin1String(row.start));
        EXPECT_EQ(translator.translate("MainView", "Stop"), QLatin1String(row.stop));
    }
}

// The backlight file is a plain file at the highest level that the panel's
// backlight helper writes; a second layout keeps the level written.
TEST(SimPanelPlatformFilesTest, BacklightIsAPlainFileThatKeepsItsLevel)
{
    const PanelPlatformRoot root;
    ASSERT_TRUE(root.isLaidOut());
    const QString backlight = root.path(QLatin1String(kBacklight));
    expectPlainFile(backlight);
    EXPECT_EQ(contentOf(backlight), QByteArray("7\n"));
    BacklightHelper::setBrightness(50);
    EXPECT_EQ(contentOf(backlight), QByteArray("5\n"));
    EXPECT_TRUE(root.platform().layOut());
    EXPECT_EQ(contentOf(backlight), QByteArray("5\n"));
}

// A file that cannot be laid out fails the layout; the other files still
// are.
TEST(SimPanelPlatformFilesTest, LayOutFailsWhenAFileCannotBeMade)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.write(QStringLiteral("sys/class/backlight"), "a file"));
    const sim::SimPanelPlatform platform(dir.path());
    EXPECT_FALSE(platform.layOut());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("usr/share/ozri/sounds/Gruppe6/End.wav"))).isFile());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("usr/share/ozri/localisation/ozri.de.qm"))).isFile());
}

} // namespace
