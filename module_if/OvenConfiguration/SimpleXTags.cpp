/*
 * Defines the fixed texts that SimpleXTags declares: the XML declaration, a hint comment, the tag,
 * slash, space, newline and tab characters, the two boolean words, the key delimiter and the "@"
 * texts. Each one is a static constant built once from a literal, so every user reads the same
 * instance.
 */
#include "module_if/OvenConfiguration/SimpleXTags.h"

const QString SimpleXTags::mqsXmlBaseStandard = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
const QString SimpleXTags::mqsXmlYzHint = QStringLiteral("<!-- YZ Serialiser -->");
const QString SimpleXTags::mqsContextArbitraryTargetNSpace = QStringLiteral("ns");
const QChar SimpleXTags::mqcXmlOpenTag = QLatin1Char('<');
const QChar SimpleXTags::mqcXmlCloseTag = QLatin1Char('>');
const QString SimpleXTags::mqsXmlTermination = QStringLiteral("/");
const QString SimpleXTags::mqsXmlTerminationSpace = QStringLiteral(" ");
const QChar SimpleXTags::mqcXmlNewLine = QLatin1Char('\n');
const QString SimpleXTags::mqsContextXMLTabulator = QStringLiteral("\t");
const QString SimpleXTags::mqsXsdBooleanTrue = QStringLiteral("true");
const QString SimpleXTags::mqsXsdBooleanFalse = QStringLiteral("false");
const QChar SimpleXTags::mqcContextXMLKeyDelimeter = QLatin1Char('/');
// mqsContextPrefix and mqsContextNodeValue hold the same "@" text as two separate constants, so
// changing one leaves the other as it is.
const QString SimpleXTags::mqsContextPrefix = QStringLiteral("@");
const QString SimpleXTags::mqsContextNodeValue = QStringLiteral("@");
const QString SimpleXTags::mqsExtensionPrefix = QStringLiteral("_");
const QString SimpleXTags::mqsWellKnownXmlExtension = QStringLiteral(".xml");
