// Placeholders of the update service's operations that are not built yet,
// so that the class links. Each goes when its operation arrives.
#include "Interfaces/UpdateInterface/UpdateHelper.h"

UpdateHelper::UpdateMessages UpdateHelper::startQLumUpdate(const QString& /*argument*/)
{
    return Update_Failed;
}

UpdateHelper::UpdateMessages UpdateHelper::startQLumUpdateLocal(const QString& /*argument*/)
{
    return Update_Failed;
}

void UpdateHelper::shutdownQLum() {}

void UpdateHelper::rebootQLum() {}

bool UpdateHelper::checkForSuccessfullUpdate()
{
    return false;
}

bool UpdateHelper::applyNewMaterial(const QString& /*materialCode*/, const QString& /*choosenUser*/)
{
    return false;
}

bool UpdateHelper::applyNewProgram(const QString& /*materialCode*/, const QString& /*programCode*/,
                                   const QString& /*choosenUser*/)
{
    return false;
}

bool UpdateHelper::replaceNewProgram(const QString& /*materialCode*/, const QString& /*programCode*/,
                                     const QString& /*choosenUser*/)
{
    return false;
}

void UpdateHelper::recoverCustomerUpdate() {}

void UpdateHelper::checkCustomerUpdate() {}

bool UpdateHelper::identifyCustomerUpdate(const QString& /*packagePath*/)
{
    return false;
}

bool UpdateHelper::compareDoublePrograms(AutoGenIf_Double* /*newProgram*/, AutoGenIf_Double* /*installedProgram*/)
{
    return false;
}

bool UpdateHelper::compareDryPrograms(AutoGenIf_Dry* /*newProgram*/, AutoGenIf_Dry* /*installedProgram*/)
{
    return false;
}

bool UpdateHelper::comparePressPrograms(AutoGenIf_Press* /*newProgram*/, AutoGenIf_Press* /*installedProgram*/)
{
    return false;
}

bool UpdateHelper::compareSinglePrograms(AutoGenIf_Single* /*newProgram*/, AutoGenIf_Single* /*installedProgram*/)
{
    return false;
}

bool UpdateHelper::compareSinterPrograms(AutoGenIf_Sinter* /*newProgram*/, AutoGenIf_Sinter* /*installedProgram*/)
{
    return false;
}

bool UpdateHelper::checkForDesktopUpdates()
{
    return false;
}

bool UpdateHelper::removeDesktopUpdates()
{
    return false;
}

bool UpdateHelper::checkDesktopUpdateFile(const QString& /*packagePath*/)
{
    return false;
}
