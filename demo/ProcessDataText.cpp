/*
 * Reads the stored text of a process-data file line by line on each query, without keeping a
 * parsed copy.
 */
#include "demo/ProcessDataText.h"

#include <regex>
#include <sstream>

namespace paneldemo {

namespace {

const char* const kVersionLine = "processdata_version=3";
const char* const kProgressBlock = "block;burn_progress";
const char* const kBlockPrefix = "block;";

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

ProcessDataText::ProcessDataText(std::string text)
    : mText(std::move(text))
{}

bool ProcessDataText::isVersion3() const
{
    std::istringstream lines(mText);
    std::string line;
    while (std::getline(lines, line))
        if (line == kVersionLine)
            return true;
    return false;
}

std::size_t ProcessDataText::rowCount() const
{
    std::istringstream lines(mText);
    std::string line;
    bool inProgress = false;
    std::size_t rows = 0;
    while (std::getline(lines, line)) {
        // A "block;" line turns counting on for burn_progress only and off for any other block,
        // and only lines that pass isRow count, so events such as "00012.345;connect" are not
        // rows.
        if (startsWith(line, kBlockPrefix))
            inProgress = line == kProgressBlock;
        else if (inProgress && isRow(line))
            ++rows;
    }
    return rows;
}

bool ProcessDataText::isRow(const std::string& line)
{
    // Whole-line match of integers with an optional minus: "12;-3;40" is a row, while "12.5;3" and
    // an empty line are not.
    static const std::regex row("-?[0-9]+(;-?[0-9]+)*");
    return std::regex_match(line, row);
}

} // namespace paneldemo
