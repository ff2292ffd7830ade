#pragma once

#include "Interfaces/DataInterface/Generated/AutoGenIf_Desktop.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Double.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Dry.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Link.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Material.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_MaterialTemplate.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Press.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Single.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Sinter.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_User.h"
#include "Interfaces/DataInterface/LocalisationMap.h"

#include <QString>

#include <tuple>

// Where each value of a presentation record comes from, for one class of
// listed item. A field names the source's accessor; a null accessor gives
// the fixed value noted beside the field. Every record also takes the node
// from the source's getNode(), and the code is the item's key in its list.
// Values are the source's current members, never the data tree's.
template <class Source> struct PresentationFillRow
{
    using Index = int (Source::*)() const;
    using Text = QString& (Source::*)();
    using Number = int (Source::*)();
    using Flag = bool (Source::*)();

    // The values only a desktop or a desktop link has; all null (empty
    // texts) for every other source.
    struct DesktopValues
    {
        Text dcolour;
        Text dcolour2;
        Text dcolour3;
        Text dcolour4;
        Text desktopContext;
        Text dlExtName;
        Text dlIcon;
        Text dlIcon2;
        Text dlIcon3;
        Text dlIcon4;
        Text dlPath;
        Text dlType;
    };

    Index levelAIndex; // null: -1
    Index levelBIndex; // null: -1
    Text code;
    Text contextPath; // null: empty
    Number order;
    Flag visible;     // null: true
    Flag inTrash;     // null: false
    Flag fromDesktop; // null: fixedFromDesktop
    bool fixedFromDesktop;
    Text background;
    Number colour; // null: 0
    Text icon;
    Text password;     // null: empty
    const char* curve; // the program kind's name; null: empty
    LocalisationMap& (Source::*localisation)();
    DesktopValues desktop;
};

// The five program kinds share one rule; their accessors differ only by the
// kind's name.
#define KILN_PROGRAM_KIND_FILL_ROW(Kind)                                                                               \
    PresentationFillRow<AutoGenIf_##Kind>                                                                              \
    {                                                                                                                  \
        &AutoGenIf_##Kind::getMaterialIndex, &AutoGenIf_##Kind::getProgramIndex,                                       \
            &AutoGenIf_##Kind::getMaterialListProgram##Kind##IdentificationCode, nullptr,                              \
            &AutoGenIf_##Kind::getMaterialListProgram##Kind##PresentationOrder, nullptr, nullptr, nullptr, false,      \
            &AutoGenIf_##Kind::getMaterialListProgram##Kind##PresentationBackground,                                   \
            &AutoGenIf_##Kind::getMaterialListProgram##Kind##PresentationColour,                                       \
            &AutoGenIf_##Kind::getMaterialListProgram##Kind##PresentationIcon, nullptr, #Kind,                         \
            &AutoGenIf_##Kind::getMaterialListProgram##Kind##IdentificationLoc, {},                                    \
    }

// The one table of the record's sources: a row per class that a list can
// hold. A desktop and a link always read as visible and from a desktop, with
// the colour 0 (a desktop's colours travel as its four texts); a link gives
// its first icon twice, as icon and dlIcon.
inline const auto kPresentationFillTable = std::make_tuple(
    PresentationFillRow<AutoGenIf_User>{
        nullptr,
        nullptr,
        &AutoGenIf_User::getUserIdentificationCode,
        &AutoGenIf_User::getUser_Extended_ContextPath,
        &AutoGenIf_User::getUserPresentationOrder,
        &AutoGenIf_User::getUserAccessVisible,
        &AutoGenIf_User::getUserAccessinTrash,
        &AutoGenIf_User::getIsOverlayDesktopUser,
        false,
        &AutoGenIf_User::getUserPresentationBackground,
        &AutoGenIf_User::getUserPresentationColour,
        &AutoGenIf_User::getUserPresentationIcon,
        &AutoGenIf_User::getUserAccessPassword,
        nullptr,
        &AutoGenIf_User::getUserIdentificationLoc,
        {},
    },
    PresentationFillRow<AutoGenIf_Material>{
        &AutoGenIf_Material::getMaterialIndex,
        nullptr,
        &AutoGenIf_Material::getMaterialDescriptionIdentificationCode,
        &AutoGenIf_Material::getMaterial_Extended_ContextPath,
        &AutoGenIf_Material::getMaterialDescriptionPresentationOrder,
        nullptr,
        nullptr,
        &AutoGenIf_Material::getIsOverlayDesktopMaterial,
        false,
        &AutoGenIf_Material::getMaterialDescriptionPresentationBackground,
        &AutoGenIf_Material::getMaterialDescriptionPresentationColour,
        &AutoGenIf_Material::getMaterialDescriptionPresentationIcon,
        nullptr,
        nullptr,
        &AutoGenIf_Material::getMaterialDescriptionIdentificationLoc,
        {},
    },
    PresentationFillRow<AutoGenIf_MaterialTemplate>{
        &AutoGenIf_MaterialTemplate::getMaterialIndex,
        nullptr,
        &AutoGenIf_MaterialTemplate::getMaterialTemplateIdentificationCode,
        &AutoGenIf_MaterialTemplate::getMaterialTemplate_Extended_ContextPath,
        &AutoGenIf_MaterialTemplate::getMaterialTemplatePreDefinedOrder,
        nullptr,
        nullptr,
        nullptr,
        false,
        &AutoGenIf_MaterialTemplate::getMaterialTemplatePreDefinedBackground,
        &AutoGenIf_MaterialTemplate::getMaterialTemplatePreDefinedColour,
        &AutoGenIf_MaterialTemplate::getMaterialTemplatePreDefinedIcon,
        nullptr,
        nullptr,
        &AutoGenIf_MaterialTemplate::getMaterialTemplateIdentificationLoc,
        {},
    },
    KILN_PROGRAM_KIND_FILL_ROW(Double), KILN_PROGRAM_KIND_FILL_ROW(Dry), KILN_PROGRAM_KIND_FILL_ROW(Press),
    KILN_PROGRAM_KIND_FILL_ROW(Single), KILN_PROGRAM_KIND_FILL_ROW(Sinter),
    PresentationFillRow<AutoGenIf_Desktop>{
        nullptr,
        nullptr,
        &AutoGenIf_Desktop::getDesktopDescriptionIdentificationCode,
        &AutoGenIf_Desktop::getDesktop_Extended_ContextPath,
        &AutoGenIf_Desktop::getDesktopDescriptionPresentationOrder,
        nullptr,
        &AutoGenIf_Desktop::getDesktopDescriptionAccessinTrash,
        nullptr,
        true,
        &AutoGenIf_Desktop::getDesktopDescriptionPresentationBackground,
        nullptr,
        &AutoGenIf_Desktop::getDesktopDescriptionPresentationIcon,
        &AutoGenIf_Desktop::getDesktopDescriptionAccessPassword,
        nullptr,
        &AutoGenIf_Desktop::getDesktopDescriptionIdentificationLoc,
        {
            &AutoGenIf_Desktop::getDesktopDescriptionPresentationColour,
            &AutoGenIf_Desktop::getDesktopDescriptionPresentationColour2,
            &AutoGenIf_Desktop::getDesktopDescriptionPresentationColour3,
            &AutoGenIf_Desktop::getDesktopDescriptionPresentationColour4,
            &AutoGenIf_Desktop::getDesktop_Extended_ContextPath,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
        },
    },
    PresentationFillRow<AutoGenIf_Link>{
        &AutoGenIf_Link::getResourceIndex,
        nullptr,
        &AutoGenIf_Link::getDesktopListLinkDescriptionIdentificationCode,
        nullptr,
        &AutoGenIf_Link::getDesktopListLinkDescriptionPresentationOrder,
        nullptr,
        &AutoGenIf_Link::getDesktopListLinkDescriptionAccessinTrash,
        nullptr,
        true,
        &AutoGenIf_Link::getDesktopListLinkDescriptionPresentationBackground,
        nullptr,
        &AutoGenIf_Link::getDesktopListLinkDescriptionPresentationIcon,
        &AutoGenIf_Link::getDesktopListLinkDescriptionAccessPassword,
        nullptr,
        &AutoGenIf_Link::getDesktopListLinkDescriptionIdentificationLoc,
        {
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            &AutoGenIf_Link::getDesktopListLinkResourceExtName,
            &AutoGenIf_Link::getDesktopListLinkDescriptionPresentationIcon,
            &AutoGenIf_Link::getDesktopListLinkDescriptionPresentationIcon2,
            &AutoGenIf_Link::getDesktopListLinkDescriptionPresentationIcon3,
            &AutoGenIf_Link::getDesktopListLinkDescriptionPresentationIcon4,
            &AutoGenIf_Link::getDesktopListLinkResourcePath,
            &AutoGenIf_Link::getDesktopListLinkResourceType,
        },
    });

#undef KILN_PROGRAM_KIND_FILL_ROW

// The row of a source class; a class without a row does not compile.
template <class Source> const PresentationFillRow<Source>& presentationFillRow()
{
    return std::get<PresentationFillRow<Source>>(kPresentationFillTable);
}
