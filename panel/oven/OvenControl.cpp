#include "panel/oven/OvenControl.h"

#include "panel/oven/Oven.h"

#include <QtQml>

const int OvenControl::Oven_TypeId =
    qmlRegisterUncreatableType<Oven>("OvenControl", 1, 0, "Oven", QStringLiteral("unexpected error"));
