/*
 * Scoped guard that takes a GlobalProtection in its constructor and releases it in its destructor,
 * but only when the lock was taken. A failed lock is reported and flagged, and the section runs
 * anyway.
 */
#include "SystemAccess/FSLib/GenericProtectedSection.h"

#include "SystemAccess/FSLib/DebugDump.h"
#include "SystemAccess/FSLib/GlobalProtection.h"

unsigned GenericProtectedSection::m_uLockLine = 0;
const char* GenericProtectedSection::m_pcszLockSource = nullptr;

GenericProtectedSection::GenericProtectedSection(GlobalProtection& lock, unsigned line, const char* source)
    : mpLock(&lock)
    , m_bLocked(false)
    , m_bFailed(false)
{
    BaseProtectionObject& base = lock;
    if (base.Lock()) {
        // These statics are shared by every section and name the most recent successful lock.
        m_uLockLine = line;
        m_bLocked = true;
        m_pcszLockSource = source;
    } else {
        m_bFailed = true;
        ReportLockFailure(line, source);
    }
}

GenericProtectedSection::~GenericProtectedSection()
{
    // After a failed lock, nothing is unlocked.
    if (m_bLocked) {
        m_bLocked = false;
        static_cast<BaseProtectionObject*>(mpLock)->Unlock();
    }
}

void GenericProtectedSection::ReportLockFailure(unsigned line, const char* source)
{
    // The report is skipped when the caller gave no position.
    if (line != 0 && source != nullptr)
        DebugDump("Failed to protect: %u @ %s", line, source);
}
