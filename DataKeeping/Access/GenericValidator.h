#pragma once

#include "DataKeeping/Access/ValidatorNode.h"
#include "DataKeeping/Access/XParseWorkTags.h"
#include "DataKeeping/Access/XValueDescriptor.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class EventLog;

// Turns the schema model (one JSON tree per XSD file, as the XSD reader
// leaves it) into the validation model: a tree of ValidatorNode records under
// mRoot, whose children are the document roots, plus the namespace attributes
// of each root's start tag, the descriptors of the repeated nodes by path and
// a numbering of all key paths in both directions. Every report goes to the
// shared EventLog with code 5. The three hooks belong to the derived
// validator of the data store. GUI thread only, like the whole data engine.
//
// Parent rule: mpParent of every node points into the children table (a
// QHash) of the node that holds it; relinkParents() sets all of them at the
// end of walkLevelZero(), after the hooks have added what they add. A QHash
// that is shared with a copy moves its nodes to new storage as soon as it is
// written, so from the end of the build until the next resetModel() the
// model is never written: it is read through the const accessors only, also
// by derived classes. Copies of the model or
// of a node (which share its tables) may be taken and dropped freely; they
// are walked downwards only, never through mpParent. The validator itself
// cannot be copied, since its model points into itself.
class GenericValidator : protected XParseWorkTags
{
public:
    virtual ~GenericValidator();

    GenericValidator(const GenericValidator&) = delete;
    GenericValidator& operator=(const GenericValidator&) = delete;

    // Empties the model: the roots, the four tables and the key count.
    void resetModel();
    // Builds the model from the schema model, taking out of arrayPaths the
    // path of every repeated node it builds. False when a report made it so;
    // the model then holds as much as could be built.
    bool walkLevelZero(const QJsonObject& schemaModel, QHash<QString, QString>& arrayPaths);

    // The XML writer leaves out internal attributes and skipped elements.
    virtual bool isInternal(const XValueDescriptor& descriptor) const;
    virtual bool skipNode(const QJsonObject& element, const ValidatorNode& node, const QString& name) const = 0;

    const ValidatorNode& root() const { return mRoot; }
    const QHash<QString, QStringList>& rootAttributes() const { return mqhashRootAttributes; }
    const QHash<QString, XValueDescriptor>& arrayDescriptors() const { return mqhashArrayDescriptors; }
    const QHash<int, QString>& keyPathByIndex() const { return mqhashKeyPathByIndex; }
    const QHash<QString, int>& keyIndexByPath() const { return mqhashKeyIndexByPath; }
    int keyCount() const { return miKeyCount; }

protected:
    explicit GenericValidator(EventLog* log);

    // Called once per document root after the root has been offered to
    // mRoot; false is reported as "conversion failed".
    virtual bool convertTopLevelNode(const QString& rootName, ValidatorNode& rootNode) = 0;
    // Called after every facet key of a schema node was offered to the
    // descriptor under construction; the answer is not used.
    virtual bool descriptorAssigned(XValueDescriptor& descriptor, const QString& key) = 0;

    bool walkSchema(QString& indent, const QJsonObject& schemaTree, QHash<QString, QString>& arrayPaths);
    bool walkNode(ValidatorNode& node, const QString& nodePath, const QJsonObject& schemaNode,
                  QHash<QString, QString>& arrayPaths, const QString& tag, QString& indent,
                  XValueDescriptor* descriptorOut);
    bool collectGroupMembers(QStringList& members, const QJsonObject& group, const QString& indent);
    // Numbers the path with the next key index; the index goes into the
    // descriptor, which is copied into the node, also when the path is
    // numbered already (then false).
    bool registerKey(ValidatorNode& node, const QString& path, XValueDescriptor& descriptor);
    bool registerKeyPath(const QString& path);
    void relinkParents(ValidatorNode& node);

    EventLog* mpEventLog;
    bool mbDebug;
    int miKeyCount;
    QHash<QString, QStringList> mqhashRootAttributes;
    QHash<QString, XValueDescriptor> mqhashArrayDescriptors;
    QHash<int, QString> mqhashKeyPathByIndex;
    QHash<QString, int> mqhashKeyIndexByPath;
    ValidatorNode mRoot;

private:
    QStringList namespaceAttributes(const QJsonObject& schemaTree, bool& ok);
    bool addRoot(const QString& rootName, ValidatorNode& rootNode, const QStringList& attributes);
    bool addContextAttributes(const QString& rootName, ValidatorNode& rootNode);
    bool assignFacets(XValueDescriptor& descriptor, const QString& nodePath, const QJsonObject& schemaNode,
                      const QString& tag, const QString& indent);
    void markSimpleArray(XValueDescriptor& descriptor);
    bool walkChildren(ValidatorNode& node, XValueDescriptor& descriptor, const QString& nodePath,
                      const QJsonObject& schemaNode, QHash<QString, QString>& arrayPaths, QString& indent);
    bool walkGroup(ValidatorNode& group, XValueDescriptor& descriptor, const QString& nodePath, const QString& key,
                   const QJsonObject& schemaGroup, QHash<QString, QString>& arrayPaths, QString& indent);
    bool checkAttributeKind(const XValueDescriptor& descriptor, const QString& nodePath);
    void correctType(XValueDescriptor& descriptor, const QString& nodePath);
    bool registerNode(ValidatorNode& node, const QString& nodePath, XValueDescriptor& descriptor,
                      QHash<QString, QString>& arrayPaths);
    void reportError(int line, const QString& key, const QString& hint);
    void reportWarning(int line, const QString& key, const QString& hint);
};
