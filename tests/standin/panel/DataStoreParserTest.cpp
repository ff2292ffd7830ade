// The data store's stored running programs: the four store positions read
// back from their files, and what the oven states read of them.

#include "standin/panel/DataStoreParser.h"

#include "platform/SystemPaths.h"
#include "standin/panel/DataStoreAccess.h"
#include "tests/standin/panel/StoredProgramDocument.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QQmlEngine>

namespace {

using standintest::StoredProgramDocument;

class DataStoreParserTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::SystemPaths::setRoot(m_root.path()); }
    void TearDown() override { platform::SystemPaths::setRoot(QString()); }

    bool store(int position, const QByteArray& text)
    {
        return m_root.write(StoredProgramDocument::relativePath(position), text);
    }

    testsupport::TempDir m_root;
    DataStoreParser m_parser;
};

TEST_F(DataStoreParserTest, ReadsAStoredProgramIntoItsPosition)
{
    const QJsonObject curve = StoredProgramDocument::sampleCurve(380);
    ASSERT_TRUE(store(1, StoredProgramDocument::text("Double", curve)));
    EXPECT_TRUE(m_parser.retrieveProgramStoreAt(1));
    EXPECT_EQ(m_parser.getStoreCurveNameAt(1), "Double");
    ASSERT_NE(m_parser.getStoreDoubleCurveAt(1), nullptr);
    QJsonObject out;
    m_parser.getStoreDoubleCurveAt(1)->readCurveObject(out);
    EXPECT_EQ(out, curve);
    EXPECT_EQ(m_parser.getStoreSingleCurveAt(1), nullptr);
    EXPECT_EQ(m_parser.getStoreSinterCurveAt(1), nullptr);

    // The other positions stay empty.
    for (int position : {0, 2, 3}) {
        EXPECT_FALSE(m_parser.retrieveProgramStoreAt(position));
        EXPECT_EQ(m_parser.getStoreCurveNameAt(position), "");
        EXPECT_FALSE(m_parser.getStoreCurveNameAt(position).isNull());
        EXPECT_EQ(m_parser.getStoreDoubleCurveAt(position), nullptr);
    }
}

TEST_F(DataStoreParserTest, PositionsOutsideZeroToThree)
{
    ASSERT_TRUE(store(4, StoredProgramDocument::text("Single", QJsonObject())));
    for (int position : {-1, 4}) {
        EXPECT_FALSE(m_parser.retrieveProgramStoreAt(position));
        EXPECT_EQ(m_parser.getStoreCurveNameAt(position), "");
        EXPECT_EQ(m_parser.getStoreSingleCurveAt(position), nullptr);
    }
}

TEST_F(DataStoreParserTest, UnreadableAndWronglyShapedFiles)
{
    const QByteArray good = StoredProgramDocument::text("Sinter", StoredProgramDocument::sampleCurve(100));
    struct Case
    {
        const char* name;
        QByteArray text;
        bool result;
        bool keepsTheProgram;
        QString curveName;
    };
    const Case cases[] = {
        {"malformed text", "{\"User\": ", false, true, "Sinter"},
        {"two top-level members", "{\"A\": {}, \"B\": {}}", false, false, ""},
        {"empty object", "{}", false, false, ""},
        {"unknown kind", StoredProgramDocument::text("Fast", QJsonObject()), true, false, QString()},
        {"text after a zero byte", good + QByteArray(1, '\0') + "garbage", true, false, "Sinter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store(2, good));
        ASSERT_TRUE(m_parser.retrieveProgramStoreAt(2));
        ASSERT_TRUE(store(2, c.text));
        AutoGenIf_Sinter* before = m_parser.getStoreSinterCurveAt(2);
        EXPECT_EQ(m_parser.retrieveProgramStoreAt(2), c.result);
        EXPECT_EQ(m_parser.getStoreCurveNameAt(2), c.curveName);
        EXPECT_EQ(m_parser.getStoreCurveNameAt(2).isNull(), c.curveName.isNull());
        if (c.keepsTheProgram) {
            EXPECT_EQ(m_parser.getStoreSinterCurveAt(2), before);
        }
    }
}

TEST_F(DataStoreParserTest, InitReadsTheStoredProgramsAndTheStoreIsKnownWhileItExists)
{
    ASSERT_TRUE(store(3, StoredProgramDocument::text("Press", QJsonObject())));
    QQmlEngine engine;
    {
        DataStoreAccess access(&engine);
        EXPECT_EQ(DataStoreAccess::mpMyselfDSA, &access);
        EXPECT_EQ(access.getDataStoreParser()->getStoreCurveNameAt(3), "");
        EXPECT_TRUE(access.init("/x", "", "", "/s", "/u", "/d"));
        EXPECT_EQ(access.getDataStoreParser()->getStoreCurveNameAt(3), "Press");
        EXPECT_NE(access.getDataStoreParser()->getStorePressCurveAt(3), nullptr);
    }
    EXPECT_EQ(DataStoreAccess::mpMyselfDSA, nullptr);
}

} // namespace
