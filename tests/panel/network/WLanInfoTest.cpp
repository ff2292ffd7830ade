/*
 * Checks WLanInfo's key-management enum and its text conversions through WLanInterface's static
 * helpers, the change-only signalling of a setter, and how both classes appear to QML and to Qt's
 * meta-object system. The text tests run both ways: keyMgmtToText over every enum value plus one
 * out of range, and textToKeyMgmt over single daemon words and inputs that fall back to
 * KEY_MGMT_NONE. The meta-object tests pin the exact names and order of properties, signals and
 * invokable getters, so adding, removing or reordering a Q_PROPERTY, signal or Q_INVOKABLE in
 * either class makes them fail.
 */
#include "panel/network/WLanInfo.h"

#include "panel/network/WLanInterface.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlEngine>

#include <memory>

#include <gtest/gtest.h>

namespace {
// One row of the key table: the raw integer that is cast to WlanKeys and the text expected back
// for it.
struct KeyCase
{
    int key;
    const char* text;
};

// The mapping is not one-to-one: 6 and 8 both expect "CCMP", 7 and 9 both "TKIP". The value 99
// lies outside the twelve enumerators and expects "invalid".
const KeyCase kKeyCases[] = {
    {0, "NONE"},   {1, "IEEE8021X"}, {2, "WPA-PSK"}, {3, "WPA-EAP"}, {4, "WPA"},     {5, "WPA2"}, {6, "CCMP"},
    {7, "TKIP"},   {8, "CCMP"},      {9, "TKIP"},    {10, "WEP104"}, {11, "WEP40"}, {99, "invalid"},
};

TEST(WLanInfoTest, KeyValuesAndTheirTexts)
{
    for (const KeyCase& keyCase : kKeyCases) {
        // The cast lets an undeclared value such as 99 reach the converter, and streaming the key
        // names the failing row in the test output.
        EXPECT_EQ(WLanInterface::keyMgmtToText(static_cast<WLanInfo::WlanKeys>(keyCase.key)),
                  QString::fromLatin1(keyCase.text))
            << keyCase.key;
    }
}

TEST(WLanInfoTest, DaemonTextsMapBackToTheGroupValuesOrNone)
{
    // Only an exact single word maps back. "CCMP" gives the group value, not one of the key values
    // that also print as CCMP. A space-separated pair, lower case and an empty string all give
    // KEY_MGMT_NONE.
    const QList<QPair<QString, int>> cases = {
        {QStringLiteral("CCMP"), WLanInfo::GROUP_CCMP},
        {QStringLiteral("TKIP"), WLanInfo::GROUP_TKIP},
        {QStringLiteral("WPA-PSK"), WLanInfo::KEY_MGMT_WPA_PSK},
        {QStringLiteral("WEP40"), WLanInfo::GROUP_WEP40},
        {QStringLiteral("WPA-PSK WPA-EAP"), WLanInfo::KEY_MGMT_NONE},
        {QStringLiteral("wpa-psk"), WLanInfo::KEY_MGMT_NONE},
        {QString(), WLanInfo::KEY_MGMT_NONE},
    };
    for (const auto& textCase : cases)
        EXPECT_EQ(WLanInterface::textToKeyMgmt(textCase.first), textCase.second) << textCase.first.toStdString();
}

TEST(WLanInfoTest, SettersSignalOnlyChanges)
{
    WLanInfo info;
    int changes = 0;
    // The counter shows that the second setSignalLevel(-50), which does not change the value,
    // emits nothing. The defaults checked are -1 for signal level and network id, and
    // KEY_MGMT_NONE for key management.
    QObject::connect(&info, &WLanInfo::signalLevelIsChanged, [&] { ++changes; });
    EXPECT_EQ(info.getSignalLevel(), -1);
    info.setSignalLevel(-50);
    info.setSignalLevel(-50);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(info.getNetworkId(), -1);
    EXPECT_EQ(info.getKeymgmt(), WLanInfo::KEY_MGMT_NONE);
}

TEST(WLanInfoTest, QmlCannotCreateTheType)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The inline source has an empty URL. The test expects WlanSupport to be uncreatable: create
    // returns null, and the first error's description contains "unexpected error".
    component.setData("import WlanSupport 1.0\nWlanSupport {}\n", QUrl());
    std::unique_ptr<QObject> object(component.create());
    EXPECT_EQ(object, nullptr);
    ASSERT_FALSE(component.errors().isEmpty());
    EXPECT_TRUE(component.errors().first().description().contains(QStringLiteral("unexpected error")))
        << component.errorString().toStdString();
}

TEST(WLanInfoTest, QmlReadsTheKeyValues)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // An enum value can still be read through the uncreatable type's name. KEY_MGMT_WPA_PSK reads
    // as 2, which matches the table row {2, "WPA-PSK"}.
    component.setData("import QtQml 2.15\nimport WlanSupport 1.0\n"
                      "QtObject { property int key: WlanSupport.KEY_MGMT_WPA_PSK }\n",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_NE(object, nullptr) << component.errorString().toStdString();
    EXPECT_EQ(object->property("key").toInt(), 2);
    // The id stored in WlanKeys_QTypeId must be the one QMetaType finds under the class-qualified
    // name, which shows the enum is registered under that exact name.
    EXPECT_EQ(QMetaType::type("WLanInfo::WlanKeys"), WLanInfo::WlanKeys_QTypeId);
}

// Collects the signatures of one method kind that the class declares itself. Starting at
// methodOffset skips inherited QObject methods such as destroyed(), so lists keep declaration
// order and contain only the class's own members.
QStringList methodsOfType(const QMetaObject& meta, QMetaMethod::MethodType type)
{
    QStringList names;
    for (int index = meta.methodOffset(); index < meta.methodCount(); ++index) {
        if (meta.method(index).methodType() == type)
            names.append(QString::fromLatin1(meta.method(index).methodSignature()));
    }
    return names;
}

TEST(WLanInfoTest, MetaObjectHasSevenPropertiesSignalsAndGetters)
{
    const QMetaObject& meta = WLanInfo::staticMetaObject;
    QStringList properties;
    // propertyOffset likewise skips the inherited objectName property.
    for (int index = meta.propertyOffset(); index < meta.propertyCount(); ++index)
        properties.append(QString::fromLatin1(meta.property(index).name()));
    EXPECT_EQ(properties, QStringList({"networkId", "bssid", "freq", "signallevel", "flags", "ssid", "keymgmt"}));
    EXPECT_EQ(methodsOfType(meta, QMetaMethod::Signal),
              QStringList({"networkIdIsChanged()", "bssidIsChanged()", "freqIsChanged()", "signalLevelIsChanged()",
                           "flagsIsChanged()", "ssidIsChanged()", "keymgmtIsChanged()"}));
    EXPECT_EQ(methodsOfType(meta, QMetaMethod::Method),
              QStringList({"getNetworkId()", "getBssid()", "getFreq()", "getSignalLevel()", "getFlags()", "getSsid()",
                           "getKeymgmt()"}));
    // The getters count as invokable methods, not slots, and the class declares no slot at all.
    EXPECT_TRUE(methodsOfType(meta, QMetaMethod::Slot).isEmpty());
    // Twelve enumerators, one for each in-range row 0 to 11 of the key table.
    EXPECT_EQ(meta.enumerator(meta.indexOfEnumerator("WlanKeys")).keyCount(), 12);
}

TEST(WLanInterfaceMetaObjectTest, EightPropertiesAndEightSignals)
{
    const QMetaObject& meta = WLanInterface::staticMetaObject;
    QStringList properties;
    for (int index = meta.propertyOffset(); index < meta.propertyCount(); ++index)
        properties.append(QString::fromLatin1(meta.property(index).name()));
    EXPECT_EQ(properties,
              QStringList({"scannedWlanList", "configuredWlanList", "wlanState", "currentNetworkId",
                           "currentSignalLevel", "lastWlanMessage", "wlanStickAvailable", "wlanActivated"}));
    EXPECT_EQ(methodsOfType(meta, QMetaMethod::Signal),
              QStringList({"scannedWlanListChanged()", "configuredWlanListChanged()", "wlanStateChanged()",
                           "currentNetworkIdChanged()", "currentSignalLevelChanged()", "lastWlanMessageChanged()",
                           "wlanStickAvailableChanged()", "wlanActivatedChanged()"}));
    // WlanMessage must have eleven keys, and its stored type id must match the one registered
    // under the qualified name.
    EXPECT_EQ(meta.enumerator(meta.indexOfEnumerator("WlanMessage")).keyCount(), 11);
    EXPECT_EQ(QMetaType::type("WLanInterface::WlanMessage"), WLanInterface::WlanMessage_QTypeId);
    // indexOfMethod returns -1 when absent. configureNetwork must be invokable with the enum
    // parameter spelled with its class qualifier.
    EXPECT_GE(meta.indexOfMethod("configureNetwork(int,QString,QString,WLanInfo::WlanKeys)"), 0);
}
} // namespace
