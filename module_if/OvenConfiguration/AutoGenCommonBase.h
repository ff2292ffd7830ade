#pragma once

#include "module_if/OvenConfiguration/AutoGenIf_KeyResolver.h"
#include "module_if/OvenConfiguration/ConfigKeyTable.h"
#include "module_if/OvenConfiguration/ConfigSlot.h"
#include "module_if/OvenConfiguration/SimpleJSON.h"

#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <algorithm>

class OvenConfiguration;

// Kind code of a slot type for the tree access.
template <typename T> struct ConfigValueKind;
template <> struct ConfigValueKind<int>
{
    static constexpr int value = VK_INT;
};
template <> struct ConfigValueKind<bool>
{
    static constexpr int value = VK_BOOL;
};
template <> struct ConfigValueKind<double>
{
    static constexpr int value = VK_DOUBLE;
};
template <> struct ConfigValueKind<QString>
{
    static constexpr int value = VK_TEXT;
};

// Base of the generated configuration groups: the group's tree and the copy
// operations between tree and slots that the generated retrieve, serialise
// and writeDefaults are made of. Keys are addressed by id (configKeyName).
class AutoGenCommonBase : public AutoGenIf_KeyResolver
{
public:
    explicit AutoGenCommonBase(OvenConfiguration* owner);
    virtual ~AutoGenCommonBase();

    AutoGenCommonBase(const AutoGenCommonBase&) = delete;
    AutoGenCommonBase& operator=(const AutoGenCommonBase&) = delete;

    // The store that owns the group.
    OvenConfiguration* mpOwner;
    // One member named after the root element, holding the file's content.
    QJsonObject mTree;
    // Outcome of the last group operation.
    bool mbValid;

protected:
    // Tree to slot; a key that the tree lacks keeps its value.
    template <typename T, typename Range> void readValue(ConfigValue<T, Range>& slot, unsigned keyId)
    {
        slot.value = slot.saved = readAs(slot.value, keyId, nullptr);
    }

    // Entry count of a list node. A capacity above 0 bounds the count: the
    // entries beyond it are reported and left out.
    void readCount(ConfigValue<int>& slot, unsigned keyId, int capacity);

    // Entries 0 to count - 1 of a list key, entry i from the list's i-th
    // element.
    template <typename T, int Capacity, typename Range>
    void readList(ConfigList<T, Capacity, Range>& slot, unsigned keyId, int count)
    {
        for (int entry = 0; entry < std::min(count, Capacity); ++entry) {
            const int indexes[] = {entry, -1};
            slot.value[entry] = slot.saved[entry] = readAs(slot.value[entry], keyId, indexes);
        }
    }

    // Slot to tree, when changed or always.
    template <typename T, typename Range> void writeValue(ConfigValue<T, Range>& slot, unsigned keyId, bool always)
    {
        if (!always && slot.value == slot.saved)
            return;
        write(keyId, QVariant::fromValue(slot.value), ConfigValueKind<T>::value, nullptr);
        slot.saved = slot.value;
    }

    template <typename T, int Capacity, typename Range>
    void writeList(ConfigList<T, Capacity, Range>& slot, unsigned keyId, int count, bool always)
    {
        for (int entry = 0; entry < std::min(count, Capacity); ++entry) {
            if (!always && slot.value[entry] == slot.saved[entry])
                continue;
            const int indexes[] = {entry, -1};
            write(keyId, QVariant::fromValue(slot.value[entry]), ConfigValueKind<T>::value, indexes);
            slot.saved[entry] = slot.value[entry];
        }
    }

    // Makes sure that the tree holds the root element.
    void ensureRootMember(const QString& rootName);

    // Reports an exception inside a group operation; returns false.
    bool reportException(const char* source, int line, const char* className);

private:
    template <typename T> T readAs(const T& fallback, unsigned keyId, const int* indexes) const
    {
        QVariant value = QVariant::fromValue(fallback);
        SimpleJSON::getValue(value, ConfigValueKind<T>::value, mTree, configKeyName(keyId), indexes);
        return qvariant_cast<T>(value);
    }

    void write(unsigned keyId, const QVariant& value, int kind, const int* indexes);
};
