/*
 * Fills a map from threshold keys to minimum/maximum pairs by streaming the XML file once at
 * construction. Lookups are answered from that map alone, so later edits of the file take effect
 * only in a new handler.
 */
#include "Interfaces/DataInterface/ThreshholdHandler.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>

namespace {

// Lookups consult the map only when the handler's mode equals this value.
const int kThresholdMode = 1;
const QString kEntryElement = QStringLiteral("RelatedValue");
const QString kKeyAttribute = QStringLiteral("Key");
const QString kMinimumAttribute = QStringLiteral("Minimum");
const QString kMaximumAttribute = QStringLiteral("Maximum");

// A decimal integer, else 0.
int limitValue(const QXmlStreamAttributes& attributes, const QString& name)
{
    // A missing attribute gives an empty view and a non-decimal one fails to parse; both read as
    // 0.
    return attributes.value(name).toInt(nullptr, 10);
}

} // namespace

const QString ThreshholdHandler::threshholdConfig = QStringLiteral("Thresholds.xml");

ThreshholdHandler::ThreshholdHandler(int mode, const QString& folder, QObject* parent)
    : QObject(parent)
    , miMode(mode)
    , mqsFolder(folder)
{
    readConfig();
}

ThreshholdHandler::~ThreshholdHandler() = default;

// Only a regular file is opened: a pipe or a device in the file's place
// would block the start-up.
void ThreshholdHandler::readConfig()
{
    QFile file(mqsFolder + QLatin1Char('/') + threshholdConfig);
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != kEntryElement)
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        // An entry without Key is skipped; insert on an existing key overwrites its pair.
        if (attributes.hasAttribute(kKeyAttribute))
            mqmapThresholds.insert(
                attributes.value(kKeyAttribute).toString(),
                {limitValue(attributes, kMinimumAttribute), limitValue(attributes, kMaximumAttribute)});
        reader.readNext();
    }
    reader.clear();
}

int ThreshholdHandler::getThreshold(const QString& key, int defaultValue, bool minimum) const
{
    if (miMode != kThresholdMode)
        return defaultValue;
    const QList<int> limits = mqmapThresholds.value(key);
    // An unknown key yields an empty list from value(), so only a stored pair of two values
    // answers.
    if (limits.size() != 2)
        return defaultValue;
    return minimum ? limits.at(0) : limits.at(1);
}
