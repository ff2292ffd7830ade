#pragma once

#include "panel/CoreLinkTiming.h"
#include "panel/oven/IfBoxCom.h"
#include "tests/panel/oven/FakeIfBoxOvens.h"
#include "tests/support/FakeIfBox.h"
#include "tests/support/TempDir.h"

// The interface-box driver on a pseudo-terminal: the system's paths lie
// below a temporary root whose "/dev/ttyACM0" leads to the fake box, the
// ovens are fakes and the waits are short. The driver is destroyed (its
// thread joined) before the fakes go.
class IfBoxBench
{
public:
    explicit IfBoxBench(const CoreLinkTiming& timing = shortTiming());
    ~IfBoxBench();

    IfBoxBench(const IfBoxBench&) = delete;
    IfBoxBench& operator=(const IfBoxBench&) = delete;

    // Waits of a few milliseconds, those for a frame's way from half a
    // second up as this machine's measured wake-up lag asks; a request tries
    // for the channel 50 times 2 ms apart.
    static CoreLinkTiming shortTiming();

    IfBoxCom& driver() { return *IfBoxCom::GetInstance(); }
    // Detects the box (no marker file: present) and starts the driver.
    bool start();
    bool markerExists() const { return root.exists(QStringLiteral("system/ifbox")); }

    testsupport::TempDir root;
    testsupport::FakeIfBox box;
    FakeIfBoxOvens ovens;
};
