#include "tests/panel/oven/FakeOvenStateSource.h"

namespace paneltest {

FakeOvenStateSource::FakeOvenStateSource()
    : mainState{5, 5, 5, 5}
    , lastError{-1, -1, -1, -1}
    , runningPrograms(4)
    , connectedSignals(0)
{
    KxOvenStateSource::setInstance(this);
}

FakeOvenStateSource::~FakeOvenStateSource()
{
    KxOvenStateSource::setInstance(nullptr);
}

} // namespace paneltest
