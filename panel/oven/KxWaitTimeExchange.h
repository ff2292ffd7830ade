#pragma once

// The wait-time exchange of a firing with the interface box: the box gets
// the vacuum curve of the oven's running program (message type 1) and
// answers how long the oven has to wait for it, which the oven gets with
// command 39. Once the start temperature is reached the first call
// exchanges; after that every tenth call asks again for as long as the box
// answers a wait time other than 0. An answer of 0, or a repetition that the
// box does not acknowledge, ends the repetition until a call sees the
// start-temperature flag 0. Each state object that exchanges holds one.
class KxWaitTimeExchange
{
public:
    enum class Trace
    {
        // Writes nothing.
        Silent,
        // Writes "sendVacRequest with m_waitSent: " and the flag before each
        // exchange step, whatever the debug flag.
        Always,
    };

    explicit KxWaitTimeExchange(Trace trace = Trace::Silent);

    // One call of the exchange for the oven index.
    void sendVacRequest(int oven);

    // One exchange without conditions: type 1, then, when the box
    // acknowledged it, command 39 with its answer. False when it was not
    // acknowledged; answer is the box's answer (0 on failure).
    static bool exchange(int oven, int& answer);

private:
    void exchangeAndCount(int oven);

    const Trace m_trace;
    bool m_waitSent;
    int m_waitCount;
};
