// The task data of a download: built from the job data, cleaned of zero
// bytes and shortened to its one-byte length.

#include "panel/BurnTaskData.h"

#include "panel/oven/OvenBrandAdditionalInfos.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>

using OZR_BRX2::BurnTaskData;

namespace {

// The six keys in the order the map iterates them, which the test checks entry by entry.
const char* const kKeys[] = {"job_comment", "job_name", "job_number", "material_name", "program_name", "user_name"};

// Round-trips the bytes through QString; a broken multi-byte sequence comes back changed, so the
// comparison fails on a cut inside a character.
bool isValidUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size())).toUtf8().toStdString() == text;
}

} // namespace

TEST(BurnTaskData, SixEmptyEntriesWithoutJobDataMakeABlockOf75Bytes)
{
    const BurnTaskData::Map taskData = BurnTaskData::fromJobData(nullptr);
    ASSERT_EQ(taskData.size(), 6u);
    std::size_t index = 0;
    for (const auto& entry : taskData) {
        EXPECT_EQ(entry.first, kKeys[index++]);
        EXPECT_EQ(entry.second, "");
    }
    // 75 bytes: the key names total 63 bytes, and each of the six keys and six empty values adds a
    // zero byte.
    EXPECT_EQ(BurnTaskData::blockSize(taskData), 75u);
    EXPECT_EQ(BurnTaskData::fastCoolDown(nullptr), 0);
    EXPECT_EQ(BurnTaskData::nightFiring(nullptr), 0);
}

TEST(BurnTaskData, JobDataPropertiesGoUnderTheirKeysInUtf8)
{
    OvenBrandAdditionalInfos jobData(nullptr);
    jobData.setJobComment(QStringLiteral("fragile"));
    jobData.setJobName(QStringLiteral("Crown 11"));
    jobData.setJobNumber(QStringLiteral("0042"));
    // The non-ASCII name must come back as the same UTF-8 bytes.
    jobData.setMaterialName(QString::fromUtf8("Zirkon \xC3\xB6xid"));
    jobData.setProgramName(QStringLiteral("Speed"));
    jobData.setUserName(QStringLiteral("Ann"));
    jobData.setFastCooldown(true);

    const BurnTaskData::Map expected{{"job_comment", "fragile"}, {"job_name", "Crown 11"},
                                     {"job_number", "0042"},     {"material_name", "Zirkon \xC3\xB6xid"},
                                     {"program_name", "Speed"},  {"user_name", "Ann"}};
    EXPECT_EQ(BurnTaskData::fromJobData(&jobData), expected);
    EXPECT_EQ(BurnTaskData::fastCoolDown(&jobData), 1);
    EXPECT_EQ(BurnTaskData::nightFiring(&jobData), 0);
    // The flag is read from the object at each call, so setting it later changes the result.
    jobData.setNightBrand(true);
    EXPECT_EQ(BurnTaskData::nightFiring(&jobData), 1);
}

TEST(BurnTaskData, ZeroBytesAreTakenOutOfKeysAndValues)
{
    // Explicit lengths keep the zero bytes inside the strings; one sits in a value, the other in a
    // key.
    const BurnTaskData::Map taskData{{"job_name", std::string("Cr\0own", 6)}, {std::string("user\0_name", 10), "Ann"}};
    const BurnTaskData::Map expected{{"job_name", "Crown"}, {"user_name", "Ann"}};
    EXPECT_EQ(BurnTaskData::withoutNul(taskData), expected);
}

// The comment gives way first, then the other values in key order; a cut
// never splits a multi-byte character.
TEST(BurnTaskData, ALongBlockIsShortenedCommentFirstAtCharacterBoundaries)
{
    BurnTaskData::Map taskData = BurnTaskData::fromJobData(nullptr);
    taskData["job_name"] = std::string(60, 'n');
    taskData["job_comment"] = std::string(100, 'c');
    // 75 plus 60 plus 100 is within 255, so fitted returns the map unchanged.
    ASSERT_EQ(BurnTaskData::blockSize(taskData), 235u);
    EXPECT_EQ(BurnTaskData::fitted(taskData), taskData);

    taskData["user_name"] = "\xC3\xA4" + std::string(40, 'u'); // 42 bytes: 277 in all
    const BurnTaskData::Map fitted = BurnTaskData::fitted(taskData);
    // 277 bytes is 22 over, all taken from the comment: 100 bytes become 78.
    EXPECT_EQ(BurnTaskData::blockSize(fitted), 255u);
    EXPECT_EQ(fitted.at("job_comment"), std::string(78, 'c'));
    EXPECT_EQ(fitted.at("job_name"), taskData.at("job_name"));
    EXPECT_EQ(fitted.at("user_name"), taskData.at("user_name"));

    // Each umlaut is two bytes: 23 bytes too many cut 12 of them.
    taskData["job_comment"] = std::string(1, 'x');
    for (int i = 0; i < 50; ++i)
        taskData["job_comment"] += "\xC3\xBC";
    const BurnTaskData::Map cutAtBoundary = BurnTaskData::fitted(taskData);
    // 75 + 60 + 101 + 42 = 278, 23 over; cutting 23 from the 101-byte comment would split an
    // umlaut, so 24 go, leaving 77 bytes and a block of 254.
    EXPECT_EQ(BurnTaskData::blockSize(cutAtBoundary), 254u);
    EXPECT_TRUE(isValidUtf8(cutAtBoundary.at("job_comment")));
    EXPECT_EQ(cutAtBoundary.at("job_comment").size(), 77u);

    // Beyond the whole comment the next values in key order follow.
    taskData["job_comment"] = std::string(20, 'c');
    taskData["job_name"] = std::string(200, 'n');
    const BurnTaskData::Map spilled = BurnTaskData::fitted(taskData);
    // 75 + 20 + 200 + 42 = 337, 82 over: the 20 comment bytes go first, the other 62 come from
    // job_name, 200 down to 138.
    EXPECT_EQ(BurnTaskData::blockSize(spilled), 255u);
    EXPECT_EQ(spilled.at("job_comment"), "");
    EXPECT_EQ(spilled.at("job_name").size(), 138u);
    EXPECT_EQ(spilled.at("user_name"), taskData.at("user_name"));
}
