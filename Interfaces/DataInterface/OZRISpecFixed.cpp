/*
 * Defines the names and patterns that OZRISpecFixed declares. Each pattern is built from an
 * optional namespace prefix, the exact name and an end anchor, and is matched case-sensitively.
 */
#include "Interfaces/DataInterface/OZRISpecFixed.h"

namespace {

// Any namespace prefix ending in ':' or none, then the whole name.
const QString kAnyPrefix = QStringLiteral("^(.+:|)");
// The start and end anchors make a plain find behave as a whole-name match, so "Material" does not
// match inside "MaterialTemplate".
const QString kEnd = QStringLiteral("$");

} // namespace

const QString OZRISpecFixed::mqsWellKnownEmptyString = QStringLiteral("");
const QString OZRISpecFixed::mqsWellKnownXmlExtension = QStringLiteral(".xml");
const QString OZRISpecFixed::mqsWellKnownDesktopCollectionNode = QStringLiteral("DesktopCollection");
const QString OZRISpecFixed::mqsWellKnownDesktopNode = QStringLiteral("Desktop");
const QString OZRISpecFixed::mqsWellKnownUserNode = QStringLiteral("User");
const QString OZRISpecFixed::mqsWellKnownSettingsNode = QStringLiteral("Settings");
const QString OZRISpecFixed::mqsWellKnownMaterialNode = QStringLiteral("Material");
const QString OZRISpecFixed::mqsWellKnownMaterialTemplateNode = QStringLiteral("MaterialTemplate");
const QString OZRISpecFixed::mqsMaterialCollection = QStringLiteral("_MaterialCollection");
const QString OZRISpecFixed::mqsTemplateCollection = QStringLiteral("_TemplateCollection");
const QString OZRISpecFixed::mqsSavedMaterialCode = QStringLiteral("Code");
const QString OZRISpecFixed::mqsWellKnownProgramNode = QStringLiteral("Program");
// The program list and the desktop list nodes share the name "List" and differ only by the
// document they occur in.
const QString OZRISpecFixed::mqsWellKnownProgramListNode = QStringLiteral("List");
const QString OZRISpecFixed::mqsWellKnownProgramChoiceNode = QStringLiteral("ProgramChoice");
const QString OZRISpecFixed::mqsWellKnownDesktopListNode = QStringLiteral("List");
const QString OZRISpecFixed::mqsWellKnownDesktopLinkNode = QStringLiteral("Link");
const QString OZRISpecFixed::mqsWellKnownArrayEntryRemoved = QStringLiteral("ArrayEntryRemoved");

// The greedy ".+:" takes the whole prefix up to the last colon, so "a:b:Material" matches, while
// "Material" alone matches through the empty alternative.
const QRegExp OZRISpecFixed::mqreMaterial(kAnyPrefix + OZRISpecFixed::mqsWellKnownMaterialNode + kEnd,
                                          Qt::CaseSensitive, QRegExp::RegExp);
const QRegExp OZRISpecFixed::mqreMaterialTemplate(kAnyPrefix + OZRISpecFixed::mqsWellKnownMaterialTemplateNode + kEnd,
                                                  Qt::CaseSensitive, QRegExp::RegExp);
const QRegExp OZRISpecFixed::mqreOrigTypeThresholdElement(QStringLiteral("^(.+:|)OvenType$"), Qt::CaseSensitive,
                                                          QRegExp::RegExp);
const QString OZRISpecFixed::mqsSectionContextThresholdElement = QStringLiteral("Threshholds");
const QRegExp OZRISpecFixed::mqreOrigTypeLinkElement(QStringLiteral("^(.+:|)LinkElement$"), Qt::CaseSensitive,
                                                     QRegExp::RegExp);
// These two accept only the "kx:" prefix or none, unlike the other type patterns, which take any
// prefix.
const QRegExp OZRISpecFixed::mqreOrigTypeSingleChoice(QStringLiteral("^(kx:|)CurveSingleSelection$"), Qt::CaseSensitive,
                                                      QRegExp::RegExp);
const QRegExp OZRISpecFixed::mqreOrigTypeMultipleChoice(QStringLiteral("^(kx:|)CurveMultipleChoice$"),
                                                        Qt::CaseSensitive, QRegExp::RegExp);

// Kept as plain pattern texts, not QRegExp objects; OZRIValidator builds a matcher from them on
// each test.
const QString OZRISpecFixed::mqsInternalGradientTypePattern = QStringLiteral("^(.+:|)InternalGradientType$");
const QString OZRISpecFixed::mqsInternalPhaseDurationTypePattern = QStringLiteral("^(.+:|)InternalPhaseDurationType$");
const QString OZRISpecFixed::mqsInternalBooleanTypePattern = QStringLiteral("^(.+:|)InternalBooleanType$");
