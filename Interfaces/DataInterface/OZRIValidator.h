#pragma once

#include "DataKeeping/Access/GenericValidator.h"
#include "Interfaces/DataInterface/OZRISpecFixed.h"

#include <QJsonObject>
#include <QRegExp>
#include <QSet>
#include <QString>

#include <functional>

class EventLog;
class QDir;
class ThreshholdHandler;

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
// shared EventLog with code 32.
//
// The validator also keeps what the store's lists and user operations
// consult: the user limit and the reserved user "Ozri", whose entries and
// those of its materials, templates and programs are read-only and cannot be
// hidden; the lists test the user's folder name (its node), never an
// element's own code. It owns the thresholds of the program checks, made
// once. Its static operations make list keys, node names and file names
// unique. GUI thread only.
class OZRIValidator : public OZRISpecFixed, public virtual GenericValidator
{
public:
    // Takes the link resource types from a document root of the model.
    using ResourceLinkTypeCollector = std::function<void(ValidatorNode& node, EventLog* log)>;

    // The reserved user's folder name and node.
    static const QString mqsFolderOZRI;

    // The user list holds at most userLimit users besides the read-only ones.
    explicit OZRIValidator(EventLog* log, int userLimit = 50);
    ~OZRIValidator() override;

    // Makes the thresholds of GUI type mode from the schema folder, the first
    // time only; later calls change nothing.
    void createThresholdHandler(int mode, const QString& folder);
    void setFreshSelection(bool fresh) { mbFreshSelection = fresh; }

    // A key that the list (OZRISortedList) already holds loses a trailing
    // "_" with a non-zero number and takes the first of "_1", "_2" ... that
    // the list does not hold; a free key stays. Exact, case-sensitive
    // comparison; nothing is reported.
    template <class SortedList> static void makeUniqueKey(SortedList& list, QString& key)
    {
        makeFree(key, [&list](const QString& candidate) { return list.find(candidate, true) != nullptr; });
    }
    // The same over the nodes of the list's elements; each lookup that finds
    // nothing leaves the list's warning "node missed", at least one per call.
    template <class SortedList> static void makeUniqueNodeKey(SortedList& list, QString& node)
    {
        traceNode("qsNode1:", node);
        makeFree(node, [&list](const QString& candidate) { return list.findNode(candidate) != nullptr; });
        traceNode("qsNode2:", node);
    }
    // A name that is the base name (up to the first '.') of a file in folder
    // takes the first "_1", "_2" ... that none has; nothing of the name is
    // stripped.
    static void makeUniqueFileName(const QDir& folder, QString& name);
    // Drops one leading '#'; an empty text becomes "0".
    static void normaliseColourText(QString& text);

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

public:
    // Null until createThresholdHandler; owned, deleted with the validator.
    ThreshholdHandler* mpThreshholdHandler;
    // Set by every program selection, read and cleared by the precalculation.
    bool mbFreshSelection;
    const int miUserLimit;
    // Nodes whose users and everything of them are read-only, and nodes
    // whose entries cannot be hidden: the reserved user alone.
    const QSet<QString> mqsetReadOnlyCodes;
    const QSet<QString> mqsetUnhideableCodes;

private:
    bool addCollection(const QString& rootName, const QString& collection, ValidatorNode& rootNode);
    void offerRoot(ValidatorNode& rootNode);

    static void makeFree(QString& key, const std::function<bool(const QString&)>& taken);
    static void traceNode(const char* label, const QString& node);
    static ResourceLinkTypeCollector& resourceLinkTypeCollector();
};
