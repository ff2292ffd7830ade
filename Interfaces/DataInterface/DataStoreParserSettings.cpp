// The settings file as a whole: writing it from the settings root and
// resetting it to the presets; and the panel's clock, which QML sets through
// the same object.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "SystemAccess/FSLib/PerformanceDumper.h"
#include "panel/KxUpdater.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"
#include "platform/SystemTime.h"

#include <QDateTime>
#include <QDir>
#include <QTimeZone>
#include <QVector>
#include <QtDebug>

#include <cstdio>

namespace {

const char* const kHwclock = "/sbin/hwclock";
// hwclock waits for the next second of the hardware clock.
const int kHwclockWaitMs = 10000;

// A value of the settings that survives a reset: where it is in the tree,
// the value read there, and the text with which it is not kept (none when
// it always is).
struct KeptSetting
{
    QString path;
    QVariant value;
    bool always;
    QString unkeptText;

    bool kept() const { return always || value.toString() != unkeptText; }
};

QString elementValuePath(quint32 key)
{
    return autoGenKeyName(key) + QStringLiteral("/@");
}

// The document of the settings root as the text of its file; false when
// the serialiser failed, which leaves the text empty or incomplete.
bool serialiseSettings(GenericParser& parser, const QJsonObject& root, QString& text)
{
    return parser.iterateSerialise(text, root, OZRISpecFixed::mqsWellKnownSettingsNode) && !text.isEmpty();
}

// Replaces the settings file in one step. Without a settings folder or file
// name there is no file, never one in the current folder.
bool writeSettingsFile(const QString& folder, const QString& fileName, const QString& text)
{
    if (folder.isEmpty() || fileName.isEmpty())
        return false;
    const QByteArray bytes = text.toUtf8();
    const QString path = QDir(folder).absolutePath() + QLatin1Char('/') + fileName;
    return SaveFileAtomicHelper(path, bytes.constData(), 0, false) == 0;
}

// The hardware clock copies the system clock; every oven that holds a slot
// gets the panel's time. The tool's result does not matter.
void followSystemClock()
{
    platform::ProcessRunner::run(platform::SystemPaths::map(QString::fromLatin1(kHwclock)),
                                 {QStringLiteral("--systohc")}, kHwclockWaitMs);
    KxUpdater::instance()->setDateTimeOfAllOvens();
}

bool setPanelClock(qint64 seconds)
{
    std::printf("Setting up Clock on qLum \n");
    std::fflush(stdout);
    if (!SystemTime::SetSeconds(static_cast<time_t>(seconds)))
        return false;
    followSystemClock();
    return true;
}

} // namespace

bool DataStoreParser::saveSettings()
{
    if (mbDebug)
        qDebug("Saving: %s @ %s", qUtf8Printable(mqsSettingsFileName), qUtf8Printable(mqsSettingsFolder));
    PerformanceDumper timer("@@@ saveSettings");
    QString text;
    return serialiseSettings(*this, mRootSettings, text) &&
           writeSettingsFile(mqsSettingsFolder, mqsSettingsFileName, text);
}

// The temporary object is never boxed in: its members keep the presets, which
// its reset writes into the tree.
bool DataStoreParser::createSettings()
{
    if (mbDebug)
        qDebug("Resetting: %s @ %s", qUtf8Printable(mqsSettingsFileName), qUtf8Printable(mqsSettingsFolder));
    PerformanceDumper timer("@@@ createSettings");
    AutoGenIf_Settings presets(&mRootSettings, this, mpEventLog, nullptr, true, 0);
    QVector<KeptSetting> kept = {
        {elementValuePath(kKeySettingsCurrentPanelSerial), presets.getSettingsCurrentPanelSerial(), false,
         QStringLiteral("0")},
        {autoGenKeyName(kKeySettingsCurrentSWVersionQLumMajorVersion),
         presets.getSettingsCurrentSWVersionQLumMajorVersion(), false, QString()},
        {autoGenKeyName(kKeySettingsCurrentSWVersionQLumMinorVersion),
         presets.getSettingsCurrentSWVersionQLumMinorVersion(), false, QString()},
        {autoGenKeyName(kKeySettingsCurrentSWVersionQLumBuildDate), presets.getSettingsCurrentSWVersionQLumBuildDate(),
         false, QString()},
        {elementValuePath(kKeySettingsCurrentGuiType), presets.getSettingsCurrentGuiType(), true, QString()},
        {elementValuePath(kKeySettingsCurrentDeviceType), presets.getSettingsCurrentDeviceType(), true, QString()},
    };
    for (KeptSetting& setting : kept) {
        const QMetaType::Type type = static_cast<QMetaType::Type>(setting.value.type());
        getValue(setting.value, mRootSettings, setting.path);
        setting.value.convert(type);
    }
    presets.resetJson();
    for (const KeptSetting& setting : kept) {
        if (setting.kept())
            setValue(mRootSettings, mqsWellKnownSettingsNode, setting.path, setting.value, 0);
    }
    QString text;
    const bool serialised = serialiseSettings(*this, mRootSettings, text);
    emit xRootSettings();
    return serialised && writeSettingsFile(mqsSettingsFolder, mqsSettingsFileName, text);
}

bool DataStoreParser::setDateAndTime(QString time, QString date, QString format)
{
    std::printf("function setDateAndTime entered \n");
    std::fflush(stdout);
    const QDateTime local = QDateTime::fromString(time + QLatin1Char(' ') + date, QStringLiteral("H:mm ") + format);
    if (!local.isValid()) {
        report(false, __LINE__, QStringLiteral("setDateAndTime"), QStringLiteral("no valid date and time"));
        return false;
    }
    return setPanelClock(local.toSecsSinceEpoch());
}

// The zone only interprets the given time; the panel's own zone stays.
bool DataStoreParser::setDateAndTimeTZ(QString time, QString date, QString format, int zoneIndex)
{
    std::printf("function setDateAndTimeTZ entered \n");
    std::fflush(stdout);
    const QList<QByteArray> zones = QTimeZone::availableTimeZoneIds();
    if (zoneIndex < 0 || zoneIndex >= zones.size()) {
        report(false, __LINE__, QStringLiteral("setDateAndTimeTZ"), QStringLiteral("no such time zone"));
        return false;
    }
    const QTimeZone zone(zones.at(zoneIndex));
    if (mbDebug)
        qDebug() << "TimeZone: " << zone.id();
    const QDate day = QDate::fromString(date, format);
    const QTime clock = QTime::fromString(time, QStringLiteral("H:mm"));
    const QDateTime inZone(day, clock, zone);
    const QDateTime utc = inZone.toUTC();
    if (mbDebug) {
        qDebug() << "Time local" << inZone;
        qDebug() << "Time UTC" << utc;
    }
    // A time that does not parse would otherwise stand for midnight.
    if (!clock.isValid() || !utc.isValid()) {
        report(false, __LINE__, QStringLiteral("setDateAndTimeTZ"), QStringLiteral("no valid date and time"));
        return false;
    }
    return setPanelClock(utc.toSecsSinceEpoch());
}
