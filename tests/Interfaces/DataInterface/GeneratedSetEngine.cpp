/*
 * Loads the generated schema set from the folder KILN_SCHEMA_SET_DIR names, and finds or parses
 * its files for the tests.
 */
#include "tests/Interfaces/DataInterface/GeneratedSetEngine.h"

#include <QDir>
#include <QFile>

namespace datamodeltest {

GeneratedSetEngine::GeneratedSetEngine()
{
    // loaded is true only when the load succeeds and logs nothing; the log is then cleared so each
    // test starts with it empty.
    loaded = parser.loadXsdCollection(QStringLiteral(KILN_SCHEMA_SET_DIR)) && log.entries().isEmpty();
    log.clear();
}

QString GeneratedSetEngine::schemaFile(const QString& rootName)
{
    return QDir(QStringLiteral(KILN_SCHEMA_SET_DIR)).absoluteFilePath(rootName + QStringLiteral(".xsd"));
}

QList<QDomDocument> GeneratedSetEngine::schemaDocuments()
{
    QList<QDomDocument> documents;
    const QDir folder(QStringLiteral(KILN_SCHEMA_SET_DIR));
    for (const QString& name : folder.entryList({QStringLiteral("*.xsd")}, QDir::Files)) {
        QFile file(folder.absoluteFilePath(name));
        QDomDocument document;
        // Files that cannot be opened or parsed are skipped, so the list can be shorter than the
        // folder's file count.
        if (file.open(QIODevice::ReadOnly) && document.setContent(&file, true))
            documents.append(document);
    }
    return documents;
}

} // namespace datamodeltest
