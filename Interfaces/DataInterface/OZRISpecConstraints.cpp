/*
 * Gathers imported materials and templates into two arrays while counting every document offered,
 * and writes the arrays into the target when the import finishes.
 */
#include "Interfaces/DataInterface/OZRISpecConstraints.h"

OZRISpecConstraints::~OZRISpecConstraints() = default;

int OZRISpecConstraints::accept(QJsonObject& object, const QString& rootName, const QString& markKey)
{
    // Counted before the base rule decides, so documents the base rule takes are counted too.
    ++miOffered;
    const int taken = XConstraintRule::accept(object, rootName, markKey);
    if (taken != 0)
        return taken;
    // The patterns allow any namespace prefix, so "x:Material" is gathered as a material.
    if (mqreMaterialTemplate.exactMatch(rootName)) {
        gather(mqjaTemplates, object, markKey);
        return 1;
    }
    if (mqreMaterial.exactMatch(rootName)) {
        gather(mqjaMaterials, object, markKey);
        return 1;
    }
    return 0;
}

void OZRISpecConstraints::finish(QJsonObject& target)
{
    XConstraintRule::finish(target);
    if (!mqjaTemplates.isEmpty() || mbWriteEmptyTemplates)
        target.insert(mqsTemplateCollection, mqjaTemplates);
    if (!mqjaMaterials.isEmpty() || mbWriteEmptyMaterials)
        target.insert(mqsMaterialCollection, mqjaMaterials);
}

void OZRISpecConstraints::gather(QJsonArray& array, QJsonObject& object, const QString& markKey)
{
    // The caller's object is marked in place; an existing member of that name keeps its value.
    if (!markKey.isEmpty() && !object.contains(markKey))
        object.insert(markKey, true);
    array.append(object);
}
