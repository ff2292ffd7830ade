#include "panel/oven/KxBurnPressOvenState.h"

#include "panel/oven/KxErrorManager.h"
#include "panel/oven/KxOvenStateSource.h"
#include "panel/oven/KxWaitTimeExchange.h"

namespace {
// The panel's own code for a press force out of range.
const int mciCompressionError = 1001;
const int mciCompressionLimit = 10;
} // namespace

KxBurnPressOvenState::KxBurnPressOvenState(KxOvenStatemachine* machine)
    : KxAbstractOvenState(machine, KxOvenStateKind::Burn)
    , m_compressionErrorSent(false)
{}

void KxBurnPressOvenState::perform(KxOvenAction action)
{
    // The press phases themselves need nothing of the panel.
    if (action == KxOvenAction::RunningStep)
        checkCompression();
    else
        KxAbstractOvenState::perform(action);
}

// One exchange, whatever the start-temperature flag, and no repetition.
void KxBurnPressOvenState::enterAction()
{
    int answer = 0;
    KxWaitTimeExchange::exchange(ovenIndex(), answer);
}

void KxBurnPressOvenState::checkCompression()
{
    const int average = source().getAverageCompression(ovenIndex());
    if (m_compressionErrorSent || (average >= -mciCompressionLimit && average <= mciCompressionLimit))
        return;
    KxErrorManager::instance()->setError(ovenIndex(), mciCompressionError);
    m_compressionErrorSent = true;
}
