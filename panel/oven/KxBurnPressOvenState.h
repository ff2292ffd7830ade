#pragma once

#include "panel/oven/KxAbstractOvenState.h"

// Follows a firing of a "Press" program (RUN 4 and RECOVER 3). On entry it
// exchanges the wait time with the interface box once. While the program
// runs it checks the averaged press force and records the panel's error 1001
// once per entry when the force leaves -10 to 10.
class KxBurnPressOvenState : public KxAbstractOvenState
{
    Q_OBJECT

public:
    explicit KxBurnPressOvenState(KxOvenStatemachine* machine);

protected:
    void perform(KxOvenAction action) override;
    void enterAction() override;

private:
    void checkCompression();

    bool m_compressionErrorSent;
};
