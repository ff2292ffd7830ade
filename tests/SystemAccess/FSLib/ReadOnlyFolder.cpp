#include "tests/SystemAccess/FSLib/ReadOnlyFolder.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"

#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

namespace readonlyfolder {

namespace {

constexpr uid_t kNobody = 65534;

bool dropRootRights()
{
    if (::geteuid() != 0)
        return true;
    return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

} // namespace

platform::ProcessResult run(const testsupport::TempDir& dir, const QString& folder, std::function<int()> body)
{
    const QByteArray root = dir.localPath(QString());
    const QByteArray readOnly = dir.localPath(folder);
    ::chmod(root.constData(), 0755);
    ::chmod(readOnly.constData(), 0555);
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [&body] {
            qInstallMessageHandler(nullptr);
            if (!dropRootRights())
                return kCannotDropRights;
            return body();
        },
        testsupport::hangBoundMs());
    ::chmod(readOnly.constData(), 0755);
    ::chmod(root.constData(), 0700);
    return result;
}

} // namespace readonlyfolder
