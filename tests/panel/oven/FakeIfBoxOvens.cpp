/*
 * Registers itself as the IfBoxOvenSource instance for its lifetime. A mutex guards the per-oven
 * values, so another thread can read them.
 */
#include "tests/panel/oven/FakeIfBoxOvens.h"

FakeIfBoxOvens::FakeIfBoxOvens()
{
    IfBoxOvenSource::setInstance(this);
}

FakeIfBoxOvens::~FakeIfBoxOvens()
{
    IfBoxOvenSource::setInstance(nullptr);
}

void FakeIfBoxOvens::set(int oven, const Values& values)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values[oven] = values;
}

FakeIfBoxOvens::Values FakeIfBoxOvens::value(int oven)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values[oven];
}
