#pragma once

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/UpdateInterface/DataExportController.h"
#include "platform/FileSystemSync.h"
#include "tests/support/HangBound.h"
#include "tests/support/PanelPlatformRoot.h"

#include <QByteArray>
#include <QList>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The service export on the simulated panel's platform: the per-oven
// facade on a free loopback port unless one exists, a laid-out temporary
// root (the system root while the bench lives) whose sync()
// calls and stand-in tools are recorded in its platform log, a data store
// that holds only the settings a test gives, and the controller with a spy
// on its progress.
class ExportBench
{
public:
    struct PanelSettings
    {
        QVariant guiType = 1;
        QString deviceType = QStringLiteral("Prestiva");
        QString serial = QStringLiteral("P-0815");
        QString buildDate = QStringLiteral("20261201");
        QString firstCommissioning = QStringLiteral("01.02.2026");
    };

    ExportBench();
    ~ExportBench();

    ExportBench(const ExportBench&) = delete;
    ExportBench& operator=(const ExportBench&) = delete;

    // Replaces the data store's settings; an empty map leaves none.
    void setSettings(const PanelSettings& settings);
    void clearSettings();

    // root + the absolute system path
    QString path(const QString& systemPath) const { return platformRoot.path(systemPath); }
    bool write(const QString& systemPath, const QByteArray& content) const;
    QByteArray read(const QString& systemPath) const;

    // Processes events until the condition holds; false after timeoutMs.
    static bool processUntil(const std::function<bool()>& condition, int timeoutMs = testsupport::hangBoundMs());
    // The progress values so far.
    QList<int> progress() const;
    // Waits until the progress shows count values; gives them.
    QList<int> waitForProgress(int count, int timeoutMs = testsupport::hangBoundMs());
    // Waits for a final value of an archive job (100 or -1).
    QList<int> waitForArchive(int timeoutMs = testsupport::hangBoundMs());

    // How often the platform log holds the line.
    int logCount(const QString& line) const;

    testsupport::PanelPlatformRoot platformRoot;
    QQmlEngine engine;
    EventLog log{false};
    DataStoreParser parser{&log, nullptr};
    std::unique_ptr<DataExportController> controller;
    std::unique_ptr<QSignalSpy> progressSpy;

private:
    platform::FileSystemSync::Function mPreviousSync;
};

// The entries of a tar as GNU tar lists them, and one entry's bytes.
QStringList tarEntries(const QString& archive);
QByteArray tarEntryBytes(const QString& archive, const QString& entry);
