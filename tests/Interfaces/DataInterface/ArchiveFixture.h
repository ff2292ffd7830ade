#pragma once

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "tests/support/TempDir.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// Texts in test messages.
void PrintTo(const QString& text, std::ostream* os);

namespace archivefixture {

// The source name of the archive object's reports.
extern const QString kSource;

// An archive object as the data store makes it, over the user root "user"
// and the settings folder "settings" of a temporary folder, with the fixed
// system paths below its folder "system" (the staging root is
// "system/data/tmp"). GNU tar writes and reads archives beside it.
class ArchiveTest : public ::testing::Test
{
protected:
    ArchiveTest();
    void SetUp() override;
    void TearDown() override;

    QString path(const QString& relative) const { return dir.filePath(relative); }
    QString stagingRoot() const { return path("system/data/tmp"); }
    bool symLink(const QString& target, const QString& relative) const;

    // The entry names of an archive in archive order as GNU tar lists them;
    // a line "tar failed" when it cannot read the archive.
    QStringList tarEntries(const QString& relative) const;
    // GNU tar packs the entries of the folder into the archive.
    bool tarPack(const QString& archiveRelative, const QString& folderRelative, const QStringList& entries) const;

    // Type, link count and content (or link target) of everything below the
    // temporary folder but the destination and below it.
    QMap<QString, QString> outside(const QString& destination) const;

    testsupport::TempDir dir;
    QString userRoot;
    QString settingsFolder;
    EventLog log;
    DataStoreArchive archive;
};

} // namespace archivefixture
