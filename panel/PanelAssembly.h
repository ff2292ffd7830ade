#pragma once

#include "panel/CoreLinkTiming.h"
#include "panel/PanelStartupSettings.h"
#include "panel/oven/OvenValueSoundFlags.h"

#include <QList>

class DataStoreAccess;
class QGuiApplication;
class QObject;
class QQmlEngine;
class QQuickviewController;

// Puts the panel together for QML in four steps, which main calls at fixed
// points of the start-up: the QML types, the oven link, the context objects
// (which also give the GUI type) and, after the event loop, the release of
// the data store. Every object it creates but the data store lives until
// the process ends; the assembly keeps them and never deletes them.
class PanelAssembly
{
public:
    explicit PanelAssembly(const PanelStartupSettings& settings);

    // Step 1, before the GUI application exists: the QML types and the
    // sound bundle.
    static void registerQmlTypes();
    // Step 2, after the main window exists. The link's timing is the
    // program's own unless a test shortens it.
    void startOvenLink(const CoreLinkTiming& timing = CoreLinkTiming());
    // Step 3: the QML context objects in their order; returns the GUI type
    // of the settings. The picture viewer receives the main view that the
    // GUI type selects.
    int createContextObjects(QGuiApplication* application, QQmlEngine* engine, QQuickviewController* window);
    // Writes the memory figures of the shown main view to the debug log;
    // main calls it just before the event loop.
    static void writeMemoryUsage(QQuickviewController* window);
    // Step 4: writes out the data store's diagnostics and deletes it.
    void releaseDataStore();

private:
    void installSoundFlags();
    int applyStoredSettings();

    PanelStartupSettings m_settings;
    OvenValueSoundFlags m_soundFlags;
    DataStoreAccess* m_dataStore;
    QList<QObject*> m_contextObjects;
};
