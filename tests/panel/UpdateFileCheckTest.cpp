// The update-file check that the transfer into the oven board and the
// update service share: each kind of file it refuses, and the size bound.

#include "panel/UpdateFileCheck.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds one entry of each kind in a temporary folder and checks every one against its expected
// result; good.bin is the only plain, named, non-empty regular file, so it alone of the small
// files is Accepted.
TEST(UpdateFileCheckTest, RefusesAllButAPlainRegularFileOfSomeSizeBelowTheBound)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.write(QStringLiteral("good.bin"), "x"));
    ASSERT_TRUE(dir.write(QStringLiteral(".hidden"), "x"));
    ASSERT_TRUE(dir.write(QStringLiteral("empty.bin"), QByteArray()));
    // link.bin points at good.bin, which passes on its own, so SymbolicLink shows that the check
    // looks at the link itself rather than at its target.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("good.bin")), dir.filePath(QStringLiteral("link.bin"))));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("folder.bin"))));
    // A FIFO gets the same NotRegularFile result as a folder.
    ASSERT_EQ(::mkfifo(dir.localPath(QStringLiteral("pipe.bin")).constData(), 0600), 0);
    // resize extends each file to its size without writing any bytes. The two sizes sit one byte
    // apart, so the bound is exclusive: sizeLimit - 1 passes and sizeLimit is TooLarge.
    for (const auto size : {UpdateFileCheck::sizeLimit - 1, UpdateFileCheck::sizeLimit}) {
        const QString name = QStringLiteral("sparse%1.bin").arg(size);
        QFile sparse(dir.filePath(name));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(qint64(size)));
    }
    struct Case
    {
        QString name;
        UpdateFileCheck::Result result;
    };
    // These names use the same format as the loop above, so they match the files it made.
    const QString below = QStringLiteral("sparse%1.bin").arg(UpdateFileCheck::sizeLimit - 1);
    const QString at = QStringLiteral("sparse%1.bin").arg(UpdateFileCheck::sizeLimit);
    // missing.bin is never made and gives CannotOpen; .hidden is regular and non-empty but still
    // gives NotPlainName.
    for (const Case& c :
         {Case{"good.bin", UpdateFileCheck::Accepted}, Case{below, UpdateFileCheck::Accepted},
          Case{at, UpdateFileCheck::TooLarge}, Case{".hidden", UpdateFileCheck::NotPlainName},
          Case{"empty.bin", UpdateFileCheck::Empty}, Case{"link.bin", UpdateFileCheck::SymbolicLink},
          Case{"folder.bin", UpdateFileCheck::NotRegularFile}, Case{"pipe.bin", UpdateFileCheck::NotRegularFile},
          Case{"missing.bin", UpdateFileCheck::CannotOpen}}) {
        EXPECT_EQ(UpdateFileCheck::check(dir.localPath(c.name).toStdString()), c.result) << c.name.toStdString();
    }
}

// The open file is the checked one and stays open for reading.
TEST(UpdateFileCheckTest, OpenGivesTheCheckedFile)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.write(QStringLiteral("good.bin"), "abc"));
    UpdateFileCheck::OpenFile file;
    ASSERT_EQ(UpdateFileCheck::open(dir.localPath(QStringLiteral("good.bin")).toStdString(), file),
              UpdateFileCheck::Accepted);
    EXPECT_EQ(file.size, 3u);
    EXPECT_TRUE(S_ISREG(file.mode));
    // The buffer starts zeroed and read asks for four bytes while the file has three, so the
    // fourth byte stays zero and ends the string for EXPECT_STREQ.
    char buffer[4] = {};
    EXPECT_EQ(::read(file.fd, buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "abc");
}

} // namespace
