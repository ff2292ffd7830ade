/*
 * Builds the default settings and answers which main view a GUI type uses. It also checks whether
 * any view file exists and logs the values.
 */
#include "panel/PanelStartupSettings.h"

#include "platform/SystemPaths.h"

#include <QDebug>
#include <QDir>
#include <QFile>

PanelStartupSettings PanelStartupSettings::defaults()
{
    // Taken at call time, so the view paths depend on the process's working directory when
    // defaults() runs.
    const QString current = QDir::currentPath();
    PanelStartupSettings settings;
    settings.mainView = current + QStringLiteral("/Ozri_Applikation/MainView.qml");
    settings.quadrellView = current + QStringLiteral("/Ozri_Applikation2/MainView.qml");
    settings.guiType2View = current + QStringLiteral("/Ozri_Applikation3/MainView.qml");
    // The folders go through SystemPaths::map, while the view paths are used exactly as built.
    settings.xsdFolder = platform::SystemPaths::map(QStringLiteral("/usr/share/ozri/user/model/schemes"));
    settings.settingsFolder = platform::SystemPaths::map(QStringLiteral("/system/settings"));
    settings.userFolder = platform::SystemPaths::map(QStringLiteral("/system/user"));
    settings.desktopFolder = platform::SystemPaths::map(QStringLiteral("/data/desktop"));
    // linkBindAddress stays empty, which means any address.
    settings.linkService = QStringLiteral("10822");
    return settings;
}

QString PanelStartupSettings::mainViewFor(int guiType) const
{
    // Exact matches only: guiType 0, 3 or -1 all fall through to mainView.
    if (guiType == 1)
        return quadrellView;
    if (guiType == 2)
        return guiType2View;
    return mainView;
}

bool PanelStartupSettings::anyMainViewExists() const
{
    // Stops at the first file found.
    return QFile::exists(mainView) || QFile::exists(quadrellView) || QFile::exists(guiType2View);
}

void PanelStartupSettings::writeToDebugLog() const
{
    // Each entry becomes "TITLE:" followed by a tab-indented, quoted value on the next line.
    const auto line = [](const char* title, const QString& value) {
        qDebug().noquote() << QStringLiteral("%1:\n\t'%2'").arg(QLatin1String(title), value);
    };
    line("QML", mainView);
    line("Quadrell-QML", quadrellView);
    line("GuiType2-QML", guiType2View);
    line("XSD", xsdFolder);
    line("SETTINGS XML", settingsFolder);
    line("USER HIERARCHY", userFolder);
    line("DESKTOP HIERARCHY", desktopFolder);
    qDebug().noquote() << QStringLiteral("DEBUGGING ACTIVATED: %1\n\t").arg(debugging ? "true" : "false");
    qDebug().noquote() << QStringLiteral("SHOW STATUS ACTIVATED: %1\n\t").arg(showStatus ? "true" : "false");
}
