#pragma once

#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>

class EventLog;
class QJsonArray;
class QJsonObject;
class ValidatorNode;

// One text per language code: the value type of every localised name of the
// data model. In a data tree a map is an array of pairs {"Lang": code,
// "Name": text}. Neither the two key names nor the valid codes are compiled
// in: resolveKeys takes them once per process from the schema type
// "Localisation" while the schemas are loaded; until then every code is
// invalid. A map read with an invalid or repeated code carries the error
// flag, under which it is unequal to every map, until it is written to JSON
// again. Reports are warnings of code 33 (43 while the schema is read) in
// the EventLog passed in; nothing throws. GUI thread only.
class LocalisationMap
{
public:
    LocalisationMap() = default;
    LocalisationMap(const LocalisationMap& other) = default;
    // Afterwards this map holds exactly the other's entries and error flag.
    LocalisationMap& operator=(const LocalisationMap& other);

    // False when either map carries the error flag, also for the map itself;
    // otherwise true when both hold the same codes with the same texts.
    bool operator==(const LocalisationMap& other) const;

    // Replaces the entries by the array's pairs. A pair of an invalid or
    // repeated code is dropped and sets the error flag; nothing clears it.
    void fillFromJson(const QJsonArray& array, EventLog* log);
    // Appends one pair per entry and clears the error flag; writes nothing
    // while the key names are not resolved.
    void fillJson(QJsonArray& array, EventLog* log);

    // The codes of the entries, in the map's order (refreshed on each call).
    const QStringList& getLocKeys();
    // The text of the code, without fallback or report; the invalid result
    // for an empty or missing code.
    const QString& value(const QString& lang) const;
    // The text of the code, else the English one, else the invalid result.
    const QString& get(const QString& lang, EventLog* log) const;
    // Stores or replaces the text of a valid code.
    bool insert(const QString& lang, const QString& text, EventLog* log);
    bool remove(const QString& lang, EventLog* log);
    // Writes the map to the debug log under title.
    void dump(const QString& title) const;

    bool hasError() const { return mbError; }
    const QHash<QString, QString>& entries() const { return mqhLocalisation; }

    // Takes the key names and valid codes from the first repeated node of
    // the type "Localisation" below node, once per process.
    static void resolveKeys(const ValidatorNode& node, EventLog* log);
    static bool isResolved() { return mbResolved; }
    static const QString& keyLang() { return mqsKeyLang; }
    static const QString& keyName() { return mqsKeyName; }

    // The valid language codes in the schema's order, empty until resolved.
    static QStringList mqslEnum;

private:
    static void takeLocalisationType(const ValidatorNode& node, EventLog* log);
    static void report(EventLog* log, int line, const QString& key, const QString& hint);
    void takePair(const QJsonObject& pair, EventLog* log);

    bool mbError = false;
    QHash<QString, QString> mqhLocalisation;
    QStringList mqslLocKeys;

    static const QString mqsWellKnownLocalisation;
    static QString mqsKeyLang;
    static QString mqsKeyName;
    static QStringList mqslKeys;
    static const QString mqsInvalidResult;
    static bool mbResolved;
};

Q_DECLARE_METATYPE(LocalisationMap)
