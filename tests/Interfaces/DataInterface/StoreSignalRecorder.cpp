/*
 * Records which of the store's parameterless signals fire, and in which order. The constructor
 * connects a lambda to each signal in the table; the lambda appends that signal's name to fired.
 * The connections have no context object and capture this, so the destructor disconnects them;
 * otherwise a store that outlives the recorder would call into a destroyed object.
 */
#include "tests/Interfaces/DataInterface/StoreSignalRecorder.h"

#include "Interfaces/DataInterface/DataStoreParser.h"

#include <utility>
#include <vector>

namespace datastoretest {

namespace {

using Signal = void (DataStoreParser::*)();

// Each name must match its member pointer, since the name is the only thing recorded; the Signal
// type admits only signals without arguments.
const std::vector<std::pair<const char*, Signal>> kSignals = {
    {"xRootModel", &DataStoreParser::xRootModel},
    {"xRootSettings", &DataStoreParser::xRootSettings},
    {"xRootData", &DataStoreParser::xRootData},
    {"xShadowProgramCopy", &DataStoreParser::xShadowProgramCopy},
    {"xUserNames", &DataStoreParser::xUserNames},
    {"xSelectedUser", &DataStoreParser::xSelectedUser},
    {"xMaterialNames", &DataStoreParser::xMaterialNames},
    {"xTemplateNames", &DataStoreParser::xTemplateNames},
    {"xSelectedMaterial", &DataStoreParser::xSelectedMaterial},
    {"xSelectedTemplate", &DataStoreParser::xSelectedTemplate},
    {"xProgramNames", &DataStoreParser::xProgramNames},
    {"xSelectedProgram", &DataStoreParser::xSelectedProgram},
};

} // namespace

StoreSignalRecorder::StoreSignalRecorder(DataStoreParser& store)
{
    for (const auto& signal : kSignals) {
        const QString name = QString::fromLatin1(signal.first);
        // The name is captured by value, so each lambda keeps its own copy after the loop moves
        // on.
        mConnections.append(QObject::connect(&store, signal.second, [this, name] { fired.append(name); }));
    }
}

StoreSignalRecorder::~StoreSignalRecorder()
{
    for (const QMetaObject::Connection& connection : mConnections)
        QObject::disconnect(connection);
}

} // namespace datastoretest
