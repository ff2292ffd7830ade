/*
 * Holds the non-template tree operations shared by the generated groups. Each reads or writes one
 * key of mTree by its id through SimpleJSON.
 */
#include "module_if/OvenConfiguration/AutoGenCommonBase.h"

#include <QtDebug>

AutoGenCommonBase::AutoGenCommonBase(OvenConfiguration* owner)
    : mpOwner(owner)
    , mbValid(false)
{}

AutoGenCommonBase::~AutoGenCommonBase() = default;

void AutoGenCommonBase::readCount(ConfigValue<int>& slot, unsigned keyId, int capacity)
{
    // The slot's current value is the fallback, so a missing list node keeps its count. With
    // capacity 10, a stored count of 12 becomes 10 and is reported.
    QVariant value(slot.value);
    SimpleJSON::getValue(value, VK_ENTRY_COUNT, mTree, configKeyName(keyId));
    int count = value.toInt();
    if (capacity > 0 && count > capacity) {
        qDebug("LIST TRUNCATED: '%s' holds %d entries, only the first %d are kept",
               qUtf8Printable(configKeyName(keyId)), count, capacity);
        count = capacity;
    }
    slot.value = slot.saved = count;
}

void AutoGenCommonBase::ensureRootMember(const QString& rootName)
{
    if (!mTree.contains(rootName))
        mTree.insert(rootName, QJsonObject());
}

bool AutoGenCommonBase::reportException(const char* source, int line, const char* className)
{
    // Clears mbValid and returns false, so a catch block can end the group operation with one
    // return.
    mbValid = false;
    qDebug("exception catched %s @ %d\n\t%s", source, line, className);
    return false;
}

void AutoGenCommonBase::write(unsigned keyId, const QVariant& value, int kind, const int* indexes)
{
    SimpleJSON::setValue(mTree, configKeyName(keyId), value, kind, 0, indexes);
}
