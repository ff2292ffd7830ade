#pragma once

#include "DataKeeping/Access/GenericValidator.h"
#include "Interfaces/DataInterface/OZRISpecFixed.h"

#include <QJsonObject>
#include <QRegExp>
#include <QString>

#include <functional>

class EventLog;

// The data store's validator: adapts the validation model that the engine
// builds from the schemas to the data store's files. The roots "Material"
// and "MaterialTemplate" are also held as the collection roots
// "_MaterialCollection" and "_TemplateCollection", under which the store
// keeps each user's materials and templates, every path of them numbered
// anew; the internal types are marked so that the XML writer leaves their
// values out; removed programs, program choices and links are not written.
// While the model is built, every document root is offered to the
// localisation map and to the desktop administration, which take the
// language codes and the link resource types from it. Reports go to the
// shared EventLog with code 32. GUI thread only.
class OZRIValidator : public OZRISpecFixed, public virtual GenericValidator
{
public:
    // Takes the link resource types from a document root of the model.
    using ResourceLinkTypeCollector = std::function<void(ValidatorNode& node, EventLog* log)>;

    explicit OZRIValidator(EventLog* log);
    ~OZRIValidator() override;

    // True for a repeated "Program" or "ProgramChoice" whose program kind
    // carries the removed flag set, and for a removed "Link".
    bool skipNode(const QJsonObject& element, const ValidatorNode& node, const QString& name) const override;

    // Replaces the matches of pattern in the key path of node and of every
    // node below it by replacement and numbers each new path, the node
    // before its children, the children by ascending name. A path numbered
    // already keeps the number the node had and is reported.
    void rekeySubtree(ValidatorNode& node, const QString& replacement, const QRegExp& pattern);

    // The desktop administration registers its collector here; until it
    // does, the document roots are not offered to any. An empty function
    // removes the registration.
    static void registerResourceLinkTypeCollector(const ResourceLinkTypeCollector& collector);

protected:
    // Adds the collection root of "Material" and "MaterialTemplate"; false
    // when the model holds that collection already.
    bool convertTopLevelNode(const QString& rootName, ValidatorNode& rootNode) override;
    // Marks the descriptor internal when the facet just assigned names one
    // of the internal types.
    bool descriptorAssigned(XValueDescriptor& descriptor, const QString& key) override;

private:
    bool addCollection(const QString& rootName, const QString& collection, ValidatorNode& rootNode);
    void offerRoot(ValidatorNode& rootNode);

    static ResourceLinkTypeCollector& resourceLinkTypeCollector();
};
