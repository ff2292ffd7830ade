#pragma once

#include "DataKeeping/Access/GenericValidator.h"

#include <QString>
#include <QStringList>

class EventLog;

namespace testsupport {

// A validator whose hooks answer as the data store's validator does, without
// its localisation and administration parts: the roots "Material" and
// "MaterialTemplate" are also stored as the collection roots
// "_MaterialCollection" and "_TemplateCollection" (paths rewritten, every
// path numbered); the internal types are marked; removed array entries of
// programs and links are skipped. It records every hook call.
class TestValidator : public GenericValidator
{
public:
    explicit TestValidator(EventLog* log);

    bool skipNode(const QJsonObject& element, const ValidatorNode& node, const QString& name) const override;

    // Root names in the order the top-level hook met them.
    const QStringList& convertedRoots() const { return mqslConvertedRoots; }
    // Facet keys in the order the descriptor hook met them.
    const QStringList& assignedKeys() const { return mqslAssignedKeys; }
    // Element names in the order the skip hook was asked about them.
    const QStringList& skipQueries() const { return mqslSkipQueries; }

    static const QString mqsSource;

protected:
    bool convertTopLevelNode(const QString& rootName, ValidatorNode& rootNode) override;
    bool descriptorAssigned(XValueDescriptor& descriptor, const QString& key) override;

private:
    bool addCollection(const QString& collectionName, const QString& rootName, const ValidatorNode& rootNode);
    void rewritePaths(ValidatorNode& node, const QString& rootName, const QString& collectionName);

    QStringList mqslConvertedRoots;
    QStringList mqslAssignedKeys;
    mutable QStringList mqslSkipQueries;
};

} // namespace testsupport
