#include "panel/oven/KxWaitTimeExchange.h"

#include "panel/oven/IfBoxCom.h"
#include "panel/oven/KxOvenStateSource.h"

#include <QDebug>

namespace {
// The call on which the box is asked again.
const int mciRepeatCall = 10;
} // namespace

KxWaitTimeExchange::KxWaitTimeExchange(Trace trace)
    : m_trace(trace)
    , m_waitSent(false)
    , m_waitCount(0)
{}

void KxWaitTimeExchange::sendVacRequest(int oven)
{
    if (KxOvenStateSource::instance().getOvenStartTempReached(oven) == 0) {
        m_waitSent = false;
        return;
    }
    if (m_trace == Trace::Always)
        qDebug().noquote() << QStringLiteral("sendVacRequest with m_waitSent: %1")
                                  .arg(m_waitSent ? QStringLiteral("true") : QStringLiteral("false"));
    if (!m_waitSent) {
        exchangeAndCount(oven);
        return;
    }
    // Past the tenth call (after an answer of 0 or a failed repetition) the
    // count never meets it again.
    if (++m_waitCount == mciRepeatCall)
        exchangeAndCount(oven);
}

void KxWaitTimeExchange::exchangeAndCount(int oven)
{
    int answer = 0;
    if (!exchange(oven, answer))
        return;
    m_waitSent = true;
    m_waitCount = answer != 0 ? 0 : mciRepeatCall;
}

bool KxWaitTimeExchange::exchange(int oven, int& answer)
{
    if (!IfBoxCom::GetInstance()->RunCommand(N_COMMAND_CURVE_SET, oven, answer))
        return false;
    KxOvenStateSource::instance().setProgWaitTime(oven, answer);
    return true;
}
