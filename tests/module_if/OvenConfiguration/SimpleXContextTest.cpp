/*
 * Tests SimpleXContext in both directions: iterateSerialise turns the JSON member named as root
 * into XML text, and retrieveXmlFile parses an XML file back into a JSON tree. The fixture keeps
 * one context and a temporary directory. write checks that serialisation succeeds, and read stores
 * the bytes as file.xml and loads them. Round trips through both helpers show which shapes
 * survive: scalars become attributes, objects child elements, arrays repeated elements, and the @
 * member element text.
 */
#include "module_if/OvenConfiguration/SimpleXContext.h"

#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

class SimpleXContextTest : public ::testing::Test
{
protected:
    // Success is asserted here, so each test compares only the produced text.
    std::string write(const QJsonObject& tree, const QString& root) const
    {
        QString out;
        EXPECT_TRUE(context.iterateSerialise(out, tree, root));
        return out.toStdString();
    }

    QJsonObject read(const QByteArray& text) const
    {
        // Every call reuses and overwrites the same file.xml.
        EXPECT_TRUE(dir.write("file.xml", text));
        QJsonObject tree;
        EXPECT_TRUE(context.retrieveXmlFile(dir.filePath("file.xml"), tree));
        return tree;
    }

    testsupport::TempDir dir;
    SimpleXContext context;
};

TEST_F(SimpleXContextTest, WritesTheRunTimeFileOfTheDefaults)
{
    const QJsonObject tree = parse(R"({"Op":{"Run":{"Clean":0,"Dev":0,"Muffle":0,"Online":0,"Pgms":0,
        "Standby":0,"TS":0,"Time":0,"Up":0,"WBurn":180000,"WCBurn":60000,"WOper":180000}}})");
    // Attributes are written in name order, the root element gets the ns: prefix, and a root
    // without children closes on its own line.
    EXPECT_EQ(write(tree, "Op"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<ns:Op>\n"
                                 "\t<Run Clean=\"0\" Dev=\"0\" Muffle=\"0\" Online=\"0\" Pgms=\"0\" Standby=\"0\" "
                                 "TS=\"0\" Time=\"0\" Up=\"0\" WBurn=\"180000\" WCBurn=\"60000\" WOper=\"180000\" />\n"
                                 "</ns:Op>\n");
}

TEST_F(SimpleXContextTest, WritesNestingTextsListsAndEscapes)
{
    const QJsonObject tree = parse(R"({"CU":{"Controller":{
        "Output":{},
        "Reg":[{"Pid":{"P":360,"Name":"a&b<c>\"d"}},{"Pid":{"P":1.5}},7],
        "Note":{"@":"x < y","Kind":true},
        "@ContextPath":"/etc","_hidden":{"a":1},"z":null}}})");
    // Attributes are sorted and special characters escaped in attributes and text, with the @
    // member written as element text and the empty object self-closed. Each object in the array
    // gets its own Reg element, while the non-object 7 is dropped. Members starting with @ or _
    // and the null z are left out, and 1.5 is written with six decimals.
    EXPECT_EQ(write(tree, "CU"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<ns:CU>\n"
                                 "\t<Controller>\n"
                                 "\t\t<Note Kind=\"true\">x &lt; y</Note>\n"
                                 "\t\t<Output />\n"
                                 "\t\t<Reg>\n"
                                 "\t\t\t<Pid Name=\"a&amp;b&lt;c&gt;&quot;d\" P=\"360\" />\n"
                                 "\t\t</Reg>\n"
                                 "\t\t<Reg>\n"
                                 "\t\t\t<Pid P=\"1.500000\" />\n"
                                 "\t\t</Reg>\n"
                                 "\t</Controller>\n"
                                 "</ns:CU>\n");
}

TEST_F(SimpleXContextTest, WritesRootScalarsAsRootAttributes)
{
    // Scalars directly under the root become attributes of the root element.
    EXPECT_EQ(write(parse(R"({"Op":{"Flag":1}})"), "Op"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ns:Op Flag=\"1\">\n</ns:Op>\n");
}

TEST_F(SimpleXContextTest, WritesHintAndTimestampWhenAsked)
{
    context.mbWriteHint = true;
    context.mbWriteTimestamp = true;
    const QString out = QString::fromStdString(write(parse(R"({"Op":{}})"), "Op"));
    // The hint and timestamp comments follow the declaration, hint first; the timestamp is checked
    // only by its digit layout.
    EXPECT_TRUE(QRegularExpression("^<\\?xml version=\"1.0\" encoding=\"utf-8\"\\?>\n<!-- YZ Serialiser -->\n"
                                   "<!-- \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d -->\n<ns:Op>\n</ns:Op>\n$")
                    .match(out)
                    .hasMatch())
        << out.toStdString();
}

TEST_F(SimpleXContextTest, RefusesAMissingOrScalarRoot)
{
    testsupport::QtMessageCapture capture;
    QString out = "kept";
    // A root name that is absent, or that names a scalar, fails and is reported once, and the
    // output string is left untouched.
    EXPECT_FALSE(context.iterateSerialise(out, parse(R"({"Op":{}})"), "Rev"));
    EXPECT_FALSE(context.iterateSerialise(out, parse(R"({"Op":3})"), "Op"));
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(capture.count("SERIALISATION FAILED: 'Rev'"), 1);
    EXPECT_EQ(capture.count("SERIALISATION FAILED: 'Op'"), 1);
}

TEST_F(SimpleXContextTest, ReadsAttributesByTheirForm)
{
    // Leading zeros and whole-valued decimals read as integers, and only lower-case true becomes a
    // boolean. Hexadecimal and empty texts stay strings, and entities are decoded.
    const QJsonObject tree = read("<?xml version=\"1.0\"?>\n<ns:R><E i=\"007\" f=\"1.0\" g=\"60.5\" b=\"true\" "
                                  "c=\"True\" t=\"0x40\" n=\"-5\" e=\"\" u=\"a &amp; b\"/></ns:R>\n");
    EXPECT_EQ(tree, parse(R"({"R":{"E":{"i":7,"f":1,"g":60.5,"b":true,"c":"True","t":"0x40","n":-5,"e":"",
        "u":"a & b"}}})"));
    // Written back, 007 becomes 7 and the fraction gains six decimals.
    EXPECT_EQ(write(tree, "R"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ns:R>\n"
                                "\t<E b=\"true\" c=\"True\" e=\"\" f=\"1\" g=\"60.500000\" i=\"7\" n=\"-5\" "
                                "t=\"0x40\" u=\"a &amp; b\" />\n</ns:R>\n");
}

TEST_F(SimpleXContextTest, ReadsRepeatedElementsAsArrays)
{
    // Consecutive elements of one name become an array, while a lone element becomes a plain
    // object.
    const QJsonObject two = read("<CU><Controller><Reg><Pid P=\"1\"/></Reg><Reg><Pid P=\"2\"/></Reg>"
                                 "</Controller></CU>");
    EXPECT_EQ(two, parse(R"({"CU":{"Controller":{"Reg":[{"Pid":{"P":1}},{"Pid":{"P":2}}]}}})"));
    const QJsonObject one = read("<CU><Controller><Reg><Pid P=\"1\"/></Reg></Controller></CU>");
    EXPECT_EQ(one, parse(R"({"CU":{"Controller":{"Reg":{"Pid":{"P":1}}}}})"));

    // Both shapes survive a write followed by a read unchanged.
    EXPECT_EQ(read(QByteArray::fromStdString(write(two, "CU"))), two);
    EXPECT_EQ(read(QByteArray::fromStdString(write(one, "CU"))), one);
}

TEST_F(SimpleXContextTest, ALaterRunOfANameReplacesTheEarlierOne)
{
    // The non-adjacent second run of A replaces the first, so only x = 3 survives, and B is
    // unaffected.
    EXPECT_EQ(read("<R><A x=\"1\"/><A x=\"2\"/><B y=\"1\"/><A x=\"3\"/></R>"),
              parse(R"({"R":{"A":{"x":3},"B":{"y":1}}})"));
}

TEST_F(SimpleXContextTest, DropsEmptyElementsAndRootAttributes)
{
    // Output has no attributes or content and Empty holds only whitespace, so both vanish, and so
    // does Inner. Keep stays because of its attribute, while the root attribute a is not kept.
    EXPECT_EQ(read("<R a=\"1\">\n  <Output/>\n  <Empty>   </Empty>\n  <Keep v=\"1\"><Inner/></Keep>\n</R>"),
              parse(R"({"R":{"Keep":{"v":1}}})"));
}

TEST_F(SimpleXContextTest, ReadsCommentsAndTextAsTheElementText)
{
    const QJsonObject tree = read("<!-- before --><R><E a=\"1\"><!-- note --></E><T>x &lt; y</T></R>");
    // The comment inside E and the text of T are stored under @, while the comment before the root
    // is dropped.
    EXPECT_EQ(tree, parse(R"({"R":{"E":{"a":1,"@":" note "},"T":{"@":"x < y"}}})"));
    EXPECT_EQ(write(tree, "R"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ns:R>\n"
                                "\t<E a=\"1\"> note </E>\n\t<T>x &lt; y</T>\n</ns:R>\n");
}

TEST_F(SimpleXContextTest, PrefixIsStrippedFromEveryElement)
{
    const QJsonObject plain = read("<Op><Run Up=\"1\"/></Op>");
    // The tree is the same whether or not each element carries ns:.
    EXPECT_EQ(read("<ns:Op><ns:Run Up=\"1\"/></ns:Op>"), plain);
    EXPECT_EQ(plain, parse(R"({"Op":{"Run":{"Up":1}}})"));
}

// Removing the prefix of these names would leave an invalid name, which the
// next read of the saved file would refuse.
TEST_F(SimpleXContextTest, PrefixIsKeptWhenItsRemovalLeavesNoValidName)
{
    // Each remainder after the prefix starts with a digit, hyphen or dot, or is empty.
    for (const char* name : {"p:1x", "p:-x", "p:.x", "p:"}) {
        const QByteArray text = QByteArray("<Op><") + name + " a=\"1\"/><p:Run Up=\"1\"/></Op>";
        const QJsonObject tree = read(text);
        // Only the odd element keeps its full name; p:Run is still stripped to Run.
        const QJsonObject expected{{"Op", QJsonObject{{name, QJsonObject{{"a", 1}}}, {"Run", QJsonObject{{"Up", 1}}}}}};
        EXPECT_EQ(tree, expected) << name;
        EXPECT_EQ(read(QByteArray::fromStdString(write(tree, "Op"))), expected) << name;
    }
}

// Builds depth nested elements, depth - 1 wrappers around one self-closing a, so nested(3) holds
// three a elements.
QByteArray nested(int depth, const QByteArray& name = "a")
{
    return ("<" + name + ">").repeated(depth - 1) + "<a x=\"1\"/>" + ("</" + name + ">").repeated(depth - 1);
}

TEST_F(SimpleXContextTest, RefusesDocumentsNestedDeeperThanTheLimit)
{
    // Comments, CDATA, processing instructions and > inside attribute values contain < or > but
    // open no element, so they must not add depth.
    const QByteArray markup = "<!-- <a> --><![CDATA[<a>]]><?pi <a>?><b v=\"a>\" w='>'/>";
    // 256 levels are accepted and 257 refused, also with prefixed names and when a document type's
    // comment and entity value hold ] or >. The markup row reaches exactly 256 through r plus
    // nested(255).
    const struct
    {
        const char* what;
        QByteArray text;
        bool accepted;
    } cases[] = {
        {"at the limit", nested(256), true},
        {"one deeper", nested(257), false},
        {"far deeper", nested(25000), false},
        {"names the DOM parser reads", nested(257, "p:1x"), false},
        {"markup that opens nothing", "<r>" + markup.repeated(300) + nested(255) + "</r>", true},
        {"in a document type", "<!DOCTYPE r [<!-- ] > --><!ENTITY e \"]>\">]>" + nested(257), false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(dir.write("deep.xml", c.text));
        QJsonObject tree;
        EXPECT_EQ(context.retrieveXmlFile(dir.filePath("deep.xml"), tree), c.accepted) << c.what;
        // A refused file leaves the tree empty, and an accepted one fills it.
        EXPECT_EQ(tree.isEmpty(), !c.accepted) << c.what;
    }
}

TEST_F(SimpleXContextTest, KeepsOtherRootMembersOfTheTarget)
{
    QJsonObject tree = parse(R"({"Op":{"Run":{"Up":9}},"User":{}})");
    ASSERT_TRUE(dir.write("file.xml", "<Op><Run Up=\"1\"/></Op>"));
    // Only the Op member is replaced; User, absent from the file, stays.
    ASSERT_TRUE(context.retrieveXmlFile(dir.filePath("file.xml"), tree));
    EXPECT_EQ(tree, parse(R"({"Op":{"Run":{"Up":1}},"User":{}})"));
}

TEST_F(SimpleXContextTest, FailsOnMissingUnreadableOrMalformedFiles)
{
    const QJsonObject before = parse(R"({"Op":{"Run":{"Up":9}}})");
    QJsonObject tree = before;
    EXPECT_FALSE(context.retrieveXmlFile(dir.filePath("missing.xml"), tree));
    // A missing file and a directory path both fail.
    EXPECT_FALSE(context.retrieveXmlFile(dir.path(), tree));
    // Empty, mismatched, unclosed, binary and two-root inputs are all refused.
    const QByteArray broken[] = {"", "<Op><Run Up=\"1\"></Op>", "<Op>", "\x01\xff\xfe binary", "<Op/><Op/>"};
    for (const QByteArray& text : broken) {
        ASSERT_TRUE(dir.write("broken.xml", text));
        EXPECT_FALSE(context.retrieveXmlFile(dir.filePath("broken.xml"), tree)) << text.toStdString();
    }
    // None of the failed reads changed the tree.
    EXPECT_EQ(tree, before);
}

} // namespace
