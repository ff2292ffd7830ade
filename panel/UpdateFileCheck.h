#pragma once

#include <cstdint>
#include <string>

// The structural check of an update file before the panel hands it on (to
// an oven board, or to QML as a finished download): a plain name, not a
// symbolic link, a regular file, not empty and below the size bound. Update
// files are not authenticated, as no digest or signature comes with them;
// this check is the one place where such a test would plug in.
class UpdateFileCheck
{
public:
    enum Result
    {
        Accepted,
        NotPlainName,
        SymbolicLink,
        CannotOpen,
        NotRegularFile,
        Empty,
        TooLarge,
    };

    // Files from this size on are refused.
    static constexpr std::uint64_t sizeLimit = std::uint64_t(256) << 20;

    // An accepted file, open for reading; the descriptor closes with it.
    struct OpenFile
    {
        OpenFile() = default;
        OpenFile(const OpenFile&) = delete;
        OpenFile& operator=(const OpenFile&) = delete;
        ~OpenFile();

        int fd = -1;
        std::uint64_t size = 0;
        std::uint32_t mode = 0;
    };

    // Opens the file without following a link and checks the open file, so
    // that what is checked is what is read.
    static Result open(const std::string& path, OpenFile& file);
    // The same, with the file closed again.
    static Result check(const std::string& path);
};
