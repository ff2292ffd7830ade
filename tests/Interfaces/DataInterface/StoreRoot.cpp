/*
 * Lays out a store root in a temporary folder. The constructor copies the schema set, installs the
 * fake amixer and makes the folder the system root; the destructor resets the system root to
 * empty. The writers put minimal XML documents into the settings and user folders, and init hands
 * the four folders to the store. The two parsers turn the store's reports, taken from Qt messages
 * or from a dumped event log, into ExpectedEntry values for comparison.
 */
#include "tests/Interfaces/DataInterface/StoreRoot.h"

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "platform/SystemPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

namespace datastoretest {

const QString StoreRoot::mcqsSchemes = QStringLiteral("usr/share/ozri/user/model/schemes");
const QString StoreRoot::mcqsSettings = QStringLiteral("system/settings");
const QString StoreRoot::mcqsUsers = QStringLiteral("system/user");
const QString StoreRoot::mcqsDesktops = QStringLiteral("data/desktop");

namespace {

// The script sits in usr/bin, so "$(dirname "$0")/../../" is the temporary root, where amixerCalls
// reads amixer.log; each call appends "$@" as one line.
const QByteArray kFakeAmixer = "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/../../amixer.log\"\n";

// Copies only the plain files of the set folder, not subfolders, creating the target first.
void copySchemaSet(const QString& target)
{
    QDir().mkpath(target);
    const QDir source(QStringLiteral(KILN_SCHEMA_SET_DIR));
    for (const QString& name : source.entryList(QDir::Files))
        QFile::copy(source.filePath(name), target + QLatin1Char('/') + name);
}

} // namespace

StoreRoot::StoreRoot()
{
    copySchemaSet(path(mcqsSchemes));
    write(QStringLiteral("usr/bin/amixer"), kFakeAmixer);
    // Owner read, write and execute, so the script can be run as a program.
    QFile::setPermissions(path(QStringLiteral("usr/bin/amixer")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Set only after the files are in place; until the destructor runs, every path built by
    // SystemPaths points below the temporary folder.
    platform::SystemPaths::setRoot(dir.path());
}

StoreRoot::~StoreRoot()
{
    platform::SystemPaths::setRoot(QString());
}

bool StoreRoot::init(DataStoreAccess& access) const
{
    // Passes the schema, settings, user and desktop folders; the other two strings are left empty
    // and the last argument is 0.
    return access.init(path(mcqsSchemes), QString(), QString(), path(mcqsSettings), path(mcqsUsers), path(mcqsDesktops),
                       0);
}

bool StoreRoot::writeSettings(const QString& attributes, const QString& elements) const
{
    // Both texts are filled in by one arg call, so a "%2" inside attributes is not replaced again.
    // For example, ("Mode=\"1\"", "<X/>") gives <Current Mode="1"><X/></Current>.
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<Settings>\n\t<Current %1>%2</Current>\n</Settings>\n")
                             .arg(attributes, elements);
    return write(mcqsSettings + QStringLiteral("/Settings.xml"), text.toUtf8());
}

bool StoreRoot::writeUser(const QString& folder, const QString& code, const QString& file, int order) const
{
    // With the defaults, writeUser("Labor", "Labor") writes Labor/User.xml with Code="Labor" and
    // Order="0".
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<User>\n\t<Identification Code=\"%1\"/>\n"
                                        "\t<Presentation Order=\"%2\"/>\n</User>\n")
                             .arg(code)
                             .arg(order);
    return write(mcqsUsers + QLatin1Char('/') + folder + QLatin1Char('/') + file, text.toUtf8());
}

bool StoreRoot::writeMaterial(const QString& folder, const QString& code, const QString& file) const
{
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<Material>\n\t<Description>\n\t\t<Identification Code=\"%1\"/>\n"
                                        "\t</Description>\n</Material>\n")
                             .arg(code);
    return write(mcqsUsers + QLatin1Char('/') + folder + QLatin1Char('/') + file, text.toUtf8());
}

bool StoreRoot::writeTemplate(const QString& folder, const QString& code, const QString& file) const
{
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<MaterialTemplate>\n\t<Identification Code=\"%1\"/>\n"
                                        "</MaterialTemplate>\n")
                             .arg(code);
    return write(mcqsUsers + QLatin1Char('/') + folder + QLatin1Char('/') + file, text.toUtf8());
}

void StoreRoot::copySampleSystem() const
{
    // The macro and "/system" join into one literal. Each file keeps its path relative to the
    // sample system folder, and missing folders are created first.
    const QString source = QStringLiteral(KILN_SAMPLE_DATA_DIR "/system");
    QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString copy = path(QStringLiteral("system/") + QDir(source).relativeFilePath(file));
        QDir().mkpath(QFileInfo(copy).absolutePath());
        QFile::copy(file, copy);
    }
}

QStringList StoreRoot::amixerCalls() const
{
    // SkipEmptyParts drops the empty piece after the final newline, so the list holds one entry
    // per call.
    return QString::fromUtf8(dir.read(QStringLiteral("amixer.log"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QList<testsupport::ExpectedEntry> loggedEntries(const QStringList& messages)
{
    // Captures the level letter, the message text, the source file after its line number, the code
    // in brackets and the key. DotMatchesEverything lets the text span lines, and messages that
    // don't match are skipped. The capture groups are reordered to fit ExpectedEntry: level, code,
    // source, key, then the text as hint.
    static const QRegularExpression entry(
        QStringLiteral("^\\[([WE])\\] (.*)\\n\\t\\+SOURCE: @ L\\d+ '(.*)'\\n\\t\\+CONTEXT: \\[(\\d+)\\] (.*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    QList<testsupport::ExpectedEntry> entries;
    for (const QString& message : messages) {
        const QRegularExpressionMatch match = entry.match(message);
        if (match.hasMatch())
            entries.append({match.captured(1).at(0).toLatin1(), match.captured(4).toInt(), match.captured(3),
                            match.captured(5), match.captured(2)});
    }
    return entries;
}

QList<testsupport::ExpectedEntry> dumpedEntries(const QJsonObject& eventLog)
{
    QList<testsupport::ExpectedEntry> entries;
    // Each dumped object gives the first letter of its "level", its "code", "source", "key" and
    // "hint".
    for (const QJsonValue& value : eventLog.value(QStringLiteral("dump")).toArray()) {
        const QJsonObject entry = value.toObject();
        entries.append({entry.value(QStringLiteral("level")).toString().toLatin1().at(0),
                        entry.value(QStringLiteral("code")).toInt(), entry.value(QStringLiteral("source")).toString(),
                        entry.value(QStringLiteral("key")).toString(), entry.value(QStringLiteral("hint")).toString()});
    }
    return entries;
}

} // namespace datastoretest
