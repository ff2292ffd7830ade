/*
 * Keeps one text per language code in a hash and moves it to and from JSON arrays of two-key
 * objects. The key names, the valid codes and the resolved flag are static and shared by every
 * map; resolveKeys fills them once by walking the schema tree to a repeated Localisation node, and
 * fillFromJson, fillJson and insert depend on them. Reading goes pair by pair through takePair,
 * which drops bad pairs and sets the error flag. Lookups return references to stored texts or to
 * one static empty string, and problems go to report.
 */
#include "Interfaces/DataInterface/LocalisationMap.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/ValidatorNode.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QtDebug>

namespace {

const QString kSource = QStringLiteral("Interfaces/DataInterface/LocalisationMap");
const int kLocalisationCode = 33;
const int kSchemaLanguageCode = 43;
const QString kFallbackLanguage = QStringLiteral("en");
const QString kEmptyKey = QStringLiteral("empty key passed");
const QString kMissingLanguage = QStringLiteral("language code is missing in the map");
const QString kAlgorithmicFault = QStringLiteral("algorithmic fault");

// QML passes maps by value to and from the accessors of the data classes.
const int kMetaTypeId = qRegisterMetaType<LocalisationMap>("LocalisationMap");

} // namespace

QStringList LocalisationMap::mqslEnum;
const QString LocalisationMap::mqsWellKnownLocalisation = QStringLiteral("Localisation");
// These are defaults until takeLocalisationType replaces them with the schema's part names.
QString LocalisationMap::mqsKeyLang = QStringLiteral("Lang");
QString LocalisationMap::mqsKeyName = QStringLiteral("Name");
QStringList LocalisationMap::mqslKeys;
// Static, so the reference returned for a missing code stays valid for the whole process.
const QString LocalisationMap::mqsInvalidResult;
bool LocalisationMap::mbResolved = false;

// The cached key list is not copied; getLocKeys rebuilds it on each call.
LocalisationMap& LocalisationMap::operator=(const LocalisationMap& other)
{
    mqhLocalisation = other.mqhLocalisation;
    mbError = other.mbError;
    return *this;
}

bool LocalisationMap::operator==(const LocalisationMap& other) const
{
    if (mbError || other.mbError)
        return false;
    return mqhLocalisation == other.mqhLocalisation;
}

void LocalisationMap::fillFromJson(const QJsonArray& array, EventLog* log)
{
    // Only the entries are cleared, so an error flag from an earlier read survives a clean one. A
    // non-object element is reported but does not set the flag.
    mqhLocalisation.clear();
    for (const QJsonValue& element : array) {
        if (element.isObject())
            takePair(element.toObject(), log);
        else
            report(log, __LINE__, QStringLiteral("fillFromJson"), QStringLiteral("localisation invalid object"));
    }
}

void LocalisationMap::takePair(const QJsonObject& pair, EventLog* log)
{
    QString lang;
    QString text;
    for (auto it = pair.constBegin(); it != pair.constEnd(); ++it) {
        const QString key = it.key();
        // Before resolution mqslKeys is empty, so every key is reported here, lang stays empty and
        // the pair ends in the error flag.
        if (!mqslKeys.contains(key))
            report(log, __LINE__, key, kAlgorithmicFault);
        else if (key == mqsKeyLang)
            lang = it.value().toString();
        else if (key == mqsKeyName)
            text = it.value().toString();
        else
            report(log, __LINE__, key, QStringLiteral("localisation match failed"));
    }
    // A pair without a code part leaves lang empty, which indexOf misses. A pair without a text
    // part stores an empty text: a lone code part de, with de among the codes, stores de with no
    // text.
    const int known = mqslEnum.indexOf(lang);
    if (known < 0) {
        report(log, __LINE__, lang, QStringLiteral("localisation enum missed"));
        mbError = true;
    } else if (mqhLocalisation.contains(lang)) {
        report(log, __LINE__, lang, QStringLiteral("localisation duplicate"));
        mbError = true;
    } else {
        // The code is stored as the list's text: every map of a list shares it.
        mqhLocalisation.insert(mqslEnum.at(known), text);
    }
}

void LocalisationMap::fillJson(QJsonArray& array, EventLog* log)
{
    // Without two resolved key names no pair can be written; the array and the error flag stay as
    // they were.
    if (mqslKeys.size() < 2) {
        report(log, __LINE__, QStringLiteral("fillJson"), kAlgorithmicFault);
        return;
    }
    // Pairs are appended after what the array already holds, in the hash's arbitrary order.
    for (auto it = mqhLocalisation.constBegin(); it != mqhLocalisation.constEnd(); ++it)
        array.append(QJsonObject{{mqsKeyLang, it.key()}, {mqsKeyName, it.value()}});
    mbError = false;
}

const QStringList& LocalisationMap::getLocKeys()
{
    // Kept in a member so the returned reference outlives the call; the next call changes it.
    mqslLocKeys = mqhLocalisation.keys();
    return mqslLocKeys;
}

const QString& LocalisationMap::value(const QString& lang) const
{
    const auto it = mqhLocalisation.constFind(lang);
    return it == mqhLocalisation.constEnd() ? mqsInvalidResult : *it;
}

const QString& LocalisationMap::get(const QString& lang, EventLog* log) const
{
    if (lang.isEmpty()) {
        report(log, __LINE__, QStringLiteral("get"), kEmptyKey);
        return mqsInvalidResult;
    }
    // Example: with de and en stored, get(fr) returns the en text without a report; with only de
    // stored it reports fr and returns the empty result.
    auto it = mqhLocalisation.constFind(lang);
    if (it == mqhLocalisation.constEnd())
        it = mqhLocalisation.constFind(kFallbackLanguage);
    if (it == mqhLocalisation.constEnd()) {
        report(log, __LINE__, lang, kMissingLanguage);
        return mqsInvalidResult;
    }
    return *it;
}

bool LocalisationMap::insert(const QString& lang, const QString& text, EventLog* log)
{
    if (lang.isEmpty()) {
        report(log, __LINE__, QStringLiteral("insert"), kEmptyKey);
        return false;
    }
    // Before resolution mqslEnum is empty, so every code is refused. A held code has its text
    // replaced without a report or the error flag, unlike in takePair.
    if (!mqslEnum.contains(lang)) {
        report(log, __LINE__, lang, QStringLiteral("language code is not a valid enumeration"));
        return false;
    }
    mqhLocalisation.insert(lang, text);
    return true;
}

bool LocalisationMap::remove(const QString& lang, EventLog* log)
{
    if (lang.isEmpty()) {
        report(log, __LINE__, QStringLiteral("remove"), kEmptyKey);
        return false;
    }
    if (mqhLocalisation.remove(lang) == 0) {
        report(log, __LINE__, lang, kMissingLanguage);
        return false;
    }
    return true;
}

void LocalisationMap::dump(const QString& title) const
{
    qDebug("LocalisationMap:\t[%s]", title.toUtf8().constData());
    if (!mqslKeys.isEmpty()) {
        qDebug("JSON key pair:\t'%s', '%s'", mqsKeyLang.toUtf8().constData(), mqsKeyName.toUtf8().constData());
        const QString codes =
            mqslEnum.isEmpty() ? QString() : QLatin1Char('[') + mqslEnum.join(QLatin1Char('|')) + QLatin1Char(']');
        qDebug("Valid language keys:\t%s", codes.toUtf8().constData());
    }
    for (auto it = mqhLocalisation.constBegin(); it != mqhLocalisation.constEnd(); ++it)
        qDebug("\t[%s]\t\"%s\"", it.key().toUtf8().constData(), it.value().toUtf8().constData());
}

void LocalisationMap::resolveKeys(const ValidatorNode& node, EventLog* log)
{
    if (mbResolved)
        return;
    const XValueDescriptor& descriptor = node.mDescriptor;
    // A matching node ends the descent here; its children are not searched.
    if (descriptor.mbAssigned && descriptor.mbArray && descriptor.mqsOrigType == mqsWellKnownLocalisation) {
        takeLocalisationType(node, log);
        return;
    }
    // Children come in hash order, so among several Localisation nodes the one used depends on
    // that order. A node that resolved nothing leaves the flag false, and the search goes on with
    // the next sibling.
    for (auto it = node.mqhashChildren.constBegin(); it != node.mqhashChildren.constEnd() && !mbResolved; ++it)
        resolveKeys(*it, log);
}

// The part with an enumeration is the language code, the other the text.
void LocalisationMap::takeLocalisationType(const ValidatorNode& node, EventLog* log)
{
    if (!mqslEnum.isEmpty())
        return;
    if (mqslKeys.isEmpty())
        mqslKeys = node.mqhashChildren.keys();
    if (mqslKeys.isEmpty())
        return;
    if (mqslKeys.size() != 2 && log) {
        log->addWarning(kSchemaLanguageCode, kSource, __LINE__, mqsWellKnownLocalisation,
                        QStringLiteral("fuzzy code and now a mistake may result"));
    }
    // A part with an enumeration becomes the code part and any other part the text part; with more
    // than two parts, the last one in hash order wins each role.
    for (const QString& name : qAsConst(mqslKeys)) {
        const auto child = node.mqhashChildren.constFind(name);
        // A part that is missing here or unassigned is skipped, so its role keeps its earlier
        // name.
        if (child == node.mqhashChildren.constEnd() || !child->mDescriptor.mbAssigned)
            continue;
        const XValueDescriptor& part = child->mDescriptor;
        if (part.mqslEnumeration.isEmpty()) {
            mqsKeyName = name;
        } else {
            mqslEnum = part.mqslEnumeration;
            mqsKeyLang = name;
        }
    }
    // Set whatever the loop found; every later resolveKeys call returns at once.
    mbResolved = true;
}

void LocalisationMap::report(EventLog* log, int line, const QString& key, const QString& hint)
{
    if (log)
        log->addWarning(kLocalisationCode, kSource, line, key, hint);
}
