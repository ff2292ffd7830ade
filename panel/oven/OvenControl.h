#pragma once

// The oven list for QML. Its unit registers the oven object at program
// start as the uncreatable QML type "Oven" of module "OvenControl".
class OvenControl
{
public:
    static const int Oven_TypeId;
};
