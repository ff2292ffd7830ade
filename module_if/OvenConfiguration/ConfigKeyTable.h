#pragma once

#include <QString>

// Number of configuration keys; ids run from 0 to kConfigKeyCount - 1.
constexpr unsigned kConfigKeyCount = 334;

// Key paths by id, generated from ConfigKeys.txt.
extern const QString configKeyTable[kConfigKeyCount];

// The key path of an id, or "---" for an unknown id.
const QString& configKeyName(unsigned keyId);
