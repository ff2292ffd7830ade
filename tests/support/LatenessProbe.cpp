#include "tests/support/LatenessProbe.h"

namespace testsupport {

namespace {

constexpr std::chrono::milliseconds kStep{1};

} // namespace

LatenessProbe::LatenessProbe()
    : m_thread([this] { measure(); })
{}

LatenessProbe::~LatenessProbe()
{
    m_stop = true;
    m_thread.join();
}

std::chrono::milliseconds LatenessProbe::lateness() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(m_latenessUs.load()));
}

std::chrono::milliseconds LatenessProbe::longestLateness() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(m_longestUs.load()));
}

std::chrono::milliseconds LatenessProbe::widened(std::int64_t baseMs) const
{
    return std::chrono::milliseconds(baseMs) + kWideningFactor * lateness();
}

void LatenessProbe::measure()
{
    using Clock = std::chrono::steady_clock;
    while (!m_stop.load()) {
        const Clock::time_point before = Clock::now();
        std::this_thread::sleep_for(kStep);
        const std::int64_t overshootUs =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - before - kStep).count();
        m_latenessUs += overshootUs;
        if (overshootUs > m_longestUs.load())
            m_longestUs = overshootUs;
    }
}

} // namespace testsupport
