#pragma once

#include <cstddef>
#include <string>

namespace paneldemo {

// The contents of a process-data file of the board: "block;<name>" lines
// open the blocks; the "burn_progress" block holds a column line and then
// one row of numbers per program second, with connection events of the
// panel ("00012.345;connect") between them.
class ProcessDataText
{
public:
    explicit ProcessDataText(std::string text);

    // Whether the file says "processdata_version=3".
    bool isVersion3() const;
    // The rows of the progress block.
    std::size_t rowCount() const;

    // A row: numbers separated by ';'.
    static bool isRow(const std::string& line);

private:
    const std::string mText;
};

} // namespace paneldemo
