#include "DataKeeping/Access/GenericParser.h"

#include "DataKeeping/Access/GenericValidator.h"
#include "DataKeeping/Access/XConstraintRule.h"
#include "DataKeeping/Access/XValueDescriptor.h"
#include "DataKeeping/Access/XmlJsonReader.h"
#include "DataKeeping/Access/XmlReadAhead.h"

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
    if (reader.read(document, mpValidator->root(), rootName, path))
        storeImport(target, document, rootName, file, path, rule, markKey);
    flushDifficulties(file);
}

std::unique_ptr<XmlReadAhead> GenericParser::readXmlFilesAhead(const QStringList& dirs, const QString& file)
{
    return std::make_unique<XmlReadAhead>(&mpValidator->arrayDescriptors(), &mpValidator->root(), mpEventLog, dirs,
                                          file);
}

// The read's reports reach the collector where importXmlFile's own read
// would have delivered them: after the debug line, before the store.
void GenericParser::importXmlFile(QJsonObject& target, XmlReadAhead& readAhead, int index, XConstraintRule& rule,
                                  const QString& markKey)
{
    XmlReadAhead::File& read = readAhead.take(index);
    if (mbDebug)
        qDebug("\t.FILE '%s'", qUtf8Printable(read.file));
    read.reader->deliver();
    if (read.read)
        storeImport(target, read.document, read.rootName, read.file, read.path, rule, markKey);
    flushDifficulties(read.file);
    read.document = QJsonObject();
    read.reader.reset();
}

void GenericParser::storeImport(QJsonObject& target, QJsonObject& document, const QString& rootName,
                                const QString& file, const QString& path, XConstraintRule& rule, const QString& markKey)
{
    // Set after the read, so that no file chooses where it is saved.
    document.insert(mqsContextFileRemoved, false);
    document.insert(mqsContextFile, file);
    document.insert(mqsContextPath, path);
    if (rule.accept(document, rootName, markKey) == 0)
        target[rootName] = document;
}

void GenericParser::importXmlFileRaw(QJsonObject& target, const QString& path)
{
    const QHash<QString, XValueDescriptor> noArrays;
    XmlJsonReader reader(&noArrays, mpEventLog, true, false);
    if (mbDebug)
        qDebug("\t.FILE '%s'", qUtf8Printable(path));
    QJsonObject document;
    QString rootName;
    reader.read(document, mpValidator->root(), rootName, path);
    target[rootName] = document;
    flushDifficulties(path);
}
