/*
 * Tests how ThreshholdHandler reads Thresholds.xml from a schemes folder. Each test writes the
 * file into a TempDir, builds a handler from a mode and that folder, and calls getThreshold with a
 * key, a default and a minimum or maximum flag. A parameterised table covers the file contents and
 * the answers they give. Separate tests cover a missing file, a pipe or folder in the file's
 * place, entity expansion, an external entity and the meta-object. Cases that could hang run in a
 * child process bounded by hangBoundMs.
 */
#include "Interfaces/DataInterface/ThreshholdHandler.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <sys/stat.h>

using testsupport::TempDir;

namespace {

const QString kFile = QStringLiteral("Thresholds.xml");

// A thresholds document of the installed form around entries.
QByteArray thresholdsDocument(const QByteArray& entries)
{
    // The literal on the left and the QByteArray entries join into one QByteArray; entries must
    // bring their own indentation and newlines.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Threshholds>\n"
           "  <OvenType ovenName=\"Prestiva\">\n"
           "    <BurnType burnName=\"single\">\n" +
           entries +
           "    </BurnType>\n"
           "  </OvenType>\n"
           "</Threshholds>\n";
}

// One lookup: key, the caller's default, minimum or maximum, the answer.
struct Lookup
{
    // Passed as a QString built from UTF-8; the empty string tests an entry that has no Key.
    const char* key;
    int defaultValue;
    bool minimum;
    int expected;
};

struct ThresholdCase
{
    // Also the test's name through the lambda in INSTANTIATE_TEST_SUITE_P, so it must stay a valid
    // gtest name, with no spaces.
    const char* name;
    int mode;
    QByteArray file;
    QList<Lookup> lookups;
};

class ThresholdTest : public ::testing::TestWithParam<ThresholdCase>
{
};

// Nothing of the file is ever reported, whatever it holds.
TEST_P(ThresholdTest, LookupsAnswerTheFileInModeOneElseTheDefault)
{
    TempDir schemes;
    ASSERT_TRUE(schemes.write(kFile, GetParam().file));
    // Collects Qt messages while the handler reads, so the final check can require that none were
    // produced.
    testsupport::QtMessageCapture capture;
    const ThreshholdHandler handler(GetParam().mode, schemes.path());
    for (const Lookup& lookup : GetParam().lookups)
        EXPECT_EQ(handler.getThreshold(QString::fromUtf8(lookup.key), lookup.defaultValue, lookup.minimum),
                  lookup.expected)
            << lookup.key << (lookup.minimum ? " minimum" : " maximum");
    EXPECT_EQ(capture.complaints(), QStringList());
}

// An entry that would change single/burn/temp; the cases that use it show the lookup still
// answering with the caller's default.
const QByteArray kSingleBurn = R"(<RelatedValue Key="single/burn/temp" Minimum="500" Maximum="900"/>)";

// Only mode 1 takes limits from the file. A value that is not an integer, missing or empty counts
// as 0, so Minimum="12.5" gives 0 where the default was 70. Stored values are not range-checked:
// 950 and -5 come back as they are. The later of two entries for a key wins: 20/80 over 10/90, and
// across oven types 400/800 over 500/900. Entries are found at any depth. A malformed file keeps
// what was read before the error, and a non-XML file leaves every default.
const ThresholdCase kThresholdCases[] = {
    {"ModeOneNarrowsTheLimits",
     1,
     thresholdsDocument(R"(<RelatedValue Key="dry/burn/duration" Minimum="60" Maximum="600"/>)"),
     {{"dry/burn/duration", 0, true, 60}, {"dry/burn/duration", 18000, false, 600}}},
    {"ModeTwoKeepsTheCompiledLimits",
     2,
     thresholdsDocument(kSingleBurn),
     {{"single/burn/temp", 70, true, 70}, {"single/burn/temp", 1200, false, 1200}}},
    {"ModeZeroKeepsTheCompiledLimits", 0, thresholdsDocument(kSingleBurn), {{"single/burn/temp", 70, true, 70}}},
    {"KeyNotNamedKeepsItsDefault",
     1,
     thresholdsDocument(kSingleBurn),
     {{"single/burn/duration", 0, true, 0}, {"single/burn/duration", 3600, false, 3600}}},
    {"LaterEntryWins",
     1,
     thresholdsDocument(R"(<RelatedValue Key="single/cool/lift" Minimum="10" Maximum="90"/>
                           <RelatedValue Key="single/cool/lift" Minimum="20" Maximum="80"/>)"),
     {{"single/cool/lift", 0, true, 20}, {"single/cool/lift", 100, false, 80}}},
    {"FractionalValueCountsZero",
     1,
     thresholdsDocument(R"(<RelatedValue Key="single/burn/temp" Minimum="12.5" Maximum="900.0"/>)"),
     {{"single/burn/temp", 70, true, 0}, {"single/burn/temp", 1200, false, 0}}},
    {"MissingMaximumCountsZero",
     1,
     thresholdsDocument(R"(<RelatedValue Key="single/heat/duration" Minimum="5"/>)"),
     {{"single/heat/duration", 5, true, 5}, {"single/heat/duration", 7200, false, 0}}},
    {"TextAndEmptyValuesCountZero",
     1,
     thresholdsDocument(R"(<RelatedValue Key="single/cool/temp" Minimum="sixty" Maximum=""/>)"),
     {{"single/cool/temp", 60, true, 0}, {"single/cool/temp", 900, false, 0}}},
    {"StoredValuesAreNotChecked",
     1,
     thresholdsDocument(R"(<RelatedValue Key="single/cool/temp" Minimum="950" Maximum="-5"/>)"),
     {{"single/cool/temp", 60, true, 950}, {"single/cool/temp", 900, false, -5}}},
    {"EntryWithoutKeyIgnored",
     1,
     thresholdsDocument(R"(<RelatedValue Minimum="1" Maximum="2"/>)"),
     {{"", 7, true, 7}, {"", 8, false, 8}}},
    {"KeysAreCaseSensitive",
     1,
     thresholdsDocument(R"(<RelatedValue Key="Single/Burn/Temp" Minimum="500" Maximum="900"/>)"),
     {{"single/burn/temp", 70, true, 70}, {"Single/Burn/Temp", 70, true, 500}}},
    {"EntriesAnywhereAreRead",
     1,
     R"(<Threshholds>
          <RelatedValue Key="dry/burn/duration" Minimum="60" Maximum="600"/>
          <Other><Deeper><RelatedValue Key="double/burn2/temp" Minimum="100" Maximum="1100"/></Deeper></Other>
          <OvenType ovenName="A"><BurnType burnName="double">
            <RelatedValue Key="double/cool/lift" Minimum="1" Maximum="99"/>
          </BurnType></OvenType>
        </Threshholds>)",
     {{"dry/burn/duration", 0, true, 60},
      {"double/burn2/temp", 1200, false, 1100},
      {"double/cool/lift", 100, false, 99}}},
    {"OvenAndBurnNamesIgnored",
     1,
     R"(<Threshholds>
          <OvenType ovenName="A"><BurnType burnName="single">
            <RelatedValue Key="single/burn/temp" Minimum="500" Maximum="900"/></BurnType></OvenType>
          <OvenType ovenName="B"><BurnType burnName="double">
            <RelatedValue Key="single/burn/temp" Minimum="400" Maximum="800"/></BurnType></OvenType>
        </Threshholds>)",
     {{"single/burn/temp", 70, true, 400}, {"single/burn/temp", 1200, false, 800}}},
    {"MalformedFileKeepsWhatCameBefore",
     1,
     R"(<Threshholds>
          <RelatedValue Key="dry/burn/duration" Minimum="60" Maximum="600"/>
          <Broken attribute=>
          <RelatedValue Key="single/burn/temp" Minimum="500" Maximum="900"/>
        </Threshholds>)",
     {{"dry/burn/duration", 0, true, 60}, {"single/burn/temp", 70, true, 70}}},
    {"NoDocumentAtAll", 1, "not xml", {{"dry/burn/duration", 0, true, 0}, {"dry/burn/duration", 18000, false, 18000}}},
};

// Names each instance after its case rather than by its index.
INSTANTIATE_TEST_SUITE_P(Cases, ThresholdTest, ::testing::ValuesIn(kThresholdCases),
                         [](const ::testing::TestParamInfo<ThresholdCase>& info) { return info.param.name; });

TEST(ThreshholdHandlerFileTest, MissingFileIsSilentAndEveryLookupDefaults)
{
    TempDir schemes;
    testsupport::QtMessageCapture capture;
    const ThreshholdHandler handler(1, schemes.path());
    EXPECT_EQ(handler.getThreshold(QStringLiteral("single/burn/temp"), 70, true), 70);
    EXPECT_EQ(handler.getThreshold(QStringLiteral("single/burn/temp"), 1200, false), 1200);
    EXPECT_EQ(capture.complaints(), QStringList());
}

// Neither a pipe nor a folder in the file's place is read; a pipe that no
// one writes would otherwise hold the start-up for good. The handler is made
// in a child, which must end on its own.
TEST(ThreshholdHandlerFileTest, PipeOrFolderInTheFilesPlaceIsNotRead)
{
    TempDir pipeFolder;
    // A FIFO that no one writes would block an open for reading, so this case shows the handler
    // never reads it.
    ASSERT_EQ(::mkfifo(pipeFolder.localPath(kFile).constData(), 0600), 0);
    TempDir folderFolder;
    ASSERT_TRUE(QDir().mkpath(folderFolder.filePath(kFile)));
    // Both places get a fresh child; it exits 0 only when the default 70 comes back, and the child
    // must end within the hang bound.
    for (const QString& schemes : {pipeFolder.path(), folderFolder.path()}) {
        const platform::ProcessResult result = testsupport::ChildProcess::run(
            [&schemes]() {
                const ThreshholdHandler handler(1, schemes);
                return handler.getThreshold(QStringLiteral("single/burn/temp"), 70, true) == 70 ? 0 : 1;
            },
            testsupport::hangBoundMs());
        EXPECT_TRUE(result.succeeded()) << schemes.toStdString() << (result.timedOut ? " timed out" : "");
    }
}

// Entities of a document type declaration are neither expanded without
// limit nor resolved from outside. The bomb's full expansion would take
// gigabytes; the handler is made in a child, which must end soon.
TEST(ThreshholdHandlerFileTest, EntityBombIsNotExpanded)
{
    // lol0 is "lol", and each later level repeats the previous one ten times, so lol9 expands to
    // 10^9 copies, about 3 GB.
    QByteArray declarations = "<!ENTITY lol0 \"lol\">\n";
    for (int level = 1; level < 10; ++level)
        declarations += "<!ENTITY lol" + QByteArray::number(level) + " \"" +
                        QByteArray("&lol" + QByteArray::number(level - 1) + ";").repeated(10) + "\">\n";
    TempDir schemes;
    // The document gets a bare declaration and the DOCTYPE, and thresholdsDocument's own
    // declaration is cut off by its length, so exactly one declaration stays at the start.
    ASSERT_TRUE(schemes.write(kFile, "<?xml version=\"1.0\"?>\n<!DOCTYPE Threshholds [\n" + declarations + "]>\n" +
                                         thresholdsDocument(R"(<RelatedValue Key="&lol9;" Minimum="1" Maximum="2"/>)")
                                             .mid(int(qstrlen("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")))));
    const QString folder = schemes.path();
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [&folder]() {
            const ThreshholdHandler handler(1, folder);
            // The key is only 1000 copies of "lol", which no expansion of the entity matches, so
            // the answer is the default 7 either way; what matters is that the child ends.
            return handler.getThreshold(QStringLiteral("lol").repeated(1000), 7, true) == 7 ? 0 : 1;
        },
        testsupport::hangBoundMs());
    EXPECT_TRUE(result.succeeded()) << (result.timedOut ? "timed out" : "failed");
}

// The outside file holds a key; were the entity resolved, the entry would
// narrow that key's limits.
TEST(ThreshholdHandlerFileTest, ExternalEntityIsNotResolved)
{
    TempDir outside;
    ASSERT_TRUE(outside.write(QStringLiteral("key.txt"), "single/burn/temp"));
    TempDir schemes;
    // The Key attribute and a Text element both reference the entity; if it were resolved, the key
    // would read single/burn/temp with limits 500/900.
    ASSERT_TRUE(schemes.write(kFile, "<?xml version=\"1.0\"?>\n<!DOCTYPE Threshholds [\n<!ENTITY key SYSTEM \"file://" +
                                         outside.localPath(QStringLiteral("key.txt")) +
                                         "\">\n]>\n"
                                         "<Threshholds><RelatedValue Key=\"&key;\" Minimum=\"500\" Maximum=\"900\"/>"
                                         "<Text>&key;</Text></Threshholds>\n"));
    // Built in this process, since a local file can't block the read.
    const ThreshholdHandler handler(1, schemes.path());
    EXPECT_EQ(handler.getThreshold(QStringLiteral("single/burn/temp"), 70, true), 70);
    EXPECT_EQ(handler.getThreshold(QStringLiteral("single/burn/temp"), 1200, false), 1200);
}

TEST(ThreshholdHandlerFileTest, MetaObjectCarriesOnlyTheClassName)
{
    TempDir schemes;
    QObject owner;
    // Owned by owner, so it is deleted with it when the test ends.
    ThreshholdHandler* const handler = new ThreshholdHandler(1, schemes.path(), &owner);
    EXPECT_STREQ(handler->metaObject()->className(), "ThreshholdHandler");
    EXPECT_EQ(handler->metaObject()->superClass(), &QObject::staticMetaObject);
    // Equal method and property counts with QObject mean the class declares no signals, slots or
    // properties of its own.
    EXPECT_EQ(handler->metaObject()->methodCount(), QObject::staticMetaObject.methodCount());
    EXPECT_EQ(handler->metaObject()->propertyCount(), QObject::staticMetaObject.propertyCount());
    EXPECT_EQ(handler->qt_metacast("ThreshholdHandler"), handler);
    EXPECT_EQ(handler->parent(), &owner);
    EXPECT_EQ(ThreshholdHandler::threshholdConfig, kFile);
}

} // namespace
