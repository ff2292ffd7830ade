/*
 * Reads one XML file into a JSON object, keyed by the name of its root element. importXmlFile
 * reads with the validator's array descriptors and adds the file name, path and a false removal
 * flag to the document. It stores the document only when the constraint rule answers 0.
 * importXmlFileRaw reads with an empty array table and stores whatever the read produced. Both
 * then flush the difficulties collected for the file.
 */
#include "DataKeeping/Access/GenericParser.h"

#include "DataKeeping/Access/GenericValidator.h"
#include "DataKeeping/Access/XConstraintRule.h"
#include "DataKeeping/Access/XValueDescriptor.h"
#include "DataKeeping/Access/XmlJsonReader.h"

#include <QtDebug>

void GenericParser::importXmlFile(QJsonObject& target, const QString& dir, const QString& file, XConstraintRule& rule,
                                  const QString& markKey)
{
    XmlJsonReader reader(&mpValidator->arrayDescriptors(), mpEventLog, true, true);
    if (mbDebug)
        qDebug("\t.FILE '%s'", qUtf8Printable(file));
    const QString path = dir + mcPathDelimiter + file;
    QJsonObject document;
    QString rootName;
    if (reader.read(document, mpValidator->root(), rootName, path)) {
        // Set after the read, so that no file chooses where it is saved.
        document.insert(mqsContextFileRemoved, false);
        document.insert(mqsContextFile, file);
        document.insert(mqsContextPath, path);
        // With a nonzero answer, target is left unchanged; an accepted document replaces any
        // earlier one under the same root name.
        if (rule.accept(document, rootName, markKey) == 0)
            target[rootName] = document;
    }
    flushDifficulties(file);
}

void GenericParser::importXmlFileRaw(QJsonObject& target, const QString& path)
{
    // Empty, so the reader gets no array descriptors in raw mode.
    const QHash<QString, XValueDescriptor> noArrays;
    XmlJsonReader reader(&noArrays, mpEventLog, true, false);
    if (mbDebug)
        qDebug("\t.FILE '%s'", qUtf8Printable(path));
    QJsonObject document;
    QString rootName;
    reader.read(document, mpValidator->root(), rootName, path);
    // Stored whether or not the read succeeded, under whatever root name the read left.
    target[rootName] = document;
    flushDifficulties(path);
}
