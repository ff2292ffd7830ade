#pragma once

namespace OZR_BRX2 {

// The rules that follow from the factory oven type (Factory/Config/Ident/Type).
namespace OvenType {

// Sintering furnaces: no vacuum, higher temperatures, their own phase kinds.
constexpr bool isSintering(int type)
{
    return type == 2 || type == 5;
}

// The modular sintering furnace switches its security relay off with a delay.
constexpr bool hasDelayedSecurityRelay(int type)
{
    return type == 5;
}

} // namespace OvenType
} // namespace OZR_BRX2
