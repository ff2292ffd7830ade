// The material's own operations beside the generated ones: the program
// list of the addressed material and the direct writes. None of them checks
// the references or notifies; the caller sets the user node and material
// index first.
#include "Interfaces/DataInterface/Generated/AutoGenIf_Material.h"

#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"

int AutoGenIf_Material::getMaterialListProgramCount()
{
    // At the program array with the list index -1 the engine yields the
    // number of its elements; a material without programs keeps the 0.
    QVariant qvCount(0);
    readValue(qvCount, kKeyMaterialCollectionListProgram, getMaterialIndex());
    return qvCount.toInt();
}

void AutoGenIf_Material::getMaterialListProgramKeys(QStringList& qsl, int iIndex)
{
    // Inside the program array the engine yields the key names of the
    // element: the name of its program kind.
    QVariant qvKeys;
    readValue(qvKeys, kKeyMaterialCollectionListProgram, getMaterialIndex(), iIndex);
    qsl = qvKeys.toStringList();
}

bool AutoGenIf_Material::writeContextPath(const QString& qsPath)
{
    return writeValue(kKeyMaterialCollectionContextPath, getMaterialIndex(), QVariant(qsPath));
}

bool AutoGenIf_Material::writeValue(int iKeyId, int iIndex, const QVariant& qvValue)
{
    return AutoGenCommonBase::writeValue(iKeyId, iIndex, qvValue);
}
