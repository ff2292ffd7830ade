#pragma once

#include "module_if/OvenConfiguration/OvenConfiguration.h"

namespace testsupport {

class TempDir;

// The oven board's folders below a temporary root: the configuration in
// "system", run time in "ovendata", control unit in "etc", console logs in
// "data" and the revision in "data/firmware".
void makeBoardFolders(const TempDir& dir);
// Points the settings block at those folders (paths below the mapped root).
void useBoardFolders(OvenConfiguration::SettingsBlock& settings);

} // namespace testsupport
