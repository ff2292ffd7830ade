/*
 * Caps file growth via RLIMIT_FSIZE (soft and hard) and ignores SIGXFSZ, so oversized writes
 * return short.
 */
#include "tests/SystemAccess/FSLib/FileSizeLimit.h"

#include <QtGlobal>

#include <csignal>
#include <sys/resource.h>

bool limitFileSize(rlim_t bytes)
{
    qInstallMessageHandler(nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {bytes, bytes};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}
