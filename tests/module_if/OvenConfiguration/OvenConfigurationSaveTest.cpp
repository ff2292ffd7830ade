// The configuration store's saves when something already stands at the
// name of a file's temporary file, and its start-up repair of what killed
// saves left behind.

#include "module_if/OvenConfiguration/OvenConfiguration.h"

#include "platform/SystemPaths.h"
#include "tests/SystemAccess/FSLib/PreparedTemporary.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/board/BoardFolders.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class OvenConfigurationSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SystemPaths::setRoot(dir.path());
        testsupport::makeBoardFolders(dir);
        store = std::make_unique<OvenConfiguration>();
        testsupport::useBoardFolders(store->mSettings);
        testsupport::StdStreamCapture out(1);
        store->initFiles();
    }

    void TearDown() override { platform::SystemPaths::setRoot(QString()); }

    testsupport::TempDir dir;
    std::unique_ptr<OvenConfiguration> store;
};

TEST_F(OvenConfigurationSaveTest, UserConfigurationSave)
{
    OvenConfiguration* const configuration = store.get();
    preparedtemporary::expectSafeSaves(dir.filePath("system/user.xml"), dir.filePath("outside"),
                                       [configuration] { return configuration->saveUserConfig(); });
}

// A killed save leaves its temporary file beside an intact file; the next
// start removes it.
TEST_F(OvenConfigurationSaveTest, StartUpRemovesWhatKilledSavesLeftBeside)
{
    const QStringList files{"system/factory.xml", "ovendata/rto.xml", "system/user.xml"};
    for (const QString& file : files)
        ASSERT_TRUE(dir.write(file + ".tmp", "<half"));
    const QByteArray factory = dir.read("system/factory.xml");
    const auto next = std::make_unique<OvenConfiguration>();
    next->mSettings = store->mSettings;
    testsupport::StdStreamCapture out(1);
    next->initFiles();
    for (const QString& file : files)
        EXPECT_FALSE(dir.exists(file + ".tmp")) << file.toStdString();
    EXPECT_TRUE(out.text().isEmpty());
    EXPECT_EQ(dir.read("system/factory.xml"), factory);
}

} // namespace
