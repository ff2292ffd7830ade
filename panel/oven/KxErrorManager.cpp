/*
 * Keeps one error code per oven in a singleton created on first use and never freed. A presence
 * flag beside each code makes an unrecorded oven read 0.
 */
#include "panel/oven/KxErrorManager.h"

KxErrorManager* KxErrorManager::m_ptr = nullptr;

KxErrorManager::KxErrorManager()
    : m_present{}
    , m_code{}
{}

KxErrorManager* KxErrorManager::instance()
{
    if (!m_ptr)
        m_ptr = new KxErrorManager();
    return m_ptr;
}

bool KxErrorManager::isOvenIndex(int oven)
{
    return oven >= 0 && oven < mciOvenCount;
}

void KxErrorManager::setError(int oven, int code)
{
    if (!isOvenIndex(oven))
        return;
    // A later call overwrites the earlier code; keeping the first oven code is up to callers such
    // as the error state.
    m_present[oven] = true;
    m_code[oven] = code;
}

bool KxErrorManager::hasOvenError(int oven) const
{
    if (!isOvenIndex(oven) || !m_present[oven])
        return false;
    // Codes 0 and 1001 both give false here, while getError still returns 1001.
    return m_code[oven] != 0 && m_code[oven] < mciPanelCodes;
}

int KxErrorManager::getError(int oven) const
{
    if (!isOvenIndex(oven) || !m_present[oven])
        return 0;
    return m_code[oven];
}

void KxErrorManager::clear()
{
    m_present.fill(false);
    m_code.fill(0);
}
