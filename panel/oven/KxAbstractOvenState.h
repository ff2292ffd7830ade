#pragma once

#include "panel/oven/KxOvenTransitionTable.h"

#include <QObject>

class KxOvenStateSource;
class KxOvenStatemachine;

// A state of an oven state machine. Its poll reads the oven's core state
// once and carries out the cell of its row of the transition table; a
// switch only records the next state, which the machine then enters.
class KxAbstractOvenState : public QObject
{
    Q_OBJECT

public:
    KxAbstractOvenState(KxOvenStatemachine* machine, KxOvenStateKind kind);

    // Called once a second while the state is current.
    virtual void poll();
    // Called right after the machine switched to this state.
    virtual void enter();
    // Called right before the machine switches away from this state.
    virtual void exit();
    // True when the state handled the event.
    virtual bool handleEvent(QEvent* event);

    // The state itself until a factory chose another one.
    KxAbstractOvenState* nextState() const { return mpNextState; }

protected:
    // Carries out one cell of the table.
    virtual void perform(KxOvenAction action);
    // The state's own work on entering, after the connection signal.
    virtual void enterAction() {}

    void goError();
    void goShutdown();
    void goReady();
    void goUpdate();
    // The burn state of the running program's kind; stays when the map is
    // empty or its kind is unknown.
    void goBurn();
    // The burn state of the program kind; false, staying, for a name that
    // is none of the five kinds.
    bool goBurnOfKind(const QString& kind);

    int ovenIndex() const;
    KxOvenStateSource& source() const;
    // Sends one message of the type about the oven to the interface box;
    // whether the box acknowledged it is not looked at.
    void sendBoxMessage(int type);
    static void debugLine(const QString& text);

private:
    void setNextState(KxAbstractOvenState* next);
    // Hands the oven's open request (vacuum, flooding, fast cool-down start
    // or stop) to the interface box and, once the box acknowledged it, the
    // matching command to the oven.
    void relayBoxRequests();
    // One exchange of the type about the oven with the interface box; true
    // when the box acknowledged it, answer being the number it answered.
    bool askBox(int type, int& answer);

    KxOvenStatemachine* mpStatemachine;
    KxAbstractOvenState* mpNextState;
    const KxOvenStateRow& mRow;
};
