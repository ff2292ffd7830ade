// The desktop's own operations beside the generated ones: the direct reads
// and writes of the desktop administration. They go straight to the data
// tree at the object's key prefix, delimiter and key path, leave the members
// as they are (the next box-in brings the written values into them), check
// no reference and notify nobody.
#include "Interfaces/DataInterface/Generated/AutoGenIf_Desktop.h"

#include "DataKeeping/Access/GenericParser.h"
#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"

#include <QJsonObject>

void AutoGenIf_Desktop::readJsonObject(QJsonObject& qjoOut, int iKeyId) const
{
    mpParser->getObject(qjoOut, *mpDataObject, composeKeyPath(iKeyId), nullptr);
}

bool AutoGenIf_Desktop::writeContextFile(const QString& qsFile)
{
    return writeValue(kKeyDesktopContextFile, QVariant(qsFile));
}

bool AutoGenIf_Desktop::writeContextPath(const QString& qsPath)
{
    return writeValue(kKeyDesktopContextPath, QVariant(qsPath));
}

bool AutoGenIf_Desktop::writeCode(const QString& qsCode)
{
    return writeValue(kKeyDesktopDescriptionIdentificationCode, QVariant(qsCode));
}

bool AutoGenIf_Desktop::writeOrder(int iOrder)
{
    return writeValue(kKeyDesktopDescriptionPresentationOrder, QVariant(iOrder));
}
