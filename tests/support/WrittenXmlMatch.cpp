/*
 * Compares written XML with an expected text after the file path of each " file:" mark is replaced
 * by "<schema>", so expectations do not depend on where the schema lies. On a mismatch,
 * writtenXmlMatches reports the first line where the two differ, both versions of that line and
 * the whole written text.
 */
#include "tests/support/WrittenXmlMatch.h"

#include <QStringList>

#include <algorithm>

namespace testsupport {

namespace {

const QLatin1String kFileMark(" file:");

std::string quoted(const QStringList& lines, int index)
{
    // A line past the end of its text prints as "(none)", so a missing line shows.
    return index < lines.size() ? '"' + lines.at(index).toStdString() + '"' : std::string("(none)");
}

} // namespace

QString schemaPathPlaceholder()
{
    return QStringLiteral("<schema>");
}

QString withSchemaPlaceholder(const QString& xml)
{
    QString result;
    int from = 0;
    // Each turn copies up to the mark's end and the placeholder, then goes on from the closing
    // quote: ' file:/a/b.xsd"' becomes ' file:<schema>"'.
    for (int mark = xml.indexOf(kFileMark); mark >= 0; mark = xml.indexOf(kFileMark, from)) {
        const int start = mark + kFileMark.size();
        const int end = xml.indexOf(QLatin1Char('"'), start);
        // A mark without a closing quote stops the replacing; the rest is copied as it is.
        if (end < 0)
            break;
        result += xml.midRef(from, start - from);
        result += schemaPathPlaceholder();
        from = end;
    }
    result += xml.midRef(from);
    return result;
}

::testing::AssertionResult writtenXmlMatches(const QString& written, const QString& expected)
{
    const QString actual = withSchemaPlaceholder(written);
    if (actual == expected)
        return ::testing::AssertionSuccess();
    const QStringList actualLines = actual.split(QLatin1Char('\n'));
    const QStringList expectedLines = expected.split(QLatin1Char('\n'));
    int line = 0;
    const int count = std::min(actualLines.size(), expectedLines.size());
    // The count is the shorter text's line count, so when one text is the other plus more lines
    // the first extra line is reported.
    while (line < count && actualLines.at(line) == expectedLines.at(line))
        ++line;
    return ::testing::AssertionFailure() << "written XML differs at line " << line + 1 << ":\n  written  "
                                         << quoted(actualLines, line) << "\n  expected " << quoted(expectedLines, line)
                                         << "\nwhole written text:\n"
                                         << actual.toStdString();
}

} // namespace testsupport
