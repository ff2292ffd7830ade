#pragma once

#include "panel/RequestReply.h"

namespace OZR_BRX2 {

// What the oven answered to the latest program download (command 7): a
// standard reply with its result byte (0 accepted, 132 refused), the
// request echoed back by a state that does not take downloads, or nothing
// (yet). Only an accepted download may be started.
using DownloadReply = RequestReply;

} // namespace OZR_BRX2
