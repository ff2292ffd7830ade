#include "panel/oven/KxStoredProgramFile.h"

#include "platform/SystemPaths.h"

#include <QFile>

QString KxStoredProgramFile::path(int oven)
{
    return platform::SystemPaths::map(QStringLiteral("/ovendata/log/storedProgram0%1.json").arg(oven));
}

void KxStoredProgramFile::remove(int oven)
{
    const QString file = path(oven);
    if (QFile::exists(file))
        QFile::remove(file);
}
