#include "DataKeeping/Access/GenericParser.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/GenericValidator.h"
#include "DataKeeping/Access/XsdReader.h"
#include "panel/DebugHelper.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

namespace {

const QString kSource = QStringLiteral("DataKeeping/Access/GenericParser");
const int kCode = 1;
const QString kTarExtension = QStringLiteral(".tar");
const QString kXsdExtension = QStringLiteral(".xsd");

} // namespace

GenericParser::GenericParser(EventLog* eventLog, GenericValidator* validator)
    : mpEventLog(eventLog)
    , mpValidator(validator)
    , mcPathDelimiter('/')
    , mbXsdOnly(true)
    , mbReaderOptionA(false)
    , mbReaderOptionB(true)
    , mbDebug(DebugHelper::instance()->isDebuggingActivated())
{}

GenericParser::~GenericParser() = default;

bool GenericParser::loadXsdCollection(const QString& folder)
{
    const bool loaded = loadXsdFolder(folder);
    mSchemaDocuments.clear();
    return loaded;
}

bool GenericParser::loadXsdFolder(const QString& folder)
{
    try {
        if (mbDebug)
            qDebug("Parsing XSD @ '%s'", qUtf8Printable(folder));
        mpValidator->resetModel();
        mNamespaceTable.clear();

        const QDir dir(folder);
        QStringList order;
        if (!orderSchemaFiles(order, dir))
            return false;
        if (order.isEmpty()) {
            mpEventLog->addError(kCode, kSource, __LINE__, folder, QStringLiteral("leaving due to an empty file list"));
            return false;
        }
        for (int index = 0; index < order.size(); ++index)
            loadSchemaFile(index, order.at(index), dir);

        mpValidator->resetModel();
        mpValidator->walkLevelZero(mSchemaModel, mArrayPathTable);
        mTypeTable.clear();
        mArrayPathTable.clear();
        return true;
    } catch (...) {
        // Nothing may leave the engine; the load counts as failed.
        mpEventLog->addError(kCode, kSource, __LINE__, folder, QStringLiteral("BAD: an exception catched"));
        return false;
    }
}

bool GenericParser::resolveImportOrder(QStringList& order, QStringList& chain, const QString& file, const QDir& folder)
{
    QStringList locations;
    if (!readImportLocations(locations, file, folder)) {
        mpEventLog->addWarning(kCode, kSource, __LINE__, file, QStringLiteral("unmatched file"));
        return false;
    }
    chain.append(file);
    const bool resolved = resolveImports(order, chain, file, locations, folder);
    chain.removeLast();
    if (!resolved)
        return false;
    if (!order.contains(file))
        order.append(file);
    return true;
}

// Goes through the folder's files by name and orders every schema file
// among them; stops at the first file that cannot be ordered.
bool GenericParser::orderSchemaFiles(QStringList& order, const QDir& folder)
{
    QStringList chain;
    for (const QString& name : listFolderFiles(folder)) {
        if (name.endsWith(kTarExtension, Qt::CaseInsensitive)) {
            if (mbDebug)
                qDebug("\t.TAR: '%s' (skipping)", qUtf8Printable(name));
            continue;
        }
        if (mbXsdOnly && !name.endsWith(kXsdExtension, Qt::CaseInsensitive)) {
            if (mbDebug)
                qDebug("\t.UNEXPECTED EXTENSION: '%s' (skipped)", qUtf8Printable(name));
            continue;
        }
        if (!resolveImportOrder(order, chain, name, folder)) {
            mpEventLog->addError(kCode, kSource, __LINE__, name,
                                 QStringLiteral("leaving due to unresolved dependencies"));
            return false;
        }
    }
    return true;
}

// Regular files only, sorted by name (case-sensitive); links and hidden
// files are left out, so nothing outside the folder is read through them.
QStringList GenericParser::listFolderFiles(const QDir& folder)
{
    return folder.entryList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
}

// The schema locations of the file's imports, by the dependency scan of a
// reader.
bool GenericParser::readImportLocations(QStringList& locations, const QString& file, const QDir& folder)
{
    if (!isListedFile(file, folder))
        return false;
    const QString noSchemaKey;
    XsdReader reader(&mTypeTable, &mNamespaceTable, &mArrayPathTable, &noSchemaKey, mbReaderOptionA, mbReaderOptionB,
                     mpEventLog, true);
    reader.shareDocuments(&mSchemaDocuments);
    QJsonObject tree;
    QString rootName;
    if (!reader.read(tree, rootName, filePath(folder, file), 1))
        return false;
    locations = reader.mqmapImportLocations.values();
    return true;
}

bool GenericParser::resolveImports(QStringList& order, QStringList& chain, const QString& file,
                                   const QStringList& locations, const QDir& folder)
{
    for (const QString& location : locations) {
        if (chain.contains(location)) {
            mpEventLog->addError(kCode, kSource, __LINE__, location, QStringLiteral("loop on file import"));
            return false;
        }
        if (order.contains(location))
            continue;
        if (!resolveImportOrder(order, chain, location, folder)) {
            mpEventLog->addError(kCode, kSource, __LINE__, file, QStringLiteral("cannot resolve import dependencies"));
            return false;
        }
    }
    return true;
}

// The full read of one file of the load order; what the file brought to the
// collector goes to the debug log at once.
void GenericParser::loadSchemaFile(int index, const QString& file, const QDir& folder)
{
    if (mbDebug)
        qDebug("\t.FILE: '%s'", qUtf8Printable(file));
    const QString schemaKey = QString::asprintf("XSD#%03d@", index);
    XsdReader reader(&mTypeTable, &mNamespaceTable, &mArrayPathTable, &schemaKey, mbReaderOptionA, mbReaderOptionB,
                     mpEventLog, true);
    reader.shareDocuments(&mSchemaDocuments);
    QJsonObject tree;
    QString rootName;
    const QString path = filePath(folder, file);
    if (reader.read(tree, rootName, path, 0))
        storeSchemaTree(schemaKey, file, path, reader.mqsTargetNamespace, tree);
    flushDifficulties(file);
}

void GenericParser::storeSchemaTree(const QString& schemaKey, const QString& file, const QString& path,
                                    const QString& targetNamespace, QJsonObject& tree)
{
    if (mNamespaceTable.contains(targetNamespace)) {
        mpEventLog->addWarning(kCode, kSource, __LINE__, file,
                               QStringLiteral("duplicate namespace: ") + targetNamespace);
        return;
    }
    if (mSchemaModel.contains(schemaKey)) {
        mpEventLog->addWarning(kCode, kSource, __LINE__, file, QStringLiteral("duplicate namespace: ") + schemaKey);
        return;
    }
    mNamespaceTable.insert(targetNamespace, schemaKey);
    mSchemaModel.insert(schemaKey, schemaEntry(file, path, targetNamespace, tree));
}

// A file whose tree holds nothing but its schema attributes only defined
// named types, which stay in the type table: it is kept as a placeholder
// text. Any other tree gets the context of its file.
QJsonValue GenericParser::schemaEntry(const QString& file, const QString& path, const QString& targetNamespace,
                                      QJsonObject& tree) const
{
    if (tree.isEmpty() || (tree.size() == 1 && tree.contains(mqsContextSchemaTag)))
        return QJsonValue(file + mqsContextReducedHint);
    tree.insert(mqsContextFileRemoved, false);
    tree.insert(mqsContextFile, file);
    tree.insert(mqsContextPath, path);
    tree.insert(mqsContextXmlnsTag, targetNamespace);
    return tree;
}

void GenericParser::flushDifficulties(const QString& file)
{
    if (mpEventLog->entries().isEmpty())
        return;
    qDebug("Difficulties detected: '%s'", qUtf8Printable(file));
    mpEventLog->dump();
    mpEventLog->clear();
}

QString GenericParser::filePath(const QDir& folder, const QString& file) const
{
    return folder.absolutePath() + mcPathDelimiter + file;
}

// Only a file that the folder listing would list is read: a location with a
// path in it, a link or a hidden file could bring in a file from outside the
// schema folder.
bool GenericParser::isListedFile(const QString& file, const QDir& folder) const
{
    if (!isPlainFileName(file))
        return false;
    const QFileInfo info(filePath(folder, file));
    return info.isFile() && !info.isSymLink() && !info.isHidden();
}

bool GenericParser::isPlainFileName(const QString& location)
{
    return !location.isEmpty() && location != QLatin1String(".") && location != QLatin1String("..") &&
           !location.contains('/') && !location.contains('\\');
}
