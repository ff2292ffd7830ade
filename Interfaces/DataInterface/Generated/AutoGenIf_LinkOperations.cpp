// The link's own operations beside the generated ones: the direct reads
// and writes of the desktop administration. They go straight to the data
// tree at the object's key prefix, delimiter and key path with the index
// list {link index, -1}, leave the members as they are (the next box-in
// brings the written values into them), check no reference and notify
// nobody.
#include "Interfaces/DataInterface/Generated/AutoGenIf_Link.h"

#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"

namespace {

// The text at the key of the link's element; fallback when the element
// holds none.
QString storedText(const AutoGenCommonBase& link, int iKeyId, const QString& qsFallback)
{
    QVariant qvValue(qsFallback);
    link.readValue(qvValue, iKeyId, link.getResourceIndex());
    return qvValue.toString();
}

} // namespace

QString AutoGenIf_Link::readStoredCode() const
{
    return storedText(*this, kKeyDesktopListLinkDescriptionIdentificationCode, mListLinkDescriptionIdentificationCode);
}

QString AutoGenIf_Link::readStoredResourcePath() const
{
    return storedText(*this, kKeyDesktopListLinkResourcePath, mListLinkResourcePath);
}

QString AutoGenIf_Link::readStoredResourceType() const
{
    return storedText(*this, kKeyDesktopListLinkResourceType, mListLinkResourceType);
}

bool AutoGenIf_Link::writeCode(const QString& qsCode)
{
    return writeValue(kKeyDesktopListLinkDescriptionIdentificationCode, getResourceIndex(), QVariant(qsCode));
}

bool AutoGenIf_Link::writeOrder(int iOrder)
{
    return writeValue(kKeyDesktopListLinkDescriptionPresentationOrder, getResourceIndex(), QVariant(iOrder));
}
