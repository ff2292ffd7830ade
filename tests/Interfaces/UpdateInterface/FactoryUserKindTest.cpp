// One program of each kind in the factory-user package differs from the
// installed one in a single member: a compared member gives exactly one
// modified item, a member that is never compared gives none.

#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/UpdateInterface/CustomerUpdateInfo.h"
#include "tests/Interfaces/DataInterface/TreeEdit.h"
#include "tests/Interfaces/UpdateInterface/FactoryUserBench.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace {

using updatetest::ChangeItem;
using updatetest::FactoryUserBench;
using updatetest::programKeys;

struct KindCase
{
    const char* kind;
    const char* program; // of the sample's material "Ceramic"
    QStringList compared;
    QStringList neverCompared;
};

const KindCase kCases[] = {
    {"Double", "Dentin", {"Process", "Phase2", "Enabled"}, {"NightBurn"}},
    {"Dry", "Drying", {"Process", "PreDry", "Lift"}, {"Identification", "Version"}},
    {"Press", "Pressing", {"Process", "Press", "PelletCount"}, {"NightBurn"}},
    {"Single", "Glaze", {"Process", "Clean"}, {"Process", "Burn", "PhaseDuration"}},
    {"Sinter", "Zirconia", {"Process", "Cooling", "CoolP1", "HoldTime"}, {"NightBurn"}},
};

// Another valid value: a flag turned, a number one more, a version text.
QJsonValue changed(const QJsonValue& value)
{
    if (value.isBool())
        return !value.toBool();
    if (value.isDouble())
        return value.toDouble() + 1;
    return QStringLiteral("1.2.3.4");
}

class FactoryUserKindTest : public ::testing::TestWithParam<KindCase>
{
protected:
    QList<ChangeItem> changesAfterEditing(const QStringList& member)
    {
        const bool made = bench.makePackage([&](DataStoreParser& store) {
            const QStringList keys = programKeys(store, "Ceramic", GetParam().program, member);
            ASSERT_FALSE(keys.isEmpty());
            EXPECT_EQ(keys.at(keys.size() - member.size() - 1), QString(GetParam().kind));
            const QJsonObject root = QJsonObject::fromVariantMap(store.getRootData());
            const QJsonValue before = datastoretest::treeValue(root, keys);
            ASSERT_FALSE(before.isUndefined());
            datastoretest::setTreeValue(store, keys, changed(before));
        });
        EXPECT_TRUE(made);
        EXPECT_TRUE(bench.startUp());
        return bench.changes();
    }

    FactoryUserBench bench;
};

TEST_P(FactoryUserKindTest, ComparedMemberGivesOneModifiedItem)
{
    EXPECT_EQ(changesAfterEditing(GetParam().compared),
              (QList<ChangeItem>{{CustomerUpdateInfo::CUT_Program, "Ceramic", GetParam().program, true}}));
}

TEST_P(FactoryUserKindTest, NeverComparedMemberGivesNone)
{
    EXPECT_TRUE(changesAfterEditing(GetParam().neverCompared).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, FactoryUserKindTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.kind); });

} // namespace
