#pragma once

#include "tests/panel/oven/FakeOvenStateSource.h"
#include "tests/panel/oven/IfBoxBench.h"

#include <QStringList>

#include <cstddef>

namespace paneltest {

// The oven states between the interface box and the oven: the box driver on
// a fake box (IfBoxBench) and the facade played by FakeOvenStateSource. Every
// oven has a running "Single" program with vacuum points for the box, so
// that curve frames can be built. The transcript lists, in order, each frame
// that reached the box as "box <type>" and each command that reached the
// oven as the fake records it.
class StateBoxBench
{
public:
    StateBoxBench();
    // The machines' states lived on this bench's ovens: the machines are
    // left without one, for the next test to start them afresh.
    ~StateBoxBench();

    // Detects and starts the box driver.
    bool start() { return box.start(); }
    // The transcript since the last call.
    QStringList take();

    IfBoxBench box;
    FakeOvenStateSource ovens;

private:
    void takeFrames();

    std::size_t m_framesSeen;
    QStringList m_transcript;
};

} // namespace paneltest
