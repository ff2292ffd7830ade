/*
 * Implements the update entry's three properties with setters that signal only on change, and
 * registers the class with QML during static initialisation.
 */
#include "Interfaces/UpdateInterface/CustomerDesktopUpdateInfo.h"

#include <QtQml>

// Runs before main; the stored id is the registration's result, and the message is what QML
// reports if a script tries to create the type.
const int CustomerDesktopUpdateInfo::mciQmlTypeId = qmlRegisterUncreatableType<CustomerDesktopUpdateInfo>(
    "CustomerDesktopUpdateInfo", 1, 0, "UpdateHelper", QStringLiteral("unexpected error"));

// Strings start empty and removingOld false, so a first setter call with an empty or false value
// emits nothing.
CustomerDesktopUpdateInfo::CustomerDesktopUpdateInfo(QObject* parent)
    : QObject(parent)
    , mbRemovingOld(false)
{}

void CustomerDesktopUpdateInfo::setDesktopCode(QString newDesktopCode)
{
    if (newDesktopCode == mqsDesktopCode)
        return;
    mqsDesktopCode = newDesktopCode;
    emit desktopCodeChanged();
}

QString CustomerDesktopUpdateInfo::getDesktopCode()
{
    return mqsDesktopCode;
}

void CustomerDesktopUpdateInfo::setImportPath(QString newImportPath)
{
    if (newImportPath == mqsImportPath)
        return;
    mqsImportPath = newImportPath;
    emit importPathChanged();
}

QString CustomerDesktopUpdateInfo::getImportPath()
{
    return mqsImportPath;
}

void CustomerDesktopUpdateInfo::setRemovingOld(bool newRemovingOld)
{
    if (newRemovingOld == mbRemovingOld)
        return;
    mbRemovingOld = newRemovingOld;
    emit removingOldChanged();
}

bool CustomerDesktopUpdateInfo::getRemovingOld()
{
    return mbRemovingOld;
}
