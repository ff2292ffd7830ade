#pragma once

#include <QObject>

#include <array>

class KxAbstractOvenState;

// The state machine of one oven slot (index 0 to 3). Its current state
// follows the oven's core state, polled once a second; events are sent to
// it synchronously on the GUI thread. Machines live until the process ends.
class KxOvenStatemachine : public QObject
{
public:
    static constexpr int mciOvenCount = 4;

    // The machine of the index, created on first use; nullptr outside 0 to 3.
    static KxOvenStatemachine* getInstance(int index);
    // Gives every machine without a current state a shutdown state and
    // enters it.
    static void initAll();
    // Polls the current state of every machine and applies the switch.
    static void pollAll();
    // Deletes every machine's current state without leaving it, so that
    // the next initAll enters a new shutdown state (tests, which run one
    // after the other in one process, start each from there).
    static void resetAll();

    // Hands the event to the current state, applies the switch and returns
    // whether the state handled it.
    bool event(QEvent* event) override;

    int getOvenIndex() const { return mOvenIndex; }
    // The oven's core state; 5 (SHUTDOWN) for a missing oven.
    int getOvenMainState() const;
    // nullptr until initAll.
    KxAbstractOvenState* currentState() const { return mpCurrentState; }

private:
    explicit KxOvenStatemachine(int index);

    // When the current state chose a next one: exit, schedule the deletion
    // of the old state, make the next one current and enter it.
    void switchState();

    static std::array<KxOvenStatemachine*, mciOvenCount> m_instances;

    KxAbstractOvenState* mpCurrentState;
    int mOvenIndex;
};
