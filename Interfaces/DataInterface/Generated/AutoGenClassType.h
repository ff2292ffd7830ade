#pragma once

// The class number of a generated data object, as
// AutoGenCommonBase::getClassType returns it; the data store dispatches on
// it. The values are fixed; no class has the number 14.
enum AutoGenClassType : int
{
    AutoGenClassType_CommonBase = 0,
    AutoGenClassType_Link = 1,
    AutoGenClassType_Program = 2,
    AutoGenClassType_Double = 3,
    AutoGenClassType_Dry = 4,
    AutoGenClassType_Press = 5,
    AutoGenClassType_Single = 6,
    AutoGenClassType_Sinter = 7,
    AutoGenClassType_ProgramChoice = 8,
    AutoGenClassType_Desktop = 9,
    AutoGenClassType_DesktopCollection = 10,
    AutoGenClassType_Material = 11,
    AutoGenClassType_MaterialTemplate = 12,
    AutoGenClassType_Settings = 13,
    AutoGenClassType_User = 15,
};
