/*
 * Holds the process's one verbose-debug flag, in an instance created on the first instance() call
 * and never freed.
 */
#include "panel/DebugHelper.h"

DebugHelper* DebugHelper::instance()
{
    static DebugHelper* const helper = new DebugHelper();
    return helper;
}

DebugHelper::DebugHelper()
    : m_debuggingActivated(false)
{}

void DebugHelper::setDebuggingActivated(bool activated)
{
    if (m_debuggingActivated != activated)
        m_debuggingActivated = activated;
}
