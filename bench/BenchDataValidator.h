#pragma once

#include "DataKeeping/Access/GenericValidator.h"

#include <QString>

class EventLog;

// A validator whose hooks answer as the data store's validator does, so that
// the benchmark's model is the one the panel builds: the roots "Material"
// and "MaterialTemplate" are also stored as the collection roots
// "_MaterialCollection" and "_TemplateCollection" (paths rewritten, every
// path numbered); the internal types are marked; removed array entries of
// programs and links are skipped.
class BenchDataValidator : public GenericValidator
{
public:
    explicit BenchDataValidator(EventLog* log);

    bool skipNode(const QJsonObject& element, const ValidatorNode& node, const QString& name) const override;

protected:
    bool convertTopLevelNode(const QString& rootName, ValidatorNode& rootNode) override;
    bool descriptorAssigned(XValueDescriptor& descriptor, const QString& key) override;

private:
    bool addCollection(const QString& collectionName, const QString& rootName, const ValidatorNode& rootNode);
    void rewritePaths(ValidatorNode& node, const QString& rootName, const QString& collectionName);
};
