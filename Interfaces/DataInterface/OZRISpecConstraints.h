#pragma once

#include "DataKeeping/Access/XConstraintRule.h"
#include "Interfaces/DataInterface/OZRISpecFixed.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The import rule of a user folder: takes every imported material and
// material template, marks it with the mark key when one is given and the
// object lacks that member, and gathers it into the material or template
// array in import order; every other document is left to the import, which
// stores it under its root name. finish writes the materials under
// "_MaterialCollection", also when there are none, and the templates under
// "_TemplateCollection" only when there are some.
class OZRISpecConstraints : public OZRISpecFixed, public XConstraintRule
{
public:
    OZRISpecConstraints() = default;
    ~OZRISpecConstraints() override;

    int accept(QJsonObject& object, const QString& rootName, const QString& markKey) override;
    void finish(QJsonObject& target) override;
    // The number of documents offered so far: one per file the reader read.
    int offered() const { return miOffered; }

private:
    static void gather(QJsonArray& array, QJsonObject& object, const QString& markKey);

    QJsonArray mqjaTemplates;
    QJsonArray mqjaMaterials;
    int miOffered = 0;
    const bool mbWriteEmptyTemplates = false;
    const bool mbWriteEmptyMaterials = true;
};
