// The stored running programs filled from the shadow copy over the sample
// data: the push into a slot, the slot's file written atomically and read
// back by the start-up of a fresh store, the slot's program, user and
// material, and the release of every program object with the store.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "tests/Interfaces/DataInterface/SampleStore.h"
#include "tests/Interfaces/DataInterface/StoreSignalRecorder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/ProgramDocument.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>

#include <memory>

namespace {

using datastoretest::SampleStore;
using datastoretest::storeEntry;
using datastoretest::StoreSignalRecorder;
using testsupport::ExpectedEntry;
using testsupport::ProgramDocument;

const QString kFatalError = QStringLiteral("FATAL ERROR!");

class DataStoreParserProgramStorePushTest : public ::testing::Test
{
protected:
    // The slots' folder lies below "/ovendata", which the panel's platform
    // provides.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(sample.root.path(QStringLiteral("ovendata"))));
        ASSERT_TRUE(sample.load());
    }

    DataStoreParser& store() { return sample.store(); }

    bool select(const char* user, const char* material, const char* program)
    {
        return store().setSelectedUser(QString::fromUtf8(user)) &&
               store().setSelectedMaterial(QString::fromUtf8(material)) &&
               store().setSelectedProgram(QString::fromUtf8(program));
    }

    QString slotFile(int position) const
    {
        return sample.root.path(ProgramDocument::storedFileRelativePath(position));
    }

    QQmlEngine engine;
    SampleStore sample{&engine};
};

// The slot holds {user node: {"_MaterialCollection": [{"Code", "List":
// {"Program": [{kind: kind object}]}}]}}, the copy's kind object as the
// copy's document holds it; pushing writes no file and emits nothing.
TEST_F(DataStoreParserProgramStorePushTest, APushPutsTheCopyIntoTheSlot)
{
    ASSERT_TRUE(select("Labor", "Layering", "Wash"));
    const QVariantMap copy = store().getShadowProgramCopy();
    StoreSignalRecorder recorder(store());
    EXPECT_TRUE(store().pushSelectedProgramCopyAt(2));
    EXPECT_TRUE(recorder.fired.isEmpty());
    EXPECT_FALSE(QFile::exists(slotFile(2)));
    EXPECT_EQ(store().getProgramStoreAt(2), copy);
    EXPECT_EQ(store().getStoreCurveNameAt(2), QStringLiteral("Single"));
    EXPECT_TRUE(store().isStoreSingleCurveAt(2));
    EXPECT_EQ(store().getStoreCurveUserCode(2), QStringLiteral("Labor"));
    EXPECT_EQ(store().getStoreCurveMatCode(2), QStringLiteral("Layering"));
    AutoGenIf_Single* slotCurve = store().getStoreSingleCurveAt(2);
    ASSERT_NE(slotCurve, nullptr);
    EXPECT_NE(slotCurve, store().getCurrentCopySingleCurve());
    EXPECT_EQ(slotCurve->getMaterialListProgramSingleIdentificationCode(), QStringLiteral("Wash"));
    EXPECT_EQ(slotCurve->property("userNode").toString(), QStringLiteral("Labor"));
    EXPECT_TRUE(store().getProgramStoreAt(0).isEmpty());
    EXPECT_EQ(store().getStoreCurveUserCode(0), QStringLiteral(""));
    EXPECT_EQ(store().getStoreCurveMatCode(0), QStringLiteral(""));
    EXPECT_TRUE(sample.takeEntries().isEmpty());
}

// A second push replaces the slot's program and document.
TEST_F(DataStoreParserProgramStorePushTest, PushingTwiceReplaces)
{
    ASSERT_TRUE(select("Labor", "Layering", "Wash"));
    ASSERT_TRUE(store().pushSelectedProgramCopyAt(1));
    ASSERT_TRUE(select("OZRI", "Ceramic", "Drying"));
    EXPECT_TRUE(store().pushSelectedProgramCopyAt(1));
    EXPECT_EQ(store().getStoreCurveNameAt(1), QStringLiteral("Dry"));
    EXPECT_FALSE(store().isStoreSingleCurveAt(1));
    EXPECT_EQ(store().getStoreSingleCurveAt(1), nullptr);
    ASSERT_NE(store().getStoreDryCurveAt(1), nullptr);
    EXPECT_EQ(store().getProgramStoreAt(1).keys(), QStringList{"Dry"});
    EXPECT_EQ(store().getStoreCurveUserCode(1), QStringLiteral("OZRI"));
    EXPECT_EQ(store().getStoreCurveMatCode(1), QStringLiteral("Ceramic"));
    ASSERT_TRUE(store().saveProgramStoreAt(1));
    QFile file(slotFile(1));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(saved.keys(), QStringList{"Ozri"});
    const QJsonArray materials = saved.value("Ozri").toObject().value("_MaterialCollection").toArray();
    ASSERT_EQ(materials.size(), 1);
    const QJsonArray programs = materials.at(0).toObject().value("List").toObject().value("Program").toArray();
    ASSERT_EQ(programs.size(), 1);
    EXPECT_EQ(programs.at(0).toObject().keys(), QStringList{"Dry"});
}

// Slots outside 0 to 3, a missing copy: reported, no slot changes. The save
// reports its out-of-range slot under the slot reading's key.
TEST_F(DataStoreParserProgramStorePushTest, RefusedPushesAndSavesChangeNoSlot)
{
    EXPECT_FALSE(store().pushSelectedProgramCopyAt(0));
    ASSERT_TRUE(select("Labor", "Layering", "Wash"));
    ASSERT_TRUE(store().pushSelectedProgramCopyAt(3));
    for (int position : {4, -1}) {
        EXPECT_FALSE(store().pushSelectedProgramCopyAt(position));
        EXPECT_FALSE(store().saveProgramStoreAt(position));
        EXPECT_TRUE(store().getProgramStoreAt(position).isEmpty());
        EXPECT_EQ(store().getStoreCurveUserCode(position), QStringLiteral(""));
        EXPECT_EQ(store().getStoreCurveMatCode(position), QStringLiteral(""));
    }
    for (int position = 0; position < 3; ++position)
        EXPECT_EQ(store().getStoreCurveNameAt(position), QStringLiteral(""));
    EXPECT_EQ(store().getStoreCurveNameAt(3), QStringLiteral("Single"));
    const ExpectedEntry push = storeEntry('E', "pushSelectedProgramCopyAt", kFatalError);
    const ExpectedEntry slot = storeEntry('E', "getProgramStoreAt", kFatalError);
    EXPECT_EQ(sample.takeEntries(), (QList<ExpectedEntry>{push, push, slot, slot, push, slot, slot}));
}

// An empty slot is not saved: false, no report, no file.
TEST_F(DataStoreParserProgramStorePushTest, SavingAnEmptySlotWritesNothing)
{
    EXPECT_FALSE(store().saveProgramStoreAt(0));
    EXPECT_FALSE(QFile::exists(slotFile(0)));
    EXPECT_TRUE(sample.takeEntries().isEmpty());
}

// A fresh store's start-up in a child reads the saved slot back with the
// same program, user and material.
TEST_F(DataStoreParserProgramStorePushTest, ASavedSlotComesBackWithAFreshStore)
{
    ASSERT_TRUE(select("Labor", "Zirconia", "Classic"));
    ASSERT_TRUE(store().pushSelectedProgramCopyAt(0));
    ASSERT_TRUE(store().saveProgramStoreAt(0));
    EXPECT_FALSE(QFile::exists(slotFile(0) + QStringLiteral(".tmp")));
    const QVariantMap program = store().getProgramStoreAt(0);
    QJsonObject kindObject;
    store().getStoreSinterCurveAt(0)->readCurveObject(kindObject);
    const platform::ProcessResult run = testsupport::ChildProcess::run(
        [this, &program, &kindObject] {
            QQmlEngine childEngine;
            DataStoreAccess childAccess(&childEngine);
            if (!sample.root.init(childAccess))
                return 1;
            DataStoreParser& fresh = *childAccess.getDataStoreParser();
            QJsonObject freshKind;
            if (AutoGenIf_Sinter* curve = fresh.getStoreSinterCurveAt(0))
                curve->readCurveObject(freshKind);
            const bool same = fresh.getStoreCurveNameAt(0) == QStringLiteral("Sinter") &&
                              fresh.getStoreCurveUserCode(0) == QStringLiteral("Labor") &&
                              fresh.getStoreCurveMatCode(0) == QStringLiteral("Zirconia") &&
                              fresh.getProgramStoreAt(0) == program && freshKind == kindObject;
            return same ? 0 : 2;
        },
        testsupport::hangBoundMs());
    EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
}

// The store's destruction frees the copy and the slots' programs (the leak
// checker sees any left) and emits nothing.
TEST_F(DataStoreParserProgramStorePushTest, DestroyingTheStoreFreesCopyAndSlotsSilently)
{
    QQmlEngine ownEngine;
    auto own = std::make_unique<SampleStore>(&ownEngine);
    ASSERT_TRUE(QDir().mkpath(own->root.path(QStringLiteral("ovendata"))));
    ASSERT_TRUE(own->load());
    DataStoreParser& parser = own->store();
    ASSERT_TRUE(parser.setSelectedUser(QStringLiteral("Labor")) &&
                parser.setSelectedMaterial(QStringLiteral("Layering")) &&
                parser.setSelectedProgram(QStringLiteral("Dentin")));
    ASSERT_TRUE(parser.pushSelectedProgramCopyAt(0));
    ASSERT_TRUE(parser.pushSelectedProgramCopyAt(3));
    ASSERT_NE(parser.getCurrentProgramCopy(), nullptr);
    int copySignals = 0;
    QObject::connect(&parser, &DataStoreParser::xShadowProgramCopy, [&copySignals] { ++copySignals; });
    own.reset();
    EXPECT_EQ(copySignals, 0);
}

} // namespace
