/*
 * Fills a presentation record from one source object through that class's row of the fill table,
 * and answers its localised names. Each public constructor delegates to the private one, which
 * sets only readOnly and hiddenEnable, and then calls fill. fill reads each value through the
 * row's accessor, or takes the fixed value for a null accessor. takeNames copies the source's
 * localisation hash into a vector sorted by language code, which name searches by binary search.
 */
#include "Interfaces/DataInterface/PresentationProperties.h"

#include "Interfaces/DataInterface/LocalisationMap.h"
#include "Interfaces/DataInterface/PresentationFillTable.h"

#include <algorithm>

namespace {

// getLoc falls back to this code, and name looks it up like any other, so a record without an
// English name gives the null text.
const QString kFallbackLanguage = QStringLiteral("en");

// Each helper calls the accessor, or returns the fixed value the fill table notes for a null one:
// -1 for an index, the null text for a text, and the caller's fixed value for a number or flag.
template <class Source> int indexOf(const Source& source, int (Source::*get)() const)
{
    return get ? (source.*get)() : -1;
}

template <class Source> QString textOf(Source& source, QString& (Source::*get)())
{
    return get ? (source.*get)() : QString();
}

template <class Source> int numberOf(Source& source, int (Source::*get)(), int fixed)
{
    return get ? (source.*get)() : fixed;
}

template <class Source> bool flagOf(Source& source, bool (Source::*get)(), bool fixed)
{
    return get ? (source.*get)() : fixed;
}

// Compares a pair's code with a bare code, as std::lower_bound needs. The order is the same as
// std::sort gives the pairs, because their codes are unique.
bool codeBefore(const QPair<QString, QString>& name, const QString& qsLang)
{
    return name.first < qsLang;
}

} // namespace

PresentationProperties::PresentationProperties(bool readOnly, bool hiddenEnable, QObject* parent)
    : QObject(parent)
    , mbReadOnly(readOnly)
    , mbHiddenEnable(hiddenEnable)
{}

PresentationProperties::PresentationProperties(AutoGenIf_User& source, bool readOnly, bool hiddenEnable,
                                               QObject* parent)
    : PresentationProperties(readOnly, hiddenEnable, parent)
{
    fill(source);
}

PresentationProperties::PresentationProperties(AutoGenIf_Material& source, bool readOnly, bool hiddenEnable,
                                               QObject* parent)
    : PresentationProperties(readOnly, hiddenEnable, parent)
{
    fill(source);
}

PresentationProperties::PresentationProperties(AutoGenIf_MaterialTemplate& source, bool readOnly, bool hiddenEnable,
                                               QObject* parent)
    : PresentationProperties(readOnly, hiddenEnable, parent)
{
    fill(source);
}

PresentationProperties::PresentationProperties(AutoGenIf_Double& source, bool readOnly, bool hiddenEnable,
                                               QObject* parent)
    : PresentationProperties(readOnly, hiddenEnable, parent)
{
    fill(source);
}

PresentationProperties::PresentationProperties(AutoGenIf_Dry& source, bool readOnly, bool hiddenEnable, QObject* parent)
    : PresentationProperties(readOnly, hiddenEnable, parent)
{
    fill(source);
}

PresentationProperties::PresentationProperties(AutoGenIf_Press& source, bool readOnly, bool hiddenEnable,
                                               QObject* parent)
    : PresentationProperties(readOnly, hiddenEnable, parent)
{
    fill(source);
}

PresentationProperties::PresentationProperties(AutoGenIf_Single& source, bool readOnly, bool hiddenEnable,
                                               QObject* parent)
    : PresentationProperties(readOnly, hiddenEnable, parent)
{
    fill(source);
}

PresentationProperties::PresentationProperties(AutoGenIf_Sinter& source, bool readOnly, bool hiddenEnable,
                                               QObject* parent)
    : PresentationProperties(readOnly, hiddenEnable, parent)
{
    fill(source);
}

PresentationProperties::PresentationProperties(AutoGenIf_Desktop& source, bool readOnly, bool hiddenEnable,
                                               QObject* parent)
    : PresentationProperties(readOnly, hiddenEnable, parent)
{
    fill(source);
}

PresentationProperties::PresentationProperties(AutoGenIf_Link& source, bool readOnly, bool hiddenEnable, QObject* parent)
    : PresentationProperties(readOnly, hiddenEnable, parent)
{
    fill(source);
}

PresentationProperties::~PresentationProperties() = default;

template <class Source> void PresentationProperties::fill(Source& source)
{
    // The row is chosen at compile time by the source's type.
    const PresentationFillRow<Source>& row = presentationFillRow<Source>();
    mqsNode = source.getNode();
    miLevelAIndex = indexOf(source, row.levelAIndex);
    miLevelBIndex = indexOf(source, row.levelBIndex);
    mqsCode = textOf(source, row.code);
    mqsContextPath = textOf(source, row.contextPath);
    // A negative order reads as a large unsigned number, as the list sorts it.
    muOrder = static_cast<uint>(numberOf(source, row.order, 0));
    mbVisible = flagOf(source, row.visible, true);
    mbInTrash = flagOf(source, row.inTrash, false);
    // A program kind has a null accessor and false here, and a desktop or link a null accessor and
    // true. A user or material reads its own flag.
    mbFromDesktop = flagOf(source, row.fromDesktop, row.fixedFromDesktop);
    mqsBackground = textOf(source, row.background);
    miColour = numberOf(source, row.colour, 0);
    mqsIcon = textOf(source, row.icon);
    mqsPassword = textOf(source, row.password);
    // The kind's name from the macro's #Kind, e.g. Press for a Press program; every other source
    // has none.
    mqsCurve = row.curve ? QString::fromLatin1(row.curve) : QString();
    takeNames((source.*row.localisation)());
    // Outside a desktop or link the desktop row is all null, so these twelve texts stay null.
    mqsDcolour = textOf(source, row.desktop.dcolour);
    mqsDcolour2 = textOf(source, row.desktop.dcolour2);
    mqsDcolour3 = textOf(source, row.desktop.dcolour3);
    mqsDcolour4 = textOf(source, row.desktop.dcolour4);
    mqsDesktopContext = textOf(source, row.desktop.desktopContext);
    mqsDlExtName = textOf(source, row.desktop.dlExtName);
    mqsDlIcon = textOf(source, row.desktop.dlIcon);
    mqsDlIcon2 = textOf(source, row.desktop.dlIcon2);
    mqsDlIcon3 = textOf(source, row.desktop.dlIcon3);
    mqsDlIcon4 = textOf(source, row.desktop.dlIcon4);
    mqsDlPath = textOf(source, row.desktop.dlPath);
    mqsDlType = textOf(source, row.desktop.dlType);
}

// QObject cannot be copied, so each member is listed by hand. A member added to the class must be
// added here too, or an update keeps its old value.
PresentationProperties& PresentationProperties::operator=(const PresentationProperties& other)
{
    mqsNode = other.mqsNode;
    miLevelAIndex = other.miLevelAIndex;
    miLevelBIndex = other.miLevelBIndex;
    mqsCode = other.mqsCode;
    mqsContextPath = other.mqsContextPath;
    muOrder = other.muOrder;
    mbVisible = other.mbVisible;
    mbInTrash = other.mbInTrash;
    mqsBackground = other.mqsBackground;
    miColour = other.miColour;
    mqsIcon = other.mqsIcon;
    mqsDcolour = other.mqsDcolour;
    mqsDcolour2 = other.mqsDcolour2;
    mqsDcolour3 = other.mqsDcolour3;
    mqsDcolour4 = other.mqsDcolour4;
    mqsPassword = other.mqsPassword;
    mqsCurve = other.mqsCurve;
    mqsDesktopContext = other.mqsDesktopContext;
    mqsDlExtName = other.mqsDlExtName;
    mqsDlIcon = other.mqsDlIcon;
    mqsDlIcon2 = other.mqsDlIcon2;
    mqsDlIcon3 = other.mqsDlIcon3;
    mqsDlIcon4 = other.mqsDlIcon4;
    mqsDlPath = other.mqsDlPath;
    mqsDlType = other.mqsDlType;
    mqvNames = other.mqvNames;
    return *this;
}

// A hash has no order, so the pairs are sorted after the copy. Its keys are unique, so this orders
// them by code alone, as name's binary search needs.
void PresentationProperties::takeNames(const LocalisationMap& names)
{
    const QHash<QString, QString>& entries = names.entries();
    mqvNames.clear();
    mqvNames.reserve(entries.size());
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        mqvNames.append(qMakePair(it.key(), it.value()));
    std::sort(mqvNames.begin(), mqvNames.end());
}

// The text of the code; the null text for a missing code.
const QString& PresentationProperties::name(const QString& qsLang) const
{
    // A static, so the returned reference outlives the call when no code matches.
    static const QString missing;
    // With codes de, en, fr and qsLang es, lower_bound stops at fr. The codes differ, so the null
    // text comes back.
    const auto it = std::lower_bound(mqvNames.cbegin(), mqvNames.cend(), qsLang, codeBefore);
    return it != mqvNames.cend() && it->first == qsLang ? it->second : missing;
}

QString PresentationProperties::getLoc(const QString& qsLang) const
{
    const QString& text = name(qsLang);
    // An empty name counts as missing, so it too falls back to English, and the result is empty
    // when English is missing or empty as well.
    return text.isEmpty() ? name(kFallbackLanguage) : text;
}

QStringList PresentationProperties::getLocKeys() const
{
    QStringList keys;
    keys.reserve(mqvNames.size());
    for (const QPair<QString, QString>& entry : mqvNames)
        keys.append(entry.first);
    return keys;
}
