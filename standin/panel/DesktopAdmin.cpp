/*
 * Constructs the desktop object; its QML type registration does nothing.
 */
#include "standin/panel/DesktopAdmin.h"

DesktopAdmin::DesktopAdmin(QObject* parent)
    : QObject(parent)
{}

void DesktopAdmin::registerQmlTypes() {}
