// The Wi-Fi boot activation file of WpaInterface.
#include "panel/network/WpaInterface.h"

#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "platform/SystemPaths.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>

namespace {
QString autoLine(const QString& name)
{
    return QStringLiteral("auto ") + name;
}

bool isBlankOrComment(const QString& line)
{
    return line.isEmpty() || line.startsWith(QLatin1Char('#'));
}

int firstLineWith(const QStringList& lines, const QString& text)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).contains(text))
            return i;
    }
    return -1;
}

// The name of an auto or iface line; empty for any other line.
QString capturedName(const QRegularExpression& pattern, const QString& line)
{
    return pattern.match(line).captured(1);
}
} // namespace

bool WpaInterface::readConfigFile(const QString& path)
{
    trace("readConfigFile");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    m_interfaceStanzas.clear();
    QTextStream stream(&file);
    QString current;
    while (!stream.atEnd())
        takeConfigLine(stream.readLine(), current);
    return !m_interfaceStanzas.isEmpty();
}

// An auto line opens the stanza of its name; so does an iface line unless it
// mentions the current stanza's name. Lines in front of the first stanza
// are dropped with a note, empty and comment lines silently.
void WpaInterface::takeConfigLine(const QString& line, QString& current)
{
    static const QRegularExpression autoPattern(QStringLiteral("^auto\\s+([a-zA-Z0-9.-]+)"));
    static const QRegularExpression ifacePattern(QStringLiteral("^iface\\s+([a-zA-Z0-9.-]+)\\s+inet"));
    const QString autoName = capturedName(autoPattern, line);
    if (!autoName.isEmpty()) {
        current = autoName;
        startStanza(current, line);
        return;
    }
    const QString ifaceName = capturedName(ifacePattern, line);
    if (!ifaceName.isEmpty() && (current.isEmpty() || !line.contains(current))) {
        current = ifaceName;
        startStanza(current, line);
        return;
    }
    if (current.isEmpty()) {
        qDebug() << "ignoring:" << line;
        return;
    }
    if (isBlankOrComment(line))
        return;
    m_interfaceStanzas[current].append(line);
}

void WpaInterface::startStanza(const QString& name, const QString& line)
{
    m_interfaceStanzas.insert(name, QStringList(line));
}

bool WpaInterface::writeConfigFile()
{
    trace("writeConfigFile");
    QByteArray content;
    QTextStream stream(&content, QIODevice::WriteOnly);
    for (const QStringList& lines : qAsConst(m_interfaceStanzas)) {
        for (const QString& line : lines)
            stream << line << '\n';
        stream << '\n';
    }
    stream.flush();
    const QString path = platform::SystemPaths::map(WLANINTERFACE_PATH);
    return SaveFileAtomicHelper(path, content.constData(), content.size(), false) == 0;
}

bool WpaInterface::getEnabled(const QString& name) const
{
    trace("getEnabled");
    const QStringList lines = m_interfaceStanzas.value(name);
    return std::any_of(lines.begin(), lines.end(),
                       [&name](const QString& line) { return line.startsWith(autoLine(name)); });
}

// The auto line replaces a line that mentions it, or goes in front of the
// stanza's first line that is neither empty nor a comment.
bool WpaInterface::enableAtBoot(const QString& name)
{
    trace("enableAtBoot");
    const QMap<QString, QStringList> previous = m_interfaceStanzas;
    auto stanza = m_interfaceStanzas.find(name);
    for (int i = 0; stanza != m_interfaceStanzas.end() && i < stanza->size(); ++i) {
        QString& line = (*stanza)[i];
        if (line.contains(autoLine(name))) {
            line = autoLine(name);
            return saveStanzas(previous);
        }
        if (!isBlankOrComment(line)) {
            stanza->insert(i, autoLine(name));
            return saveStanzas(previous);
        }
    }
    qDebug() << "WpaInterface::" << QStringLiteral("enableAtBoot") << "no enty found";
    return false;
}

bool WpaInterface::disableAtBoot(const QString& name)
{
    trace("disableAtBoot");
    const QMap<QString, QStringList> previous = m_interfaceStanzas;
    auto stanza = m_interfaceStanzas.find(name);
    if (stanza != m_interfaceStanzas.end()) {
        const int at = firstLineWith(*stanza, autoLine(name));
        if (at >= 0) {
            qDebug() << "WpaInterface::" << QStringLiteral("disableAtBoot") << "remove" << stanza->at(at);
            stanza->removeAt(at);
        }
    }
    return saveStanzas(previous);
}

bool WpaInterface::setEnabled(const QString& name, bool enabled)
{
    trace("setEnabled");
    return enabled ? enableAtBoot(name) : disableAtBoot(name);
}

// Saves the stanzas; when the save fails, memory goes back to what the file
// still holds.
bool WpaInterface::saveStanzas(const QMap<QString, QStringList>& previous)
{
    if (writeConfigFile())
        return true;
    m_interfaceStanzas = previous;
    return false;
}
