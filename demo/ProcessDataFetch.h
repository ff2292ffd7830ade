#pragma once

#include "demo/BoardConversation.h"

#include <optional>
#include <string>
#include <vector>

namespace paneldemo {

// Fetches a process-data file from the board as the panel does: lists the
// folder (command 16), opens the newest file for reading (17), reads it
// chunk by chunk (20; sequence numbers, transfer id and each chunk's
// transfer checksum checked) and closes the transfer (18).
class ProcessDataFetch
{
public:
    struct File
    {
        std::string name;
        std::string contents;
    };

    explicit ProcessDataFetch(BoardConversation& conversation);

    // The newest process-data file of the folder; throws when there is none.
    File fetchNewest(const std::string& folder);
    // The names the board lists in the folder ("." and ".." included).
    std::vector<std::string> list(const std::string& folder);
    std::string read(const std::string& path);

    // The process-data file with the highest number
    // ("processdata_<date>_<time>_<number>"); none without one.
    static std::optional<std::string> newestOf(const std::vector<std::string>& names);

private:
    void open(const std::string& path);
    // Appends the chunk to the contents; false at the end of the file.
    bool readChunk(const std::string& path, std::uint16_t sequence, std::string& contents);
    void close(const std::string& path);

    BoardConversation& mConversation;
};

} // namespace paneldemo
