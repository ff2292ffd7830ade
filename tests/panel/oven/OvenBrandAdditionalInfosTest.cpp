/*
 * Tests the QML-facing holder of extra firing details, which has six texts and two switches. Each
 * of them is a writable property with its own change signal. The tests write values through the
 * property system and through the setters, record the names of emitted signals, and check the
 * order of the class's signals, methods and properties in its meta-object.
 */
#include "panel/oven/OvenBrandAdditionalInfos.h"

#include "SignalRecorder.h"

#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QVariant>

#include <vector>

TEST(OvenBrandAdditionalInfosTest, FreshObjectHoldsEmptyTextsAndSwitchesOff)
{
    // The parent given to the constructor becomes the QObject parent, which the next line checks.
    QObject parent;
    OvenBrandAdditionalInfos infos(&parent);
    EXPECT_EQ(infos.parent(), &parent);
    for (const QString& text : {infos.getJobNumber(), infos.getJobName(), infos.getJobComment(),
                                infos.getMaterialName(), infos.getProgramName(), infos.getUserName()})
        EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(infos.getNightBrand());
    EXPECT_FALSE(infos.getFastCooldown());
}

// Through the property system as QML writes them: one signal per real change,
// the property's own one, and none for the value already held.
TEST(OvenBrandAdditionalInfosTest, EachPropertyAnnouncesOnlyRealChanges)
{
    struct Case
    {
        const char* property;
        QVariant first;
        QVariant second;
        const char* signal;
    };
    const std::vector<Case> cases = {
        {"jobNumber", "0042", "42", "brandJobNumberIsChanged"},
        {"jobName", "Crown", "crown", "brandJobNameIsChanged"},
        {"jobComment", "shade A2", "", "brandJobCommentIsChanged"},
        {"materialName", "e.max", "E.max", "brandMaterialNameIsChanged"},
        {"programName", "P1", "P2", "brandProgramNameIsChanged"},
        {"userName", "Ann", "Bob", "brandUserNameIsChanged"},
        {"nightBrand", true, false, "brandNightBrandIsChanged"},
        {"fastCooldown", true, false, "brandFastCoolDownIsChanged"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.property);
        // Each case gets a fresh object and recorder, so the recorded names hold only this
        // property's signals.
        OvenBrandAdditionalInfos infos(nullptr);
        SignalRecorder recorder(&infos);
        ASSERT_TRUE(infos.setProperty(test.property, test.first));
        // Writing the same value again must add no signal; exactly one name is recorded after both
        // writes.
        ASSERT_TRUE(infos.setProperty(test.property, test.first));
        EXPECT_EQ(recorder.names(), QStringList{test.signal});
        EXPECT_EQ(infos.property(test.property), test.first);
        // Each second value differs only slightly, by case, leading zeros or by being empty. For
        // example, "0042" then "42" must still count as a change, so the comparison is exact.
        ASSERT_TRUE(infos.setProperty(test.property, test.second));
        EXPECT_EQ(recorder.names(), (QStringList{test.signal, test.signal}));
        EXPECT_EQ(infos.property(test.property), test.second);
    }
}

TEST(OvenBrandAdditionalInfosTest, SettingTheDefaultValueAnnouncesNothing)
{
    OvenBrandAdditionalInfos infos(nullptr);
    SignalRecorder recorder(&infos);
    // The empty string and the null QString both equal the default empty text, so neither one
    // announces a change.
    infos.setJobNumber("");
    infos.setJobName(QString());
    infos.setNightBrand(false);
    infos.setFastCooldown(false);
    EXPECT_TRUE(recorder.names().isEmpty());
}

TEST(OvenBrandAdditionalInfosTest, JobNumberStaysAsTyped)
{
    OvenBrandAdditionalInfos infos(nullptr);
    // The job number is held as text, so its leading zeros survive.
    infos.setJobNumber("007");
    EXPECT_EQ(infos.getJobNumber(), "007");
}

// The QML boundary: signals, then the invokable methods, then the
// properties, each in the documented order.
TEST(OvenBrandAdditionalInfosTest, MetaObjectListsItsMembersInOrder)
{
    const QMetaObject& meta = OvenBrandAdditionalInfos::staticMetaObject;
    QStringList methods;
    // methodOffset skips the members inherited from QObject, so only this class's signals and
    // invokable methods are listed.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        methods << QString::fromLatin1(meta.method(i).methodSignature());
    const QStringList expectedMethods = {
        "brandJobNumberIsChanged()",    "brandJobNameIsChanged()",
        "brandJobCommentIsChanged()",   "brandNightBrandIsChanged()",
        "brandMaterialNameIsChanged()", "brandProgramNameIsChanged()",
        "brandUserNameIsChanged()",     "brandFastCoolDownIsChanged()",
        "setJobNumber(QString)",        "getJobNumber()",
        "setJobName(QString)",          "getJobName()",
        "setJobComment(QString)",       "getJobComment()",
        "setMaterialName(QString)",     "getMaterialName()",
        "setProgramName(QString)",      "getProgramName()",
        "setUserName(QString)",         "getUserName()",
        "setNightBrand(bool)",          "getNightBrand()",
        "setFastCooldown(bool)",        "getFastCooldown()",
    };
    EXPECT_EQ(methods, expectedMethods);

    QStringList properties;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        // Every property must be writable, as the setProperty calls in the tests above require.
        EXPECT_TRUE(property.isWritable());
        // Each entry joins the type, the name and the notify signal, so a property bound to the
        // wrong signal shows up as a mismatch.
        properties << QString("%1 %2 %3")
                          .arg(property.typeName(), property.name(),
                               QString::fromLatin1(property.notifySignal().name()));
    }
    const QStringList expectedProperties = {
        "QString jobNumber brandJobNumberIsChanged",     "QString jobName brandJobNameIsChanged",
        "QString jobComment brandJobCommentIsChanged",   "QString materialName brandMaterialNameIsChanged",
        "QString programName brandProgramNameIsChanged", "QString userName brandUserNameIsChanged",
        "bool nightBrand brandNightBrandIsChanged",      "bool fastCooldown brandFastCoolDownIsChanged",
    };
    EXPECT_EQ(properties, expectedProperties);
}
