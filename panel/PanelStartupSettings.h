#pragma once

#include "platform/DiscoveryNetwork.h"

#include <QString>

// The start-up settings of the panel, taken from the command line and kept
// for the life of the process: the three QML main views, the data folders,
// the debug and show-status flags, and the service (port) and address the
// oven link listens on.
struct PanelStartupSettings
{
    // The defaults: the main views below the current directory, the fixed
    // folders through platform::SystemPaths, both flags off, service "10822"
    // on any address.
    static PanelStartupSettings defaults();

    // The main view for a GUI type: 1 the quadrell view, 2 the GUI-type-2
    // view, any other value the main view.
    QString mainViewFor(int guiType) const;
    // True when at least one of the three main-view files exists.
    bool anyMainViewExists() const;
    // Writes the seven paths and the two flags to the debug log.
    void writeToDebugLog() const;

    QString mainView;
    QString quadrellView;
    QString guiType2View;
    QString xsdFolder;
    QString settingsFolder;
    QString userFolder;
    QString desktopFolder;
    bool debugging = false;
    bool showStatus = false;
    QString linkService;
    // Empty: any address.
    QString linkBindAddress;
    // The discovery responder's and the file share's ports, waits and
    // address.
    platform::DiscoveryNetwork discoveryNetwork;
};
