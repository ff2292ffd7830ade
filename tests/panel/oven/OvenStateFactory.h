#pragma once

#include <QString>
#include <QStringList>

class KxAbstractOvenState;
class KxOvenStatemachine;

namespace paneltest {

// Creates any state class of the oven state machines by its class name.
class OvenStateFactory
{
public:
    static QStringList classNames();
    // nullptr for an unknown name.
    static KxAbstractOvenState* create(const QString& className, KxOvenStatemachine* machine);
};

} // namespace paneltest
