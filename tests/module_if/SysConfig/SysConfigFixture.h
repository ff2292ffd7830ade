#pragma once

#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/SysConfig.h"
#include "platform/SystemPaths.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/board/BoardFolders.h"

#include <QByteArray>
#include <QDir>

#include <gtest/gtest.h>

#include <memory>

// An oven board's folders below a temporary root: the configuration in
// "system", run time in "ovendata", control unit in "etc", revision in
// "data/firmware". start() prepares the files and loads the record, as the
// start-up does; calling it again is a restart over the same files.
class SysConfigFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SystemPaths::setRoot(dir.path());
        testsupport::makeBoardFolders(dir);
        writeControlUnit();
    }

    void TearDown() override { platform::SystemPaths::setRoot(QString()); }

    // The control-unit files of every oven type.
    void writeControlUnit() const
    {
        for (const char* file : {"etc/cu.xml", "etc/cu.topazglow.xml", "etc/cu.brenvex.xml", "etc/cu.plorinax.xml"})
            ASSERT_TRUE(dir.write(file, "<CU><Controller/></CU>"));
    }

    // Files of one group, its keys as attributes of the group node.
    void writeGroup(const char* file, const char* root, const char* node, const QByteArray& attributes) const
    {
        ASSERT_TRUE(dir.write(file, QByteArray("<") + root + "><" + node + " " + attributes + "/></" + root + ">"));
    }

    static std::unique_ptr<OvenConfiguration> preparedStore(std::uint64_t bspRevision = 0)
    {
        auto store = std::make_unique<OvenConfiguration>();
        testsupport::useBoardFolders(store->mSettings);
        store->mSettings.mBspRevision = bspRevision;
        store->initFiles();
        return store;
    }

    OZR_BRX2::SysConfig& start(std::uint64_t bspRevision = 0)
    {
        sys.reset();
        testsupport::StdStreamCapture out(1);
        store = preparedStore(bspRevision);
        sys = std::make_unique<OZR_BRX2::SysConfig>(store.get());
        printed = out.text();
        return *sys;
    }

    OZR_BRX2::SysConfigRecord& record() { return *sys->getRecord(); }

    testsupport::TempDir dir;
    std::unique_ptr<OvenConfiguration> store;
    std::unique_ptr<OZR_BRX2::SysConfig> sys;
    // Standard output of the last start.
    QByteArray printed;
};
