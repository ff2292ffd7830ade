#pragma once

#include <sys/resource.h>

// For a child process: no file may grow beyond `bytes`; a write across the
// limit comes back short instead of raising SIGXFSZ. False when the limit
// could not be set.
bool limitFileSize(rlim_t bytes);
