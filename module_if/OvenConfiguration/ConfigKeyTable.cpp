/*
 * Looks up key paths by id; ids at or above kConfigKeyCount share one "---" text.
 */
#include "module_if/OvenConfiguration/ConfigKeyTable.h"

const QString& configKeyName(unsigned keyId)
{
    if (keyId < kConfigKeyCount)
        return configKeyTable[keyId];
    static const QString unknown = QStringLiteral("---");
    return unknown;
}
