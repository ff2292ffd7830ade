#pragma once

#include <QtGlobal>

// The bounds of ImageTransfer's copies, downloads and unpacking, which run
// on the GUI thread. The defaults are the panel's; tests shrink them.
struct ImageTransferLimits
{
    // The largest file a copy into the panel's folders takes: more than the
    // largest picture the panel accepts (under 36152321 pixels) stored
    // uncompressed at 32 bits a pixel, 145 MB, and room for a PDF manual.
    qint64 copyBytes = qint64(256) << 20;
    // How long a download may take as a whole; a slow site link of 1 MB/s
    // brings a file of the largest size within it.
    int downloadMs = 300000;
    // The largest file a download may give.
    qint64 downloadBytes = qint64(256) << 20;
    // How long unpacking an archive may take, and how much it may unpack,
    // in all and so in each file.
    int unzipMs = 300000;
    qint64 unzipBytes = qint64(256) << 20;
};
