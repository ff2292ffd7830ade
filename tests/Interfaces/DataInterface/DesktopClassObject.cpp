/*
 * Creates the generated object for one of the three desktop classes over a JSON tree. The desktop
 * and the link are bound to the caller's node reference, and the link is also bound to its index
 * reference; those references must outlive the returned object.
 */
#include "tests/Interfaces/DataInterface/DesktopClassObject.h"

#include "Interfaces/DataInterface/Generated/AutoGenIf_Desktop.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_DesktopCollection.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Link.h"

namespace dataclasstest {

std::unique_ptr<QObject> makeDesktopObject(DesktopClass cls, QJsonObject* tree, GenericParser* parser, EventLog* log,
                                           DesktopReferences& references, bool keyPrefix)
{
    // With the key prefix the objects work one level below the root, under the node's key. Without
    // it they work at the root.
    const int skipLevels = keyPrefix ? 1 : 0;
    switch (cls) {
    case DesktopClass::Desktop:
        return std::make_unique<AutoGenIf_Desktop>(tree, parser, log, &references.node, nullptr, keyPrefix,
                                                   skipLevels);
    case DesktopClass::Link:
        return std::make_unique<AutoGenIf_Link>(tree, parser, log, &references.node, &references.index, nullptr,
                                                keyPrefix, skipLevels);
    case DesktopClass::Collection:
        break;
    }
    // Reached only for Collection, after the break. The collection takes no references and is
    // always given zero skip levels, whatever keyPrefix says.
    return std::make_unique<AutoGenIf_DesktopCollection>(tree, parser, log, nullptr, keyPrefix, 0);
}

} // namespace dataclasstest
