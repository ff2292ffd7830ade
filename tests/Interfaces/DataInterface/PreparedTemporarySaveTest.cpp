// The desktop service's and the data store's saves when something already
// stands at the name of their temporary file: a FIFO, links into a folder
// outside, a second name of a file outside, a folder, a killed save's
// leftover. The saves go through a temporary file: a folder in its place
// fails them with the old file kept, and a leftover is replaced, neither of
// which a save that wrote the file in place would show.

#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "tests/Interfaces/DataInterface/DesktopRoot.h"
#include "tests/Interfaces/DataInterface/SampleStore.h"
#include "tests/SystemAccess/FSLib/PreparedTemporary.h"

#include <gtest/gtest.h>

#include <QQmlEngine>

namespace {

using datastoretest::SampleStore;
using datastoretest::StoreRoot;

// The sample data with the desktop "Alpha" in the desktop folder A.
class PreparedTemporarySaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            desktoptest::writeDesktop(sample.root, "A", "Alpha", 1, {desktoptest::link("L1", 1, "pic", "a.png")}));
        ASSERT_TRUE(sample.load());
    }

    // A folder beside the panel's folders.
    QString outside() const { return sample.root.path(QStringLiteral("outside")); }

    QQmlEngine engine;
    SampleStore sample{&engine};
};

TEST_F(PreparedTemporarySaveTest, DesktopSave)
{
    DesktopAdmin* admin = sample.access.getDesktopAdmin();
    preparedtemporary::expectSafeSaves(sample.root.path(StoreRoot::mcqsDesktops + QStringLiteral("/A/Desktop.xml")),
                                       outside(), [admin] { return admin->saveDesktop(QStringLiteral("Alpha")); });
}

TEST_F(PreparedTemporarySaveTest, MaterialSave)
{
    DataStoreParser& store = sample.store();
    preparedtemporary::expectSafeSaves(sample.userPath(QStringLiteral("Labor/Zirconia.xml")), outside(), [&store] {
        return store.saveMaterial(QStringLiteral("Labor"), QStringLiteral("Zirconia"));
    });
}

} // namespace
