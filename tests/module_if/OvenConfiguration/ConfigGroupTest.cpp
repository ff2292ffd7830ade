/*
 * Tests of the generated configuration groups, each holding an XML-shaped JSON tree in mTree
 * beside typed value members. writeDefaults fills both the tree and the members; retrieve copies
 * the tree into the members; serialise writes back only the members that changed since the last
 * write. The helpers read XML through SimpleXContext the same way the store does, then serialise
 * the tree back to text so the tests can compare it. The tests cover the defaults, keys that are
 * missing from a file, entries of module lists, range handling of values and lists that are longer
 * than their capacity.
 */
#include "module_if/OvenConfiguration/Generated/AutoGenIf_CU.h"
#include "module_if/OvenConfiguration/Generated/AutoGenIf_ExtOp.h"
#include "module_if/OvenConfiguration/Generated/AutoGenIf_Factory.h"
#include "module_if/OvenConfiguration/Generated/AutoGenIf_Op.h"
#include "module_if/OvenConfiguration/Generated/AutoGenIf_Rev.h"
#include "module_if/OvenConfiguration/Generated/AutoGenIf_User.h"
#include "module_if/OvenConfiguration/SimpleXContext.h"

#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Loads an XML text into a group's tree as the store does and runs retrieve.
template <typename Group> bool load(Group& group, const QByteArray& xml)
{
    // The temporary folder lives only through the parse. A failed write or parse returns false
    // before retrieve runs, and otherwise retrieve's result is returned.
    testsupport::TempDir dir;
    if (!dir.write("file.xml", xml) || !SimpleXContext().retrieveXmlFile(dir.filePath("file.xml"), group.mTree))
        return false;
    return group.retrieve();
}

template <typename Group> std::string text(const Group& group)
{
    QString out;
    // Serialising starts at the tree's first key, which is the group's root element, e.g. "Op".
    SimpleXContext().iterateSerialise(out, group.mTree, group.mTree.begin().key());
    return out.toStdString();
}

template <typename Group> std::unique_ptr<Group> fresh()
{
    // The group is constructed with nullptr and then given its defaults, so each test starts from
    // the known default tree.
    auto group = std::make_unique<Group>(nullptr);
    group->writeDefaults();
    return group;
}

// Wraps the content in both ns:Factory and Config, so callers pass only the elements that go
// inside Config.
QByteArray factoryWith(const QByteArray& content)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ns:Factory><Config>" + content + "</Config></ns:Factory>\n";
}

TEST(ConfigGroup, DefaultsOfTheRunTimeGroupGiveTheKnownFile)
{
    // The attributes come out sorted by code units, which puts upper case first (TS before Time
    // before Up), and each element closes with " />".
    EXPECT_EQ(text(*fresh<AutoGenIf_Op>()),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ns:Op>\n"
              "\t<Run Clean=\"0\" Dev=\"0\" Muffle=\"0\" Online=\"0\" Pgms=\"0\" Standby=\"0\" TS=\"0\" Time=\"0\" "
              "Up=\"0\" WBurn=\"180000\" WCBurn=\"60000\" WOper=\"180000\" />\n</ns:Op>\n");
}

// Every single key is written with its default, but list elements such as LiftModule or Reg are
// left out of the tree. Their value arrays still carry per-entry defaults, e.g. LeakWait 60 at
// entry 3 and PidP 360 at entry 99.
TEST(ConfigGroup, DefaultsHoldEverySingleKeyAndNoListEntry)
{
    const auto factory = fresh<AutoGenIf_Factory>();
    const QJsonObject config = factory->mTree["Factory"].toObject()["Config"].toObject();
    EXPECT_EQ(config["Ident"].toObject()["Type"].toInt(), 3);
    EXPECT_EQ(config["BusL3"].toObject()["List"].toString(), "2:20 2:40 2:80 1:01");
    EXPECT_EQ(config["LedControl"].toObject()["StVacCal"].toObject()["LedF"].toInt(-1), 0);
    EXPECT_EQ(config["PowerModule"].toObject()["Addr"].toString(), "0x01");
    for (const char* list : {"LiftModule", "PressModule", "TemperatureModule", "VacuumModule"})
        EXPECT_FALSE(config.contains(list)) << list;
    EXPECT_EQ(factory->mLiftModuleCount.value, 0);
    EXPECT_EQ(factory->mVacuumModuleLeakWait.value[3], 60);

    const auto cu = fresh<AutoGenIf_CU>();
    const QJsonObject controller = cu->mTree["CU"].toObject()["Controller"].toObject();
    EXPECT_EQ(controller["Global"].toObject()["TimeScheduleBase"].toInt(), 1000);
    EXPECT_FALSE(controller.contains("Reg"));
    EXPECT_DOUBLE_EQ(cu->mRegPidP.value[99], 360.0);

    EXPECT_EQ(fresh<AutoGenIf_Rev>()->mTree, (QJsonObject{{"Rev", QJsonObject()}}));
    EXPECT_EQ(fresh<AutoGenIf_User>()->mTree["User"].toObject()["Config"].toObject()["Name"].toString(), "Oven");
    EXPECT_EQ(fresh<AutoGenIf_ExtOp>()->mTree["ExtOp"].toObject()["Run"].toObject().size(), 10);
}

TEST(ConfigGroup, MissingKeysKeepTheirDefaultAndAreNotWrittenBack)
{
    auto op = fresh<AutoGenIf_Op>();
    // Only Up and Dev are in the file, so WBurn keeps its default of 180000.
    ASSERT_TRUE(load(*op, "<ns:Op><Run Up=\"7\" Dev=\"12\" /></ns:Op>"));
    EXPECT_EQ(op->mUp.value, 7);
    EXPECT_EQ(op->mWBurn.value, 180000);
    EXPECT_TRUE(op->mbValid);
    const QJsonObject afterRead = op->mTree;
    // A serialise right after the read adds no defaults for the missing keys, so the tree is
    // unchanged.
    ASSERT_TRUE(op->serialise());
    EXPECT_EQ(op->mTree, afterRead);

    op->mUp.value = 8;
    ASSERT_TRUE(op->serialise());
    // After Up changes, only Up is rewritten; Dev stays, and the keys the file never had stay
    // absent.
    EXPECT_EQ(text(*op),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ns:Op>\n\t<Run Dev=\"12\" Up=\"8\" />\n</ns:Op>\n");
}

TEST(ConfigGroup, AChangeIsWrittenOnce)
{
    auto user = fresh<AutoGenIf_User>();
    user->mName.value = "Kiln 2";
    ASSERT_TRUE(user->serialise());
    // saved now matches value, so the next serialise finds nothing to write, even into the emptied
    // tree below.
    EXPECT_EQ(user->mName.saved, "Kiln 2");
    // A second serialise leaves the tree alone.
    user->mTree = QJsonObject{{"User", QJsonObject()}};
    ASSERT_TRUE(user->serialise());
    EXPECT_EQ(user->mTree, (QJsonObject{{"User", QJsonObject()}}));
}

// Each element is one list entry, and the count is the number of elements. Entries beyond the
// count keep their defaults (Addr "0x40" at entry 2), and an entry without an attribute keeps that
// attribute's per-entry default (LAccelC 11 at entry 1). PowerModule is a single value, not an
// array.
TEST(ConfigGroup, ReadsModuleListsEntryByEntry)
{
    auto factory = fresh<AutoGenIf_Factory>();
    ASSERT_TRUE(load(*factory, factoryWith("<LiftModule Addr=\"0x41\" LAccelC=\"200\" Lmm10ths=\"50\"/>"
                                           "<LiftModule Addr=\"0x42\"/>"
                                           "<PowerModule Addr=\"0x02\" Time=\"17\" Type=\"1\"/>"
                                           "<VacuumModule LeakWait=\"60.5\" EasyStable=\"1\" Samples=\"100\"/>")));
    EXPECT_EQ(factory->mLiftModuleCount.value, 2);
    EXPECT_EQ(factory->mLiftModuleAddr.value[0], "0x41");
    EXPECT_EQ(factory->mLiftModuleAddr.value[1], "0x42");
    EXPECT_EQ(factory->mLiftModuleAddr.value[2], "0x40");
    EXPECT_EQ(factory->mLiftModuleLAccelC.value[1], 11);
    EXPECT_EQ(factory->mPowerModuleCount.value, 1);
    EXPECT_EQ(factory->mPowerModuleAddr.value, "0x02");
    EXPECT_EQ(factory->mPowerModuleTime.value, 17);
    EXPECT_EQ(factory->mPressModuleCount.value, 0);
    EXPECT_EQ(factory->mVacuumModuleCount.value, 1);
    EXPECT_FALSE(factory->mVacuumModuleEasyStable.value[0]);
    // "60.5" is not taken as an integer, so the stored value is 0.
    EXPECT_EQ(factory->mVacuumModuleLeakWait.value[0], 0);
}

// The group keeps any value; the reader applies the key's range handling.
TEST(ConfigGroup, RangeWordsTellTheReadersValue)
{
    // Each value is stored as read. limitedValue then applies the key's range handling: some
    // values are changed (500 to 100, 30 to 20, 200 to 127, 50 to 775, 0 to 30, 5 to 60, 100 to
    // 63), while -3 and 5000 pass unchanged.
    auto factory = fresh<AutoGenIf_Factory>();
    ASSERT_TRUE(load(*factory, factoryWith("<Algorithm StandbyReached=\"500\"/><FanControl><LM35 Divisor=\"30\" "
                                           "Offset=\"-3\"/></FanControl><LiftModule LAccelC=\"200\" "
                                           "Lmm10ths=\"50\" LCurForced=\"5000\"/><VacuumModule LeakWait=\"60.5\" "
                                           "VacuumWait=\"5\"/><TemperatureModule Samples=\"100\"/>")));
    // One key's value as stored by retrieve, and as returned after its range handling.
    struct Case
    {
        int stored;
        int used;
    };
    const Case cases[] = {
        {factory->mAlgorithmStandbyReached.value, factory->mAlgorithmStandbyReached.limitedValue()},
        {factory->mFanControlLM35Divisor.value, factory->mFanControlLM35Divisor.limitedValue()},
        {factory->mFanControlLM35Offset.value, factory->mFanControlLM35Offset.limitedValue()},
        {factory->mLiftModuleLAccelC.value[0], factory->mLiftModuleLAccelC.limitedValueAt(0)},
        {factory->mLiftModuleLmm10ths.value[0], factory->mLiftModuleLmm10ths.limitedValueAt(0)},
        {factory->mLiftModuleLCurForced.value[0], factory->mLiftModuleLCurForced.limitedValueAt(0)},
        {factory->mVacuumModuleLeakWait.value[0], factory->mVacuumModuleLeakWait.limitedValueAt(0)},
        {factory->mVacuumModuleVacuumWait.value[0], factory->mVacuumModuleVacuumWait.limitedValueAt(0)},
        {factory->mTemperatureModuleSamples.value[0], factory->mTemperatureModuleSamples.limitedValueAt(0)},
    };
    // Matched with the cases by position; the index goes into each failure message.
    const Case expected[] = {{500, 100},   {30, 20}, {-3, -3}, {200, 127}, {50, 775},
                             {5000, 5000}, {0, 30},  {5, 60},  {100, 63}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].stored, expected[i].stored) << i;
        EXPECT_EQ(cases[i].used, expected[i].used) << i;
    }
    // A lift module without an entry takes 0 before its range handling.
    EXPECT_EQ(factory->mLiftModuleLAccelC.range.limited(0), 1);
    // For Lmm10ths both 0 and 50 give 775, whereas LAccelC turns 0 into 1.
    EXPECT_EQ(factory->mLiftModuleLmm10ths.range.limited(0), 775);
}

TEST(ConfigGroup, ListsLongerThanTheCapacityAreCut)
{
    QByteArray modules;
    // Six entries with Corr 1 to 6, two more than the group keeps.
    for (int module = 0; module < 6; ++module)
        modules += "<TemperatureModule Corr=\"" + QByteArray::number(module + 1) + "\"/>";
    auto factory = fresh<AutoGenIf_Factory>();
    testsupport::QtMessageCapture capture;
    ASSERT_TRUE(load(*factory, factoryWith(modules)));
    // Only four entries are kept (Corr 1 to 4), and the cut is logged once with the number of
    // entries in the file.
    EXPECT_EQ(factory->mTemperatureModuleCount.value, 4);
    EXPECT_EQ(factory->mTemperatureModuleCorr.value[3], 4);
    EXPECT_EQ(capture.count("LIST TRUNCATED: 'Factory/Config/TemperatureModule' holds 6 entries"), 1);

    for (int module = 0; module < 4; ++module)
        factory->mTemperatureModuleCorr.value[module] = 10 + module;
    // With the count set past the capacity, serialise writes six entries: the first four from the
    // values (10 to 13), and the last two as the tree held them (Corr 5 and 6).
    factory->mTemperatureModuleCount.value = 6;
    ASSERT_TRUE(factory->serialise());
    const QJsonArray written = factory->mTree["Factory"].toObject()["Config"].toObject()["TemperatureModule"].toArray();
    ASSERT_EQ(written.size(), 6);
    EXPECT_EQ(written[3].toObject()["Corr"].toInt(), 13);
    EXPECT_EQ(written[4].toObject()["Corr"].toInt(), 5);
}

TEST(ConfigGroup, RevisionListIsCutAtItsCapacity)
{
    QByteArray modules = "<Rev>";
    // One entry more than kListCapacity, so exactly one is dropped.
    for (int module = 0; module < AutoGenIf_RevModule::kListCapacity + 1; ++module)
        modules += "<Module Name=\"f" + QByteArray::number(module) + ".hex\" Major=\"1\"/>";
    modules += "</Rev>";
    auto revision = fresh<AutoGenIf_Rev>();
    testsupport::QtMessageCapture capture;
    ASSERT_TRUE(load(*revision, modules));
    EXPECT_EQ(revision->mModuleCount.value, 2000);
    EXPECT_EQ(revision->mName.value[1999], "f1999.hex");
    EXPECT_EQ(capture.count("LIST TRUNCATED: 'Rev/Module' holds 2001 entries, only the first 2000 are kept"), 1);

    // An empty Rev replaces the earlier count with 0, so nothing is kept from the previous load.
    ASSERT_TRUE(load(*revision, "<Rev/>"));
    EXPECT_EQ(revision->mModuleCount.value, 0);
}

TEST(ConfigGroup, RegulatorsComeFromTheirElements)
{
    auto cu = fresh<AutoGenIf_CU>();
    testsupport::QtMessageCapture capture;
    // Values are indexed by Reg element: the second Reg's Pid name, TempHigh and SetPoint curve
    // land at index 1. The third Reg has no P and keeps the default 360 at index 2.
    ASSERT_TRUE(load(*cu, "<CU><Controller>"
                          "<Reg><Compensation A0=\"1.5\"/><Compensation A0=\"9\" A1=\"2.5\"/>"
                          "<Pid Name=\"first\" P=\"100\" Standby=\"false\"/></Reg>"
                          "<Reg><Pid Name=\"second\" TempHigh=\"1600\"/><SetPoint Curve=\"0 10\"/></Reg>"
                          "<Reg><Pid Name=\"third\"/></Reg>"
                          "</Controller></CU>"));
    EXPECT_EQ(cu->mRegCount.value, 3);
    EXPECT_EQ(cu->mRegCompensationCount.value, 2);
    EXPECT_EQ(cu->mRegSetPointCount.value, 0);
    EXPECT_DOUBLE_EQ(cu->mRegCompensationA0.value[0], 1.5);
    EXPECT_DOUBLE_EQ(cu->mRegCompensationA1.value[0], 2.5);
    EXPECT_DOUBLE_EQ(cu->mRegPidP.value[0], 100.0);
    // The text "false" reads as false.
    EXPECT_FALSE(cu->mRegPidStandby.value[0]);
    EXPECT_EQ(cu->mRegPidName.value[1], "second");
    EXPECT_EQ(cu->mRegPidTempHigh.value[1], 1600);
    EXPECT_EQ(cu->mRegSetPointCurve.value[1], "0 10");
    EXPECT_EQ(cu->mRegSetPointCurve.value[0], "");
    EXPECT_DOUBLE_EQ(cu->mRegPidP.value[2], 360.0);
    EXPECT_TRUE(capture.has("WRONG KEY: 'SetPoint' @ 3"));
    // The output curve, which is not in the file, keeps its default, which starts "0 2 4 ".
    EXPECT_EQ(cu->mOutputCurve.value.left(6), "0 2 4 ");
}

} // namespace
