#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <vector>

// One input of a program compiler: its '/'-separated path below the
// "Process" map and the value it takes when the key or a map on its way is
// missing.
struct ProcessInput
{
    const char* path;
    QVariant fallback;
};

using ProcessInputTable = std::vector<ProcessInput>;

// Reads a program's "Process" map through a compiler's table of inputs (the
// table is not copied and must outlive the reader). A value that is not a
// map where the path needs one behaves as an empty map. Values go through
// the variant conversions: integers round a fraction to the nearest integer,
// a text that is no number reads as 0. Every path read must be in the table.
class ProcessInputs
{
public:
    ProcessInputs(const QVariantMap& process, const ProcessInputTable& table);

    int integer(const QByteArray& path) const;
    float gradient(const QByteArray& path) const;
    bool flag(const QByteArray& path) const;
    QString text(const QByteArray& path) const;

private:
    QVariant value(const QByteArray& path) const;
    const QVariant& fallback(const QByteArray& path) const;

    QVariantMap m_process;
    const ProcessInputTable& m_table;
};
