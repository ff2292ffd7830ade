#include "panel/devices/SoundManager.h"

#include "platform/SystemPaths.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// A fake amixer below the system root that appends its arguments as one
// line to "amixer.calls" and fails.
class SoundManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString script = QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '") +
                               m_root.filePath("amixer.calls") + QStringLiteral("'\nexit 1\n");
        ASSERT_TRUE(m_root.write("usr/bin/amixer", script.toUtf8()));
        QFile::setPermissions(m_root.filePath("usr/bin/amixer"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        platform::SystemPaths::setRoot(m_root.path());
    }
    void TearDown() override { platform::SystemPaths::setRoot(QString()); }

    QStringList amixerCalls() const
    {
        return QString::fromUtf8(m_root.read("amixer.calls")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    testsupport::TempDir m_root;
};

// Each call has finished amixer when it returns, whatever amixer's status.
TEST_F(SoundManagerTest, VolumeSetsTheMixerValueOfTheLevel)
{
    struct Case
    {
        int level;
        const char* mixer;
    };
    const Case cases[] = {{0, "0"},     {1, "162"},   {9, "162"},   {10, "165"},
                          {50, "177"},  {95, "189"},  {100, "192"}, {-5, "-5"}};
    SoundManager* const sound = SoundManager::instance();
    ASSERT_NE(sound, nullptr);
    QStringList expected;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.level);
        sound->setVolume(test.level);
        expected << QStringLiteral("sset Master ") + test.mixer;
        EXPECT_EQ(amixerCalls(), expected);
        EXPECT_EQ(sound->getVolume(), test.level);
    }
}

} // namespace
