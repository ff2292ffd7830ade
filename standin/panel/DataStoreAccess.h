#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class DataStoreParser;
class DesktopAdmin;
class QQmlEngine;

// Stand-in for the panel's data store: creates the parser and the desktop
// administration and sets them as the QML context objects
// "datastoreInterface" and "desktopInterface". Of the data it loads only
// the schema set and the stored running programs (init() reads them and
// records its arguments).
class DataStoreAccess : public QObject
{
    Q_OBJECT

public:
    explicit DataStoreAccess(QQmlEngine* engine);
    ~DataStoreAccess() override;

    // The one data store of the process, null while there is none.
    static DataStoreAccess* mpMyselfDSA;

    // Records the schema, settings, user and desktop folders, loads the
    // schema set of the schema folder and reads the stored running
    // programs; true, also when the folder holds no schema set (the engine's
    // reports stay in the parser's log).
    bool init(const QString& schemaFolder, const QString& first, const QString& second, const QString& settingsFolder,
              const QString& userFolder, const QString& desktopFolder);
    // The six arguments of the last init(), in order.
    QStringList getInitArguments() const { return m_initArguments; }

    // Writes the data engine's collected reports (those of the schema load
    // among them) to the debug log and clears them, then the marker line
    // "DataStoreAccess: messages flushed".
    void flushMessages();

    DataStoreParser* getDataStoreParser() const { return m_parser; }
    DesktopAdmin* getDesktopAdmin() const { return m_desktopAdmin; }

private:
    DataStoreParser* m_parser;
    DesktopAdmin* m_desktopAdmin;
    QStringList m_initArguments;
};
