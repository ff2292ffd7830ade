// The data store's start-up over a copy of the panel's sample data, laid out
// as the demonstration lays it out: the built schema folder (with the
// thresholds beside the set) and the sample's "system" folder.

#include "Interfaces/DataInterface/DataStoreAccess.h"

#include "Interfaces/DataInterface/PresentationProperties.h"
#include "Interfaces/DataInterface/ThreshholdHandler.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/support/ProgramDocument.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QQmlEngine>
#include <QXmlStreamReader>

namespace {

using datastoretest::loggedEntries;
using datastoretest::StoreRoot;
using testsupport::ExpectedEntry;
using testsupport::ProgramDocument;

// The thresholds file's entries: key -> [minimum, maximum].
QMap<QString, QList<int>> sampleThresholds(const QString& path)
{
    // Keys map to [minimum, maximum]; a key repeated in the file keeps its last pair, and a
    // missing or non-numeric attribute reads as 0.
    QMap<QString, QList<int>> thresholds;
    QFile file(path);
    // An unreadable file gives an empty map, which the test then refuses, so a missing thresholds
    // file cannot pass silently.
    if (!file.open(QIODevice::ReadOnly))
        return thresholds;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        // Walks every token at any depth; only start elements named RelatedValue add entries.
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("RelatedValue")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            thresholds[attributes.value("Key").toString()] = {attributes.value("Minimum").toInt(),
                                                              attributes.value("Maximum").toInt()};
        }
    }
    return thresholds;
}

TEST(DataStoreSampleLoadTest, SampleDataLoadsWithoutAnError)
{
    StoreRoot root;
    // The stored program goes in before start-up so that the load picks it up; its pre-dry
    // temperature of 450 is read back at the end.
    root.copySampleSystem();
    ASSERT_TRUE(root.write(ProgramDocument::storedFileRelativePath(2),
                           ProgramDocument::storedFileText("Single", ProgramDocument::sampleCurve(450))));
    QQmlEngine engine;
    DataStoreAccess access(&engine);
    // Capturing starts after the access object is built, so only messages from init and later are
    // checked for errors.
    testsupport::QtMessageCapture messages;
    ASSERT_TRUE(root.init(access));
    for (const ExpectedEntry& entry : loggedEntries(messages.messages()))
        EXPECT_NE(entry.level, 'E') << entry;
    // Init registers this instance as the static one.
    EXPECT_EQ(DataStoreAccess::mpMyselfDSA, &access);

    DataStoreParser& store = *access.getDataStoreParser();
    QStringList codes = store.userList().mqslOrder;
    // Sorted so the check does not depend on the load order of the user list.
    codes.sort();
    EXPECT_EQ(codes, (QStringList{"Labor", "OZRI"}));
    const PresentationProperties* factory = store.userList().find(QStringLiteral("OZRI"), true);
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(factory->property("readOnly").toBool());
    EXPECT_FALSE(factory->property("hiddenEnable").toBool());

    // The settings tree nests Settings, then Current; DefaultUser is itself a map whose "@" entry
    // holds the user code.
    const QVariantMap current = store.getRootSettings().value("Settings").toMap().value("Current").toMap();
    EXPECT_EQ(current.value("SoundLevel").toInt(), 60);
    EXPECT_EQ(current.value("Language").toString(), "en");
    EXPECT_EQ(current.value("DefaultUser").toMap().value("@").toString(), "Labor");
    EXPECT_EQ(store.getGuiType(), 1);
    EXPECT_EQ(store.getDeviceType(), "Prestiva");
    // The loaded level 60, not the preset 80 (186).
    EXPECT_EQ(root.amixerCalls(), QStringList{"sset Master 180"});

    // The validator must have built a threshold handler from the schema folder for the loop below
    // to compare against.
    const ThreshholdHandler* thresholds = store.validator().mpThreshholdHandler;
    ASSERT_NE(thresholds, nullptr);
    const QMap<QString, QList<int>> sample =
        sampleThresholds(root.path(StoreRoot::mcqsSchemes + QStringLiteral("/Thresholds.xml")));
    ASSERT_FALSE(sample.isEmpty());
    for (auto entry = sample.begin(); entry != sample.end(); ++entry) {
        // With true the handler must return the file's minimum, with false its maximum, for every
        // key in the file.
        EXPECT_EQ(thresholds->getThreshold(entry.key(), -1, true), entry.value().at(0)) << entry.key().toStdString();
        EXPECT_EQ(thresholds->getThreshold(entry.key(), -1, false), entry.value().at(1)) << entry.key().toStdString();
    }

    // Both checks run on the freshly loaded store, covering settings and user data separately.
    EXPECT_TRUE(store.validateSettings());
    EXPECT_TRUE(store.validateData());

    // Index 2 is the slot the program file was written to before start-up.
    EXPECT_EQ(store.getStoreCurveNameAt(2), "Single");
    ASSERT_NE(store.getStoreSingleCurveAt(2), nullptr);
    EXPECT_EQ(store.getStoreSingleCurveAt(2)->getMaterialListProgramSingleProcessPreDryTempP1(), 450);
}

} // namespace
