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

// The modular sintering furnace drives its chassis fans by the chamber
// temperature instead of the chassis temperature.
constexpr bool hasChamberTemperatureFans(int type)
{
    return type == 5;
}

// The control-unit files (regulator sets) of the oven models.
enum class ControlUnitFile
{
    Standard,
    TopazGlow,
    Brenvex,
    Plorinax,
};

// Which control-unit file an oven type loads; unknown types use the standard one.
constexpr ControlUnitFile controlUnitFile(int type)
{
    switch (type) {
    case 3:
        return ControlUnitFile::TopazGlow;
    case 4:
        return ControlUnitFile::Brenvex;
    case 5:
        return ControlUnitFile::Plorinax;
    default:
        return ControlUnitFile::Standard;
    }
}

// The file's base name in the application's read-only folder (without ".xml").
constexpr const char* controlUnitBaseName(ControlUnitFile file)
{
    switch (file) {
    case ControlUnitFile::TopazGlow:
        return "cu.topazglow";
    case ControlUnitFile::Brenvex:
        return "cu.brenvex";
    case ControlUnitFile::Plorinax:
        return "cu.plorinax";
    case ControlUnitFile::Standard:
        break;
    }
    return "cu";
}

} // namespace OvenType
} // namespace OZR_BRX2
