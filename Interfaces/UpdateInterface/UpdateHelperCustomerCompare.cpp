// The comparison of a program of the factory-user package with the installed
// program of the same code and kind: each kind's compared members are a
// table of ProgramKindComparison.

#include "Interfaces/UpdateInterface/UpdateHelper.h"

#include "Interfaces/DataInterface/Generated/AutoGenIf_Program.h"
#include "Interfaces/UpdateInterface/ProgramKindComparison.h"

namespace {

// A missing kind object counts as a difference.
template <class Kind> bool differ(int kind, Kind* newProgram, Kind* installedProgram)
{
    return !newProgram || !installedProgram ||
           ProgramKindComparison::differ(kind, *newProgram, newProgram->mIdentificationLoc, *installedProgram,
                                         installedProgram->mIdentificationLoc);
}

} // namespace

bool UpdateHelper::compareDoublePrograms(AutoGenIf_Double* newProgram, AutoGenIf_Double* installedProgram)
{
    return differ(ENUM_LIST_PROGRAM_Double, newProgram, installedProgram);
}

bool UpdateHelper::compareDryPrograms(AutoGenIf_Dry* newProgram, AutoGenIf_Dry* installedProgram)
{
    return differ(ENUM_LIST_PROGRAM_Dry, newProgram, installedProgram);
}

bool UpdateHelper::comparePressPrograms(AutoGenIf_Press* newProgram, AutoGenIf_Press* installedProgram)
{
    return differ(ENUM_LIST_PROGRAM_Press, newProgram, installedProgram);
}

bool UpdateHelper::compareSinglePrograms(AutoGenIf_Single* newProgram, AutoGenIf_Single* installedProgram)
{
    return differ(ENUM_LIST_PROGRAM_Single, newProgram, installedProgram);
}

bool UpdateHelper::compareSinterPrograms(AutoGenIf_Sinter* newProgram, AutoGenIf_Sinter* installedProgram)
{
    return differ(ENUM_LIST_PROGRAM_Sinter, newProgram, installedProgram);
}
