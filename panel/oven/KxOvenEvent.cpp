/*
 * Builds an oven event by casting its plain number to QEvent::Type.
 */
#include "panel/oven/KxOvenEvent.h"

KxOvenEvent::KxOvenEvent(int type)
    : QEvent(static_cast<QEvent::Type>(type))
{}
