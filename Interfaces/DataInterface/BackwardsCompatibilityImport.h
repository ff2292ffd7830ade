#pragma once

#include "DataKeeping/Access/XParseWorkTags.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <boost/property_tree/ptree.hpp>

#include <array>

class DataStoreParser;
class EventLog;
class GenericParser;
class OZRISortedList;
class QObject;
struct OldProgramKindRow;

// The previous product generation's export files: their vocabulary, the
// per-language translation catalogues that their "#" names point into, the
// icon tables and value mappings, and the conversion of one old file into a
// JSON tree of the form the old-format importers read. Made for one intake
// and dropped after it; the constructor reads every catalogue anew. Structural
// faults of an old file are errors of code 31 in the EventLog; the faulty
// level stays as it was and the conversion goes on. GUI thread only.
class BackwardsCompatibilityImport : private XParseWorkTags
{
public:
    // None of the pointers is owned. The store derives from the data engine
    // privately, so it hands its engine in beside itself; convert reads the
    // old file through it.
    BackwardsCompatibilityImport(DataStoreParser* parser, GenericParser* engine, EventLog* eventLog);
    ~BackwardsCompatibilityImport();

    BackwardsCompatibilityImport(const BackwardsCompatibilityImport&) = delete;
    BackwardsCompatibilityImport& operator=(const BackwardsCompatibilityImport&) = delete;

    // The text of a "#" key in the catalogue of the language index, else in
    // the English one, else the key without its "#". A key without "#" is
    // returned as it is.
    QString translate(unsigned language, const QString& key) const;
    // The old file at path (already re-encoded to UTF-8) as the exported
    // object: named values as members, lists as {"size", <list name>}.
    QJsonObject convert(const QString& path);

    // The importers of converted trees (compiled with the store, whose data
    // root, lists and files they change). A new user with its materials and
    // programs below userRoot, saved with every user of "ul"; a material
    // appended to the user object with its programs (index -1 appends); a
    // program appended to a material of the user object. Each adds its entry
    // to list and is true when it did.
    bool importUser(const QString& userRoot, const QJsonObject& oldUser);
    bool importMaterial(OZRISortedList& list, QJsonObject& user, const QString& userRoot, const QString& node,
                        const QJsonObject& oldMaterial, int index);
    bool importProgram(OZRISortedList& list, QJsonObject& user, const QString& node, int materialIndex,
                       const QJsonObject& oldProgram, int index);
    // An old name as a code: in the local 8-bit encoding every byte with the
    // high bit set becomes "x", then everything but ASCII letters, digits
    // and white space goes, and every space.
    static QString cleanName(const QString& oldName);

    // "ModeA", "ModeB", "ModeC" by the first mode set, else "none".
    static QString coolingModeName(bool mode1, bool mode2, bool mode3);
    // "Level2" for 2, else "Level1".
    static QString pressureLevelName(int level);
    // The template code of an old curve type; empty when unknown.
    static QString programKindName(int curveType);

    // New icon and background of an old icon type; empty when not listed.
    QString icon(int oldIconType) const { return mqhIcon.value(oldIconType); }
    QString background(int oldIconType) const { return mqhBackground.value(oldIconType); }

    static const QString mcqsOldUserModel;
    static const QString mcqsOldUsersBranch;
    static const QString mcqsOldUser;
    static const QString mcqsOldMaterialsBranch;
    static const QString mcqsOldMaterial;
    static const QString mcqsOldProgramBranch;
    static const QString mcqsOldProgram;
    static const QString mcqsOldDualHeat;
    static const QString mcqsOldSinter;
    static const QString mcqsOldPress;
    static const QString mcqsOldDry;
    static const QString mcqsOldDataClass;
    static const QString mcqsOldDataList;
    static const QString mcqsOldNameKey;
    static const QString mcqsOldValueKey;
    static const QString mcqsOldDataKey;
    static const QString mcqsOldSizeKey;
    static const QString mcqsOldTypeKey;
    static const QString mcqsOldIconTypeKey;
    static const QString mcqsOldRootKey;
    static const QString mcqsOldBackgroundKey;
    static const QString mcqsOldPasswordKey;
    // The catalogue folder before the system root is put in front.
    static const QString oldTranslationsPath;

    static const unsigned englishIndex = 2;
    static const int maximumDepth = 64;

private:
    static const std::size_t languageCount = 18;

    void loadTranslations();
    void fillIconTables();
    QString lookUp(std::size_t language, const QString& name) const;

    void flattenClassTree(QJsonObject& object, QJsonObject& scratch, const QString& path, int depth);
    void flattenDataClass(QJsonObject& object, QJsonObject& scratch, const QString& path, int depth);
    QJsonObject flattenMembers(const QJsonObject& object, const QString& path, int depth);
    void takeNamedValue(QJsonObject& rebuilt, QJsonObject& entry, const QJsonObject& scratch, const QString& path);
    void renameClassMembers(QJsonObject& object, QJsonObject& scratch, const QString& path, int depth);
    QJsonObject renameMembers(const QJsonObject& object, const QString& path, int depth);
    bool withinDepth(const QString& path, int depth);
    void reportFault(const QString& key, const QString& hint);

    bool writeNewUser(QJsonObject& userObject, QString node, const QString& code, const QString& userRoot,
                      const QJsonObject& oldUser);
    bool importMaterials(QJsonObject& userObject, const QString& userRoot, const QString& node,
                         const QJsonObject& oldUser);
    bool writeNewMaterial(QJsonObject& user, QString node, int index, const QString& code, const QString& userRoot,
                          const QJsonObject& oldMaterial);
    bool importPrograms(QJsonObject& user, const QString& node, int materialIndex, const QJsonObject& oldMaterial);
    bool writeNewProgram(QJsonObject& user, QString node, int materialIndex, int programIndex, const QString& code,
                         const QJsonObject& oldProgram);
    void writeKindValues(QObject& curve, const QString& kind, const QJsonObject& oldProgram) const;
    QVariant kindValue(QObject& curve, const QByteArray& prefix, const OldProgramKindRow& row,
                       const QJsonObject& oldProgram) const;
    bool entriesOf(const QJsonObject& list, const QString& branch, QJsonArray& entries);
    unsigned currentLanguageIndex() const;
    void reportImport(int line, const QString& key, const QString& hint);

    DataStoreParser* mpParser;
    GenericParser* mpEngine;
    EventLog* mpEventLog;
    QHash<int, QString> mqhIcon;
    QHash<int, QString> mqhBackground;
    QStringList mqslLanguages;
    std::array<boost::property_tree::ptree, languageCount> mTranslationTrees;
};
