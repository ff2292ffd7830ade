#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

class QDomElement;
class QDomNode;

// Reader and writer of the configuration XML files. A file maps to a tree
// whose member named after the root element holds the root's content:
// elements become objects (consecutive elements of one name an array of
// objects), attributes scalar members and an element's text the member "@".
class SimpleXContext
{
public:
    SimpleXContext();

    // Appends the document of the tree's member rootName to out.
    bool iterateSerialise(QString& out, const QJsonObject& tree, const QString& rootName) const;

    // Reads the file (through the atomic store) and sets the target's member
    // named after its root element; other members of the target stay.
    bool retrieveXmlFile(const QString& path, QJsonObject& target) const;

    bool mbWriteTimestamp;
    bool mbWriteHint;
    bool mbStripPrefix;

private:
    bool serialiseDocument(QString& out, const QJsonValue& root, const QString& rootName) const;
    static void serialiseOpenTag(QString& out, const QString& indent, const QString& name);
    static bool serialiseObject(QString& out, const QJsonObject& object, const QString& indent, bool& hasElements);
    static void serialiseElement(QString& out, const QString& name, const QJsonObject& object, const QString& indent);
    static void serialiseAttribute(QString& out, const QString& name, const QJsonValue& value);
    static QString formatValue(const QJsonValue& value);
    static void appendTimestamp(QString& out);

    QString elementName(const QDomElement& element) const;
    void retrieveXmlNodes(QJsonObject& object, QDomNode node) const;
    static void retrieveXmlAttributes(QJsonObject& object, const QDomElement& element);
    static void storeGroup(QJsonObject& object, const QString& name, const QJsonArray& group);
};
