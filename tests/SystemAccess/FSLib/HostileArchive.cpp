#include "tests/SystemAccess/FSLib/HostileArchive.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <cstring>

namespace hostilearchive {

namespace {

// libarchive writes hard links without data and file type. A ustar hard-link
// header with a size is read as a regular file that is a hard link; its data
// block is not read, so the data must be zeros, which end the archive: such a
// link is always the last entry. Turns the header of the file entry `name`
// into one.
void makeHardLink(QByteArray& tar, const std::string& name, const std::string& target)
{
    constexpr int kBlock = 512;
    char* const base = tar.data();
    const int size = tar.size();
    for (int offset = 0; offset + kBlock <= size; offset += kBlock) {
        char* header = base + offset;
        if (std::strncmp(header, name.c_str(), 100) != 0)
            continue;
        header[156] = '1';
        std::memset(header + 157, 0, 100);
        std::memcpy(header + 157, target.data(), target.size());
        std::memset(header + 148, ' ', 8);
        unsigned sum = 0;
        for (int i = 0; i < kBlock; ++i)
            sum += static_cast<unsigned char>(header[i]);
        std::snprintf(header + 148, 7, "%06o", sum);
        return;
    }
}

unsigned fileTypeOf(Kind kind)
{
    switch (kind) {
    case Kind::Folder:
        return AE_IFDIR;
    case Kind::SymLink:
        return AE_IFLNK;
    default:
        return AE_IFREG;
    }
}

} // namespace

std::string resolved(std::string text, const std::string& root)
{
    const std::size_t at = text.find('@');
    return at == std::string::npos ? text : text.replace(at, 1, root);
}

QByteArray tarOf(const std::vector<Item>& items, const std::string& root)
{
    std::vector<char> buffer(1 << 20);
    std::size_t used = 0;
    struct archive* writer = archive_write_new();
    archive_write_set_format_ustar(writer);
    archive_write_open_memory(writer, buffer.data(), buffer.size(), &used);
    archive_entry* entry = archive_entry_new();
    for (const Item& item : items) {
        const bool hardLink = item.kind == Kind::HardLink;
        const std::string content = hardLink ? std::string(1, '\0') : resolved(item.content, root);
        const bool data = item.kind == Kind::File || hardLink;
        archive_entry_clear(entry);
        archive_entry_set_pathname(entry, resolved(item.path, root).c_str());
        archive_entry_set_filetype(entry, fileTypeOf(item.kind));
        archive_entry_set_perm(entry, static_cast<mode_t>(item.mode));
        archive_entry_set_size(entry, data ? static_cast<la_int64_t>(content.size()) : 0);
        if (item.kind == Kind::SymLink)
            archive_entry_set_symlink(entry, content.c_str());
        archive_write_header(writer, entry);
        if (data)
            archive_write_data(writer, content.data(), content.size());
    }
    archive_entry_free(entry);
    archive_write_free(writer);
    QByteArray tar(buffer.data(), static_cast<int>(used));
    for (const Item& item : items) {
        if (item.kind == Kind::HardLink)
            makeHardLink(tar, resolved(item.path, root), resolved(item.content, root));
    }
    return tar;
}

} // namespace hostilearchive
