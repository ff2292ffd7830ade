#pragma once

#include "tests/support/EventLogMatch.h"
#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class DataStoreAccess;

namespace datastoretest {

// A start-up root of the data store below a temporary folder, laid out as
// the panel lays it out under its system root: the generated schema set in
// "usr/share/ozri/user/model/schemes", the settings in "system/settings",
// the users in "system/user", the desktops in "data/desktop". The system
// root is the folder while the object lives, and its "usr/bin/amixer" is a
// fake that appends its arguments as one line to "amixer.log".
class StoreRoot
{
public:
    StoreRoot();
    ~StoreRoot();

    StoreRoot(const StoreRoot&) = delete;
    StoreRoot& operator=(const StoreRoot&) = delete;

    static const QString mcqsSchemes;
    static const QString mcqsSettings;
    static const QString mcqsUsers;
    static const QString mcqsDesktops;

    QString path(const QString& relative) const { return dir.filePath(relative); }
    // init over the four folders.
    bool init(DataStoreAccess& access) const;

    // "Settings.xml" with the element Current holding attributes and
    // elements (the texts inside the start tag and between the tags).
    bool writeSettings(const QString& attributes, const QString& elements) const;
    // One file of a user folder below the user root.
    bool writeUser(const QString& folder, const QString& code, const QString& file = QStringLiteral("User.xml"),
                   int order = 0) const;
    bool writeMaterial(const QString& folder, const QString& code, const QString& file) const;
    bool writeTemplate(const QString& folder, const QString& code, const QString& file) const;
    bool write(const QString& relative, const QByteArray& content) const { return dir.write(relative, content); }

    // Copies the panel's sample settings and users (data/touchpanel/system)
    // into "system".
    void copySampleSystem() const;

    // The argument lines the fake amixer received.
    QStringList amixerCalls() const;

    testsupport::TempDir dir;
};

// The data layer's reports among Qt messages, as EventLog::dump writes
// them.
QList<testsupport::ExpectedEntry> loggedEntries(const QStringList& messages);

// The reports in an event-log object of the data store ("dump").
QList<testsupport::ExpectedEntry> dumpedEntries(const QJsonObject& eventLog);

} // namespace datastoretest
