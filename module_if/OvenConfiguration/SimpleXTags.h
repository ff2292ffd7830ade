/*
 * Declares the fixed texts of the configuration XML format as static class constants, so no
 * instance is needed. Their values are set in SimpleXTags.cpp, so another file's static
 * initialiser must not read them: the order of initialisation across files is unspecified.
 */
#pragma once

#include <QChar>
#include <QString>

// Fixed texts of the configuration XML format.
class SimpleXTags
{
public:
    static const QString mqsXmlBaseStandard;
    static const QString mqsXmlYzHint;
    static const QString mqsContextArbitraryTargetNSpace;
    static const QChar mqcXmlOpenTag;
    static const QChar mqcXmlCloseTag;
    static const QString mqsXmlTermination;
    static const QString mqsXmlTerminationSpace;
    static const QChar mqcXmlNewLine;
    static const QString mqsContextXMLTabulator;
    static const QString mqsXsdBooleanTrue;
    static const QString mqsXsdBooleanFalse;
    static const QChar mqcContextXMLKeyDelimeter;
    static const QString mqsContextPrefix;
    static const QString mqsContextNodeValue;
    static const QString mqsExtensionPrefix;
    static const QString mqsWellKnownXmlExtension;
};
