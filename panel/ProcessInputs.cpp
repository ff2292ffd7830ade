/*
 * Reads slash-separated paths out of a nested QVariantMap. When the last key is absent, the
 * caller's table supplies the fallback, and the typed getters convert what value() returns.
 */
#include "panel/ProcessInputs.h"

#include <QStringList>

ProcessInputs::ProcessInputs(const QVariantMap& process, const ProcessInputTable& table)
    : m_process(process)
    , m_table(table)
{}

int ProcessInputs::integer(const QByteArray& path) const
{
    return value(path).toInt();
}

float ProcessInputs::gradient(const QByteArray& path) const
{
    return value(path).toFloat();
}

bool ProcessInputs::flag(const QByteArray& path) const
{
    return value(path).toBool();
}

QString ProcessInputs::text(const QByteArray& path) const
{
    return value(path).toString();
}

QVariant ProcessInputs::value(const QByteArray& path) const
{
    // "Burn/Temp" splits into "Burn", which selects a sub-map, and "Temp", which is looked up in
    // it.
    const QStringList keys = QString::fromLatin1(path).split(QLatin1Char('/'));
    QVariantMap map = m_process;
    for (int i = 0; i + 1 < keys.size(); ++i) {
        // A missing or non-map level gives an empty map, which ends in the fallback.
        map = map.value(keys.at(i)).toMap();
    }
    const auto found = map.constFind(keys.last());
    // A value that is present is returned whatever its type. A non-number read through integer()
    // gives 0.
    return found == map.constEnd() ? fallback(path) : *found;
}

const QVariant& ProcessInputs::fallback(const QByteArray& path) const
{
    for (const ProcessInput& input : m_table) {
        if (path == input.path) {
            return input.fallback;
        }
    }
    // Release builds skip the assertion, and the invalid QVariant then reads as 0, false or an
    // empty string.
    Q_ASSERT_X(false, "ProcessInputs", "path missing from the compiler's input table");
    // Static, so the returned reference stays valid.
    static const QVariant none;
    return none;
}
