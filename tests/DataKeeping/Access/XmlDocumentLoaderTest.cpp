/*
 * Tests the XML document loader. Plain loads keep prefixed names as written, with no namespace
 * processing, and nesting is accepted up to kMaxDepth. Missing or unreadable paths return
 * NotOpenable without touching the fault. Document type declarations, oversized, empty or
 * malformed files, and non-regular files are refused as Faulted, with a message and a position.
 * Every load goes through loadTimed, which measures elapsed time and the bytes the process read
 * around the call, so refusal cases can check that the loader stopped early instead of expanding
 * entities or reading a large file. A secret file placed beside each hostile input checks that its
 * content never reaches the document or the message.
 */
#include "DataKeeping/Access/XmlDocumentLoader.h"

#include "tests/DataKeeping/Access/ProcessReadBytes.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::TempDir;

namespace {

// Content of the file placed next to each hostile input. The refusal tests check that it never
// shows up in the loaded document or in the fault message.
const char kSecret[] = "SECRET-CONTENT-7f3a";
// Far more than any refused file's text, far less than the size limit.
constexpr qint64 kRefusalReadLimit = 1024 * 1024;

// Builds depth open tags, then depth close tags, all on line one with no blanks; for example,
// depth 2 gives <e><e></e></e>. Each open tag is 3 bytes, which the depth test uses to compute the
// fault column.
QByteArray nested(int depth)
{
    QByteArray text;
    // Each level takes 7 bytes (3 for the open tag, 4 for the close), so one reserve covers the
    // whole text.
    text.reserve(depth * 7 + 16);
    for (int i = 0; i < depth; ++i)
        text += "<e>";
    for (int i = 0; i < depth; ++i)
        text += "</e>";
    return text;
}

QByteArray billionLaughs()
{
    QByteArray text = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n";
    text += " <!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n";
    for (int i = 2; i <= 9; ++i) {
        const QByteArray previous = "&lol" + QByteArray::number(i - 1) + ";";
        text += " <!ENTITY lol" + QByteArray::number(i) + " \"" + previous.repeated(10) + "\">\n";
    }
    text += "]>\n<lolz>&lol9;</lolz>\n";
    return text;
}

// Writes a file of the given size without writing its bytes: the file
// system keeps it sparse.
bool writeSparse(const QString& path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

// What one timed load gives: the loader's result, document and fault, plus the wall time and the
// bytes the process read during the call.
struct Loaded
{
    XmlDocumentLoader::Result result;
    QDomDocument doc;
    XmlLoadFault fault;
    qint64 elapsedMs;
    qint64 readBytes;
};

Loaded loadTimed(const QString& path)
{
    Loaded loaded;
    // The read counter is sampled just before and just after the load, so readBytes counts only
    // this call's reads.
    const qint64 readBefore = processreadbytes::sofar();
    QElapsedTimer timer;
    timer.start();
    loaded.result = XmlDocumentLoader::load(path, loaded.doc, loaded.fault);
    loaded.elapsedMs = timer.elapsed();
    loaded.readBytes = processreadbytes::sofar() - readBefore;
    return loaded;
}

// Without namespace processing, the tag name keeps its prefix and the xmlns declaration stays an
// ordinary attribute. namespaceURI is empty, and the child's line number is 3, as in the text.
TEST(XmlDocumentLoaderTest, LoadsWithoutNamespaceProcessingAndKeepsPrefixes)
{
    TempDir dir;
    ASSERT_TRUE(dir.write("a.xsd", "<?xml version=\"1.0\"?>\n"
                                   "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                                   "  <xs:element name=\"a\" type=\"xs:int\"/>\n"
                                   "</xs:schema>\n"));
    Loaded loaded = loadTimed(dir.filePath("a.xsd"));

    ASSERT_EQ(loaded.result, XmlDocumentLoader::Loaded);
    const QDomElement root = loaded.doc.documentElement();
    EXPECT_EQ(root.tagName(), "xs:schema");
    EXPECT_EQ(root.attribute("xmlns:xs"), "http://www.w3.org/2001/XMLSchema");
    EXPECT_TRUE(root.namespaceURI().isEmpty());
    const QDomElement element = root.firstChildElement();
    EXPECT_EQ(element.tagName(), "xs:element");
    EXPECT_EQ(element.lineNumber(), 3);
    EXPECT_TRUE(loaded.fault.message.isEmpty());
}

// Since namespaces are not processed, prefixes with no declaration are just parts of names, so p:
// and q: load as written.
TEST(XmlDocumentLoaderTest, UndeclaredPrefixIsNoFault)
{
    TempDir dir;
    ASSERT_TRUE(dir.write("a.xml", "<p:root q:a=\"1\"><p:child/></p:root>"));
    Loaded loaded = loadTimed(dir.filePath("a.xml"));

    ASSERT_EQ(loaded.result, XmlDocumentLoader::Loaded);
    EXPECT_EQ(loaded.doc.documentElement().tagName(), "p:root");
    EXPECT_EQ(loaded.doc.documentElement().attribute("q:a"), "1");
}

// Both a missing path and a directory give NotOpenable. The fault's earlier values (before, 7, 8)
// must survive, so the loader does not write the fault on this result.
TEST(XmlDocumentLoaderTest, MissingOrUnreadableFileIsNotOpenableAndLeavesTheFaultAlone)
{
    TempDir dir;
    QDomDocument doc;
    XmlLoadFault fault{"before", 7, 8};
    EXPECT_EQ(XmlDocumentLoader::load(dir.filePath("missing.xml"), doc, fault), XmlDocumentLoader::NotOpenable);
    EXPECT_EQ(XmlDocumentLoader::load(dir.path(), doc, fault), XmlDocumentLoader::NotOpenable);
    EXPECT_EQ(fault.message, "before");
    EXPECT_EQ(fault.line, 7);
    EXPECT_EQ(fault.column, 8);
}

// The name becomes the test's suffix, depth is the nesting, and loads says whether the loader must
// accept the file.
struct DepthCase
{
    const char* name;
    int depth;
    bool loads;
};

class XmlDocumentLoaderDepthTest : public ::testing::TestWithParam<DepthCase>
{
};

TEST_P(XmlDocumentLoaderDepthTest, NestingUpToTheLimitLoads)
{
    const DepthCase& c = GetParam();
    TempDir dir;
    ASSERT_TRUE(dir.write("n.xml", nested(c.depth)));
    Loaded loaded = loadTimed(dir.filePath("n.xml"));

    if (c.loads) {
        ASSERT_EQ(loaded.result, XmlDocumentLoader::Loaded);
        EXPECT_EQ(loaded.doc.documentElement().tagName(), "e");
    } else {
        ASSERT_EQ(loaded.result, XmlDocumentLoader::Faulted);
        EXPECT_EQ(loaded.fault.message, "nesting too deep");
        EXPECT_EQ(loaded.fault.line, 1);
        // The fault lands on the first open tag beyond the limit. With 3-byte <e> tags, the
        // (kMaxDepth+1)th tag ends at column (kMaxDepth+1)*3; with the cases' limit of 256, that
        // is 257*3 = 771.
        EXPECT_EQ(loaded.fault.column, (XmlDocumentLoader::kMaxDepth + 1) * 3);
        EXPECT_TRUE(loaded.doc.documentElement().isNull());
    }
}

// The cases bracket the limit: 1 and 256 load, and 257 is the first depth refused. At 100000, the
// same column is expected, which shows the refusal comes at the first excess tag and not at the
// end of the text.
INSTANTIATE_TEST_SUITE_P(Cases, XmlDocumentLoaderDepthTest,
                         ::testing::Values(DepthCase{"one", 1, true}, DepthCase{"atLimit", 256, true},
                                           DepthCase{"oneBeyond", 257, false},
                                           DepthCase{"hundredThousand", 100000, false}),
                         [](const ::testing::TestParamInfo<DepthCase>& info) { return info.param.name; });

// A hostile or broken file: how it is written, and what the refusal says.
struct RefusalCase
{
    const char* name;
    // Writes the hostile file at path; the TempDir lets a case name other files inside it. A false
    // return fails the test before the load.
    std::function<bool(const TempDir&, const QString& path)> write;
    const char* message; // nullptr: the parser's own message
    // The expected fault position. The size cases expect 0, 0, since their refusal gives no text
    // position.
    int line;
    int column;
};

class XmlDocumentLoaderRefusalTest : public ::testing::TestWithParam<RefusalCase>
{
};

// A refusal comes at the first fault: the load reads no more than a small
// file's text, and neither an expansion nor a read runs on.
TEST_P(XmlDocumentLoaderRefusalTest, RefusesEarlyWithMessageAndPosition)
{
    const RefusalCase& c = GetParam();
    TempDir dir;
    ASSERT_TRUE(dir.write("secret.txt", kSecret));
    const QString path = dir.filePath("hostile.xml");
    ASSERT_TRUE(c.write(dir, path));
    Loaded loaded = loadTimed(path);

    ASSERT_EQ(loaded.result, XmlDocumentLoader::Faulted);
    if (c.message) {
        EXPECT_EQ(loaded.fault.message, c.message);
    } else {
        EXPECT_FALSE(loaded.fault.message.isEmpty());
        // A parser message must not contain "too", which keeps it apart from the loader's own
        // limit messages, such as "file too large" and "nesting too deep".
        EXPECT_FALSE(loaded.fault.message.contains("too"));
    }
    EXPECT_EQ(loaded.fault.line, c.line);
    EXPECT_EQ(loaded.fault.column, c.column);
    EXPECT_TRUE(loaded.doc.documentElement().isNull());
    EXPECT_FALSE(loaded.doc.toString().contains(kSecret));
    EXPECT_FALSE(loaded.fault.message.contains(kSecret));
    // Keeping the read bytes under 1 MiB shows that the size cases were refused without reading
    // their 65 MiB or kMaxFileSize + 1 bytes.
    EXPECT_LT(loaded.readBytes, kRefusalReadLimit);
    // hangBoundMs bounds the time, so a load that expanded entities or kept reading fails here.
    EXPECT_LT(loaded.elapsedMs, testsupport::hangBoundMs());
}

const RefusalCase kRefusalCases[] = {
    {"externalEntityNamingALocalFile",
     [](const TempDir& dir, const QString& path) {
         const QByteArray text = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n <!ENTITY x SYSTEM \"file://" +
                                 dir.localPath("secret.txt") + "\">\n]>\n<r>&x;</r>\n";
         QFile file(path);
         return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
     },
     "document type declarations are not accepted", 4, 2},
    {"billionLaughs",
     [](const TempDir&, const QString& path) {
         QFile file(path);
         const QByteArray text = billionLaughs();
         return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
     },
     "document type declarations are not accepted", 13, 2},
    {"plainDoctype",
     [](const TempDir&, const QString& path) {
         QFile file(path);
         // "<!DOCTYPE r>" is 12 characters, so the fault sits where the declaration ends, as ]>
         // does in the other DTD cases.
         return file.open(QIODevice::WriteOnly) && file.write("<!DOCTYPE r><r/>") > 0;
     },
     "document type declarations are not accepted", 1, 12},
    {"largerThan64MiB", [](const TempDir&, const QString& path) { return writeSparse(path, qint64(65) * 1024 * 1024); },
     "file too large", 0, 0},
    {"oneByteBeyondTheLimit",
     [](const TempDir&, const QString& path) { return writeSparse(path, XmlDocumentLoader::kMaxFileSize + 1); },
     "file too large", 0, 0},
    {"mismatchedEndTag",
     [](const TempDir&, const QString& path) {
         QFile file(path);
         return file.open(QIODevice::WriteOnly) && file.write("<a>\n  <b></a>\n") > 0;
     },
     nullptr, 2, 9},
    {"empty",
     [](const TempDir&, const QString& path) {
         QFile file(path);
         return file.open(QIODevice::WriteOnly);
     },
     nullptr, 1, 0},
    {"undeclaredEntity",
     [](const TempDir&, const QString& path) {
         QFile file(path);
         // With no DTD, &x; is undeclared. Column 6 is the reference's closing semicolon, counting
         // from 1.
         return file.open(QIODevice::WriteOnly) && file.write("<r>&x;</r>") > 0;
     },
     nullptr, 1, 6},
};

INSTANTIATE_TEST_SUITE_P(Cases, XmlDocumentLoaderRefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// A pipe in a file's place would hold the reader for good and a link to
// /dev/zero would fill its memory; neither is read. The loads run in a
// child, which must end.
TEST(XmlDocumentLoaderTest, RefusesAnythingButARegularFile)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.localPath("pipe.xml").constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir.localPath("zero.xml").constData()), 0);
    // A relative link to the pipe must be refused the same way as the pipe itself.
    ASSERT_EQ(::symlink("pipe.xml", dir.localPath("toPipe.xml").constData()), 0);
    // The loads run in a child process bounded by hangBoundMs. A loader that blocked on the pipe
    // or kept reading /dev/zero ends as a timeout instead of hanging the test run.
    const platform::ProcessResult child = testsupport::ChildProcess::run(
        [&dir]() {
            int failures = 0;
            for (const char* name : {"pipe.xml", "zero.xml", "toPipe.xml"}) {
                Loaded loaded = loadTimed(dir.filePath(name));
                EXPECT_EQ(loaded.result, XmlDocumentLoader::Faulted) << name;
                EXPECT_EQ(loaded.fault.message, QStringLiteral("not a regular file")) << name;
                // Failures are counted and returned as well as checked, because the parent learns
                // the child's verdict only through its ProcessResult.
                failures += loaded.result != XmlDocumentLoader::Faulted ||
                            loaded.fault.message != QStringLiteral("not a regular file");
            }
            return failures;
        },
        testsupport::hangBoundMs());
    EXPECT_TRUE(child.succeeded()) << (child.timedOut ? "timed out" : child.output.constData());
}

} // namespace
