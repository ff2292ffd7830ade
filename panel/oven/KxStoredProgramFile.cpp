/*
 * Gets the oven's program file path from DataStoreParser and deletes the file with QFile when it
 * exists.
 */
#include "panel/oven/KxStoredProgramFile.h"

#include "Interfaces/DataInterface/DataStoreParser.h"

#include <QFile>

QString KxStoredProgramFile::path(int oven)
{
    return DataStoreParser::programStoreFilePath(oven);
}

void KxStoredProgramFile::remove(int oven)
{
    const QString file = path(oven);
    if (QFile::exists(file))
        QFile::remove(file);
}
