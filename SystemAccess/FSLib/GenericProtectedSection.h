#pragma once

class GlobalProtection;

// Scoped guard over a GlobalProtection. The guarded code runs even when the
// lock could not be taken; the failure is reported with the section's line
// and source.
class GenericProtectedSection
{
public:
    GenericProtectedSection(GlobalProtection& lock, unsigned line, const char* source);
    ~GenericProtectedSection();

    GenericProtectedSection(const GenericProtectedSection&) = delete;
    GenericProtectedSection& operator=(const GenericProtectedSection&) = delete;

    bool locked() const { return m_bLocked; }
    bool failed() const { return m_bFailed; }

    static void ReportLockFailure(unsigned line, const char* source);

    // The section that last took a lock successfully.
    static unsigned m_uLockLine;
    static const char* m_pcszLockSource;

private:
    GlobalProtection* mpLock;
    bool m_bLocked;
    bool m_bFailed;
};
