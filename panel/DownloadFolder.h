#pragma once

// The folder that update files are downloaded into: the panel's update
// service fills it, and the oven boards' software update takes its
// executable files from it.
struct DownloadFolder
{
    static constexpr const char* path = "/data/downloads/zip/";
};
