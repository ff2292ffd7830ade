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
