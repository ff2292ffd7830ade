/*
 * Stores collected text atomically. Open fixes the temporary and target paths and opens the
 * temporary, the ostringstream base collects the text, and Close writes, syncs, closes and renames
 * in that order. Any failed step removes the temporary, so the target keeps its old content.
 */
#include "SystemAccess/FSLib/SyncOFileStream.h"

#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "SystemAccess/FSLib/DebugDump.h"
#include "SystemAccess/FSLib/PerformanceDumper.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace YQ_API {

namespace {

constexpr const char* kUnit = "SyncOFileStream";

void reportFailure(int error, unsigned line, const char* text)
{
    DumpErrno(error, kUnit, line);
    DebugDumpAt(text, line, __FILE__);
}

} // namespace

SyncOFileStream::SyncOFileStream(bool compress)
    : m_bCompress(compress)
    , m_iFd(-1)
{}

SyncOFileStream::~SyncOFileStream()
{
    if (m_iFd < 0)
        return;
    DEBUG_DUMP_HERE("forgotten to close?");
    ::close(m_iFd);
    // The text is neither synced nor renamed, so only the temporary goes.
    RemoveAtomicTemporary(m_temp, kUnit);
}

bool SyncOFileStream::Open(const char* name)
{
    if (m_iFd >= 0) {
        DEBUG_DUMP_HERE("double open?");
        Close();
    }
    if (!name || !*name) {
        DEBUG_DUMP_HERE("invalid file name pointer?");
        return false;
    }
    m_target = name;
    // The temporary is derived before ".lzo" is added, so Open("a") with compression pairs "a"
    // plus the suffix with the target "a.lzo".
    m_temp = m_target + GetAtomicTmpSuffix();
    if (m_bCompress)
        m_target += ".lzo";
    m_iFd = OpenAtomicTemporary(m_temp, m_target, kUnit);
    return m_iFd >= 0;
}

bool SyncOFileStream::Close()
{
    PerformanceDumper timer("SyncOFileStream", "Close");
    if (m_iFd < 0)
        return false;
    const bool written = writeCollected();
    const bool synced = ::fsync(m_iFd) == 0;
    if (!synced)
        reportFailure(errno, __LINE__, "::fsync() failed!");
    const bool closed = ::close(m_iFd) == 0;
    if (!closed)
        reportFailure(errno, __LINE__, "::close() failed!");
    // Reset before the rename, so neither a later Close nor the destructor uses the closed
    // descriptor again.
    m_iFd = -1;
    bool stored = written && synced && closed;
    if (stored && ::rename(m_temp.constData(), m_target.constData()) != 0) {
        reportFailure(errno, __LINE__, "::rename() failed!");
        stored = false;
    }
    if (!stored)
        RemoveAtomicTemporary(m_temp, kUnit);
    // Empties the collection even after a failure, so the next file starts with no text.
    str(std::string());
    return stored;
}

bool SyncOFileStream::writeCollected()
{
    try {
        const std::string text = str();
        return WriteAtomicContent(m_iFd, text.data(), static_cast<int>(text.size()), m_bCompress, kUnit);
    } catch (...) {
        DEBUG_DUMP_HERE("EXCEPTION");
        return false;
    }
}

} // namespace YQ_API
