#pragma once

#include "DataKeeping/Access/XParseWorkTags.h"

#include <QHash>
#include <QPair>
#include <QRegExp>
#include <QString>

#include <memory>

// The expressions a schema reader matches the schema's tags and type names
// with, built for the prefix of the XML Schema namespace. Building them and
// preparing each for its first match allocates a lot, so each thread keeps
// the set of the prefix it read last and hands it to the next reader of the
// same prefix. A set serves one reader at a time; a reader shares the
// ownership of its set, so a set replaced in the thread's keeping stays
// valid for the reader that holds it.
class XsdTagExpressions : private XParseWorkTags
{
public:
    // The set of the thread for prefix (with or without prefix stripping),
    // built anew when the thread's last set was built for another one.
    static std::shared_ptr<XsdTagExpressions> forPrefix(const QString& prefix, bool stripPrefix);
    // The thread's set for a reader that has not read its prefix yet: every
    // expression is empty and matches the empty text only.
    static std::shared_ptr<XsdTagExpressions> unbuilt();

    // True when typeName names a built-in type of the numeric, boolean or
    // string family; name is then the family expression's capture at
    // nameCapture. The answers are kept for the next names.
    bool builtInType(const QString& typeName, int nameCapture, QString& name);

    QRegExp mqregpSchemaTag;
    QRegExp mqregpImportTag;
    QRegExp mqregpAnnotationTag;
    QRegExp mqregpDocumentationTag;
    QRegExp mqregpElementTag;
    QRegExp mqregpAttributeTag;
    QRegExp mqregpComplexTypeTag;
    QRegExp mqregpSimpleTypeTag;
    QRegExp mqregpAllTag;
    QRegExp mqregpAnyTag;
    QRegExp mqregpSequenceTag;
    QRegExp mqregpChoiceTag;
    QRegExp mqregpEnumerationTag;
    QRegExp mqregpRestrictionTag;
    QRegExp mqregpPatternTag;
    QRegExp mqregpNumericTag;
    QRegExp mqregpBooleanTag;
    QRegExp mqregpStringTag;
    // A prefixed name split into prefix and local name; a copy of the
    // vocabulary's shared expression.
    QRegExp mqregpPrefixedName;

private:
    XsdTagExpressions();
    XsdTagExpressions(const QString& prefix, bool stripPrefix);

    QString mqsPrefix;
    bool mbStripPrefix;
    // Type names already classified, by capture index and name: the
    // built-in name, or a null text for a name of no family.
    QHash<QPair<int, QString>, QString> mqhashTypeNames;
};
