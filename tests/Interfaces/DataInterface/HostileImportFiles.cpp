/*
 * Makes four paths inside a temporary folder that an import must refuse, each paired with the hint
 * its refusal is expected to carry.
 */
#include "tests/Interfaces/DataInterface/HostileImportFiles.h"

#include "Interfaces/DataInterface/ImportLimits.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace datastoretest {

std::vector<HostileImportFile> writeHostileImportFiles(const testsupport::TempDir& dir, const QString& suffix)
{
    const QString notRegular = QStringLiteral("no regular file");
    const std::vector<HostileImportFile> files = {
        {QStringLiteral("pipe"), dir.filePath(QStringLiteral("pipe.") + suffix), notRegular},
        {QStringLiteral("zero"), dir.filePath(QStringLiteral("zero.") + suffix), notRegular},
        {QStringLiteral("folder"), dir.filePath(QStringLiteral("folder.") + suffix), notRegular},
        {QStringLiteral("large"), dir.filePath(QStringLiteral("large.") + suffix),
         QStringLiteral("file larger than %1 bytes").arg(ImportLimits::mciFileBytes)},
    };
    // files[0] to files[3] are the pipe, zero, folder and large entries above; the steps run in
    // that order, and && stops at the first failure, so the rest are not made, earlier ones stay
    // in dir and the empty vector is returned.
    QFile large(files[3].path);
    // The resize makes the file one byte longer than ImportLimits::mciFileBytes without writing
    // its bytes.
    const bool made = ::mkfifo(QFile::encodeName(files[0].path).constData(), 0600) == 0 &&
                      ::symlink("/dev/zero", QFile::encodeName(files[1].path).constData()) == 0 &&
                      QDir().mkpath(files[2].path) && large.open(QIODevice::WriteOnly) &&
                      large.resize(ImportLimits::mciFileBytes + 1);
    return made ? files : std::vector<HostileImportFile>();
}

} // namespace datastoretest
