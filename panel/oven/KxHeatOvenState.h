#pragma once

#include "panel/oven/KxAbstractOvenState.h"

#include <QTimer>

// Follows the oven's PREHEAT (7), the preheating of a press oven before a
// press firing; on RUN it goes to the press burn state whatever the kind.
// Its heat phase (0 heating, 1 temperature reached, 2 lift opening, 3 lift
// open) moves on the events 6060 and 6061 and the lift position; once the
// lift is sent down (6060) a repeating timer ends the preheating.
class KxHeatOvenState : public KxAbstractOvenState
{
    Q_OBJECT

public:
    explicit KxHeatOvenState(KxOvenStatemachine* machine);

    bool handleEvent(QEvent* event) override;
    // Stops the timer: the state object is deleted only later, and a
    // preheating end must not reach an oven that has moved on.
    void exit() override;

    int heatPhase() const { return m_heatPhase; }
    bool isStopTimerActive() const { return m_timer.isActive(); }

public slots:
    // Ends the oven's preheating (command 25).
    void stopHeat();

protected:
    void perform(KxOvenAction action) override;

private:
    void heatPhaseStep();
    // Counts a step; every fourth one, the first included, sets the phase.
    void stepTowards(int phase);
    void openLift();

    QTimer m_timer;
    int m_stepCount;
    int m_heatPhase;
};
