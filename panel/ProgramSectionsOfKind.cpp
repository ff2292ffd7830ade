/*
 * Picks the section compiler by the kind's exact name and passes only the sinter compiler the oven
 * type; an unknown kind yields no text.
 */
#include "panel/ProgramCompilers.h"

std::optional<QByteArray> compileProgramSections(const QVariantMap& program, const QString& kind, int ovenType)
{
    // Read before the kind is checked; a missing kind entry or Process key becomes an empty map,
    // so the compiler uses its defaults.
    const QVariantMap process = program.value(kind).toMap().value(QStringLiteral("Process")).toMap();
    if (kind == QLatin1String("Single"))
        return compileSingleSections(process);
    if (kind == QLatin1String("Press"))
        return compilePressSections(process);
    if (kind == QLatin1String("Double"))
        return compileDoubleSections(process);
    if (kind == QLatin1String("Dry"))
        return compileDrySections(process);
    if (kind == QLatin1String("Sinter"))
        return compileSinterSections(process, ovenType);
    return std::nullopt;
}
