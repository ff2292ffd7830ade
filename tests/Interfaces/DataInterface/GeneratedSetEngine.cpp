#include "tests/Interfaces/DataInterface/GeneratedSetEngine.h"

#include <QDir>

namespace datamodeltest {

GeneratedSetEngine::GeneratedSetEngine()
{
    loaded = parser.loadXsdCollection(QStringLiteral(KILN_SCHEMA_SET_DIR)) && log.entries().isEmpty();
    log.clear();
}

QString GeneratedSetEngine::schemaFile(const QString& rootName)
{
    return QDir(QStringLiteral(KILN_SCHEMA_SET_DIR)).absoluteFilePath(rootName + QStringLiteral(".xsd"));
}

} // namespace datamodeltest
