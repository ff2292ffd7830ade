// The settings class's own edge cases: its presets and limits, element
// values under "@", unclamped values, change-only saves and copies, undo,
// and writes without the "Settings" node in the validation model.
#include "DataKeeping/Access/EventLogEntry.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Settings.h"
#include "tests/Interfaces/DataInterface/ClassTestEngine.h"
#include "tests/Interfaces/DataInterface/ClassTreeAccess.h"
#include "tests/support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using dataclasstest::ClassTestEngine;
using dataclasstest::leafCount;
using dataclasstest::valueAt;
using dataclasstest::withValueAt;

// Each test gets a new fixture, so every case starts from an empty tree and a settings object that
// has not yet read or written anything. The settings object takes no node reference, and its
// writes land under "Settings" at the top of the tree, where the tests below read them back.
class AutoGenIfSettingsTest : public ::testing::Test
{
protected:
    // An ASSERT in SetUp ends the test before its body runs, so no case body runs when the engine
    // failed to load its schema set.
    void SetUp() override { ASSERT_TRUE(engine.loaded); }

    // Members are built in declaration order, so the engine and the tree must stay above the
    // settings object, which keeps pointers to the engine's parser and log and to the tree.
    ClassTestEngine engine;
    QJsonObject tree;
    AutoGenIf_Settings settings{&tree, &engine.parser, &engine.log, nullptr, true, 0};
};

TEST_F(AutoGenIfSettingsTest, NewObjectHoldsThePresetsAndLimits)
{
    EXPECT_EQ(settings.getSettingsCurrentDateFormat(), QStringLiteral("TT.MM.JJJJ"));
    EXPECT_EQ(settings.getSettingsCurrentDefaultUser(), QStringLiteral("Labor"));
    EXPECT_EQ(settings.getSettingsCurrentDefaultUser_MinLen(), 1);
    EXPECT_EQ(settings.getSettingsCurrentDefaultUser_MaxLen(), 100);
    EXPECT_EQ(settings.getSettingsCurrentDefaultUser_RegExp(),
              QStringLiteral("[A-Za-z0-9_-]([A-Za-z0-9 (\\)\\#\\+\\-_.]){0,99}"));
    EXPECT_EQ(settings.getSettingsCurrentPanelSerial_RegExp(), QStringLiteral("[0-9]{1,12}"));
    EXPECT_EQ(settings.getSettingsCurrentHotline(), QStringLiteral("(to be defined)"));
    EXPECT_EQ(settings.getSettingsCurrentHotline_MinLen(), 0);
    EXPECT_EQ(settings.getSettingsCurrentHotline_MaxLen(), 24);
    EXPECT_EQ(settings.getSettingsCurrentDisplayBrightness(), 100);
    EXPECT_EQ(settings.getSettingsCurrentDisplayBrightness_Reg(), 100);
    EXPECT_EQ(settings.getSettingsCurrentGuiType_Max(), 9);
    EXPECT_EQ(settings.getSettingsCurrentSoundLevel(), 80);
    EXPECT_EQ(settings.getSettingsCurrentSoundLevel_Min(), 0);
    EXPECT_EQ(settings.getSettingsCurrentSoundLevel_Max(), 100);
    EXPECT_TRUE(settings.getSettingsCurrentFirstStart());
    EXPECT_TRUE(settings.getSettingsCurrentFirstStart_Preset());
    EXPECT_EQ(settings.getSettingsCurrentTimeFormat(), 24);
    EXPECT_EQ(settings.getSettingsCurrentScreenSaverSwitchOnTime_Preset(), 120);
    EXPECT_EQ(settings.getSettingsCurrentSWVersionQLumBuildDate(), QStringLiteral("yyyymmdd"));
    // The current value of slot 12 is "UTC" while its preset is empty, so a new object's current
    // values are not all copies of their presets.
    EXPECT_EQ(settings.getSettingsCurrentValueText12(), QStringLiteral("UTC"));
    EXPECT_EQ(settings.getSettingsCurrentValueText12_Preset(), QString());
    // With no node reference and no key prefix the object addresses the top of the tree, and it
    // reports -1 as its material index.
    EXPECT_EQ(settings.getNode(), QString());
    EXPECT_EQ(settings.getKeyPrefix(), QString());
    EXPECT_EQ(settings.getMaterialIndex(), -1);
}

TEST_F(AutoGenIfSettingsTest, ResetWritesEveryMemberWithUtcInItsSlot)
{
    // resetJson writes every member whether or not it changed: text members such as DateFormat and
    // ValueText12 land as the element value under "@", while SoundLevel is written as a plain
    // number.
    EXPECT_TRUE(settings.resetJson());
    EXPECT_EQ(valueAt(tree, QStringLiteral("Settings/Current/ValueText12/@")).toString(), QStringLiteral("UTC"));
    EXPECT_EQ(valueAt(tree, QStringLiteral("Settings/Current/DateFormat/@")).toString(), QStringLiteral("TT.MM.JJJJ"));
    EXPECT_EQ(valueAt(tree, QStringLiteral("Settings/Current/SoundLevel")).toInt(), 80);
    // 174 leaves, the same number as the refused writes that the test without the "Settings" node
    // logs, one per member.
    EXPECT_EQ(leafCount(tree), 174);
}

TEST_F(AutoGenIfSettingsTest, MissingSettingKeepsThePreset)
{
    // After the reset the tree holds every key; SoundLevel is then removed so that the read below
    // finds no value for it.
    ASSERT_TRUE(settings.resetJson());
    // valueAt hands back a copy, so the edited object has to be put back into the tree with
    // withValueAt.
    QJsonObject current = valueAt(tree, QStringLiteral("Settings/Current")).toObject();
    current.remove(QStringLiteral("SoundLevel"));
    tree = withValueAt(tree, QStringLiteral("Settings/Current"), current);
    // The read leaves the current 55 in place instead of going back to the preset 80, and records
    // 55 as the value undo restores: after 10 is set, undo brings back 55.
    settings.setSettingsCurrentSoundLevel(55);
    ASSERT_TRUE(settings.boxIntoClassMemberFromDataObject());
    EXPECT_EQ(settings.getSettingsCurrentSoundLevel(), 55);
    settings.setSettingsCurrentSoundLevel(10);
    ASSERT_TRUE(settings.undo());
    EXPECT_EQ(settings.getSettingsCurrentSoundLevel(), 55);
}

TEST_F(AutoGenIfSettingsTest, ChangedElementValueIsTheOnlyWrite)
{
    ASSERT_TRUE(settings.resetJson());
    // The read makes every member's undo value equal to the tree, so the save afterwards can pick
    // out the one changed member.
    ASSERT_TRUE(settings.boxIntoClassMemberFromDataObject());
    const QJsonObject before = tree;
    settings.setSettingsCurrentDateFormat(QStringLiteral("JJJJ-MM-TT"));
    EXPECT_TRUE(settings.boxOutOfClassMemberToDataObject());
    // The whole tree is compared, so any write besides the one DateFormat element value would fail
    // this check.
    EXPECT_EQ(tree, withValueAt(before, QStringLiteral("Settings/Current/DateFormat/@"), QStringLiteral("JJJJ-MM-TT")));
}

TEST_F(AutoGenIfSettingsTest, SoundLevelOutsideTheRangeIsKeptAndWritten)
{
    // No read or reset came first, so the tree starts empty; the setter takes 150 although the
    // reported maximum is 100, and the save writes it unchanged.
    settings.setSettingsCurrentSoundLevel(150);
    EXPECT_EQ(settings.getSettingsCurrentSoundLevel(), 150);
    EXPECT_EQ(settings.getSettingsCurrentSoundLevel_Max(), 100);
    EXPECT_TRUE(settings.boxOutOfClassMemberToDataObject());
    EXPECT_EQ(valueAt(tree, QStringLiteral("Settings/Current/SoundLevel")).toInt(), 150);
    // The sound level and the ten texts that do not start empty: text shadows
    // start empty, number shadows at the preset.
    EXPECT_EQ(leafCount(tree), 1 + 10);
}

TEST_F(AutoGenIfSettingsTest, CopyOfEqualValuesWritesNothingUndoJsonWritesAll)
{
    ASSERT_TRUE(settings.resetJson());
    QJsonObject otherTree;
    AutoGenIf_Settings other(&otherTree, &engine.parser, &engine.log, nullptr, true, 0);
    // The tree is emptied so that any write by the copy or the undo below would show.
    tree = QJsonObject();
    // other is a new object of the same class, so its values equal those settings holds after the
    // reset and copyFrom finds nothing to write.
    EXPECT_TRUE(settings.copyFrom(other));
    EXPECT_EQ(tree, QJsonObject());
    settings.setSettingsCurrentGuiType(3);
    // undo puts GuiType back to 0 in the members only; undoJson then writes every member, 174
    // leaves again.
    EXPECT_TRUE(settings.undo());
    EXPECT_EQ(settings.getSettingsCurrentGuiType(), 0);
    EXPECT_EQ(tree, QJsonObject());
    EXPECT_TRUE(settings.undoJson());
    EXPECT_EQ(leafCount(tree), 174);
    // The Hotline value is also reachable through the Qt property system under its camel-case
    // name.
    EXPECT_EQ(settings.property("settingsCurrentHotline").toString(), QStringLiteral("(to be defined)"));
}

// Without the "Settings" node every write is refused: the writing operation
// reports the loss (false) and still notifies.
TEST(AutoGenIfSettingsWithoutNodeTest, EveryWriteIsRefusedAndReported)
{
    // Only User.xsd is copied into the temporary folder, so the parser loads a schema set without
    // a "Settings" node.
    testsupport::TempDir folder;
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(KILN_SCHEMA_SET_DIR "/User.xsd"), folder.filePath(QStringLiteral("User.xsd"))));
    EventLog log(false);
    OZRIValidator validator(&log);
    dataclasstest::HookedParser parser(&log, &validator);
    ASSERT_TRUE(parser.loadXsdCollection(folder.path()));
    // Clearing the log after loading leaves only the entries made by the reset to count.
    log.clear();
    QJsonObject tree;
    AutoGenIf_Settings settings(&tree, &parser, &log, nullptr, true, 0);
    // Every write is refused, so the reset reports false and the tree stays empty.
    EXPECT_FALSE(settings.resetJson());
    EXPECT_EQ(tree, QJsonObject());
    // One entry per member, 174 in all, each with the same text as the first.
    ASSERT_EQ(log.entries().size(), 174);
    for (const EventLogEntry* entry : log.entries()) {
        EXPECT_EQ(entry->text(), log.entries().first()->text());
    }
    EXPECT_EQ(log.entries().first()->code(), 1);
    EXPECT_EQ(log.entries().first()->key(), QStringLiteral("Settings"));
    EXPECT_EQ(log.entries().first()->hint(), QStringLiteral("validator main node missed"));
    // The parser sees exactly one call, with its flag true, the value the writing operations in
    // these tests pass.
    ASSERT_EQ(parser.calls().size(), 1);
    EXPECT_TRUE(parser.calls().first().flag);
}

} // namespace
