#pragma once

#include "panel/oven/KxAbstractOvenState.h"

#include <array>
#include <cstdint>

// Follows the oven's ERROR (2). On entry and then every 2000 ms or more
// while the oven stays in error it records the oven's error code in the
// error registry; the first oven code recorded stays.
class KxErrorOvenState : public KxAbstractOvenState
{
    Q_OBJECT

public:
    explicit KxErrorOvenState(KxOvenStatemachine* machine);

protected:
    void perform(KxOvenAction action) override;
    void enterAction() override;

private:
    void updateErrorRegistry();

    // Per oven the time of the last registry update, on the platform
    // clock; shared by every error state and kept across re-entries.
    static std::array<std::uint64_t, 4> s_markMs;
    static std::array<bool, 4> s_markValid;
};
