/*
 * Reads the stored programs through the data store's parser, which it reaches through
 * DataStoreAccess's static self pointer. Each function gives false or an empty result while that
 * pointer is null.
 */
#include "panel/oven/KxStoredProgramSource.h"

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreParser.h"

namespace {

DataStoreParser* dataStore()
{
    return DataStoreAccess::mpMyselfDSA ? DataStoreAccess::mpMyselfDSA->getDataStoreParser() : nullptr;
}

// Works for any curve type that has readCurveObject; a null curve gives an empty object.
template <class Kind> QJsonObject read(Kind* curve)
{
    QJsonObject out;
    if (curve)
        curve->readCurveObject(out);
    return out;
}

} // namespace

bool KxStoredProgramSource::isAvailable()
{
    return dataStore() != nullptr;
}

QString KxStoredProgramSource::curveName(int oven)
{
    DataStoreParser* store = dataStore();
    // An empty but non-null string, so that callers can tell a missing store from the null name of
    // a curve that is not loaded.
    return store ? store->getStoreCurveNameAt(oven) : QStringLiteral("");
}

QJsonObject KxStoredProgramSource::curveObject(int oven, const QString& kind)
{
    DataStoreParser* store = dataStore();
    if (!store)
        return QJsonObject();
    // The kind name chooses which of the five per-kind curves is read; any other name gives an
    // empty object.
    switch (AutoGenIf_Program::curveKindFromName(kind)) {
    case ENUM_LIST_PROGRAM_Double:
        return read(store->getStoreDoubleCurveAt(oven));
    case ENUM_LIST_PROGRAM_Dry:
        return read(store->getStoreDryCurveAt(oven));
    case ENUM_LIST_PROGRAM_Press:
        return read(store->getStorePressCurveAt(oven));
    case ENUM_LIST_PROGRAM_Single:
        return read(store->getStoreSingleCurveAt(oven));
    case ENUM_LIST_PROGRAM_Sinter:
        return read(store->getStoreSinterCurveAt(oven));
    default:
        return QJsonObject();
    }
}
