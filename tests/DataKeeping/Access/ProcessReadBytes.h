#pragma once

#include <QtGlobal>

// How much a refusal read, for the checks that a hostile file is refused
// without being read through: a count of bytes, which no load on the
// machine changes, where a time would.
namespace processreadbytes {

// The bytes this process has read so far through read calls of any of its
// threads, as the kernel counts them (/proc/self/io); 0 where it does not.
qint64 sofar();

} // namespace processreadbytes
