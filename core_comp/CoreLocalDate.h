#pragma once

#include <string>

namespace OZR_BRX2 {

// Today's local date as the configuration stores it: "dd.mm.yyyy".
std::string coreLocalDate();

} // namespace OZR_BRX2
