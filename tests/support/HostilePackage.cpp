/*
 * Builds and reads tar packages through libarchive. Members are kept in insertion order in one
 * vector; the builder methods append and return the package so calls chain, and member() hands out
 * a pointer into that vector, valid until the next add, so a test can alter a member before
 * writing. write() turns each member into a header through describe and adds data only for files
 * and sparse members. read() goes the other way but accepts only plain files and folders.
 */
#include "tests/support/HostilePackage.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace testsupport {

namespace {

using Reader = std::unique_ptr<struct archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<struct archive, decltype(&archive_write_free)>;
using Entry = std::unique_ptr<archive_entry, decltype(&archive_entry_free)>;

// HardLink falls to the regular type with File and Sparse; its link target is set separately in
// describe.
unsigned fileTypeOf(HostilePackage::Kind kind)
{
    switch (kind) {
    case HostilePackage::Kind::Folder:
        return AE_IFDIR;
    case HostilePackage::Kind::SymLink:
        return AE_IFLNK;
    case HostilePackage::Kind::Fifo:
        return AE_IFIFO;
    case HostilePackage::Kind::Device:
        return AE_IFCHR;
    default:
        return AE_IFREG;
    }
}

// The header of a member; a sparse member holds its content at its start
// and a hole up to its size.
void describe(archive_entry* entry, const HostilePackage::Member& member)
{
    archive_entry_set_pathname(entry, member.path.toUtf8().constData());
    archive_entry_set_filetype(entry, fileTypeOf(member.kind));
    archive_entry_set_perm(entry, member.kind == HostilePackage::Kind::Folder ? 0755 : 0644);
    // A fixed modification time makes two writes of the same members give the same headers.
    archive_entry_set_mtime(entry, 1700000000, 0);
    switch (member.kind) {
    case HostilePackage::Kind::File:
        archive_entry_set_size(entry, member.content.size());
        break;
    case HostilePackage::Kind::Sparse:
        // Example: size 1073741824 with 5 bytes of content declares a 1 GiB member whose sparse
        // map lists only its first 5 bytes as data.
        archive_entry_set_size(entry, member.size);
        archive_entry_sparse_add_entry(entry, 0, member.content.size());
        break;
    case HostilePackage::Kind::SymLink:
        // The content is taken as a NUL-terminated target path; constData of a QByteArray is
        // terminated.
        archive_entry_set_symlink(entry, member.content.constData());
        break;
    case HostilePackage::Kind::HardLink:
        archive_entry_set_hardlink(entry, member.content.constData());
        break;
    case HostilePackage::Kind::Device:
        archive_entry_set_rdevmajor(entry, 1);
        archive_entry_set_rdevminor(entry, 3);
        break;
    default:
        break;
    }
}

// Only these kinds get a body after the header; for a sparse member only the content bytes are
// written, never the hole.
bool carriesData(HostilePackage::Kind kind)
{
    return kind == HostilePackage::Kind::File || kind == HostilePackage::Kind::Sparse;
}

} // namespace

bool HostilePackage::read(const QString& fileName)
{
    Reader reader(archive_read_new(), archive_read_free);
    // Only tar is enabled; 10240 is the block size handed to the reader.
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), fileName.toLocal8Bit().constData(), 10240) != ARCHIVE_OK)
        return false;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        const QString path = QString::fromUtf8(archive_entry_pathname(entry));
        // Folders are recorded without reading data; any other non-regular entry, such as a link,
        // device or fifo, fails the whole read.
        if (archive_entry_filetype(entry) == AE_IFDIR) {
            folder(path);
            continue;
        }
        if (archive_entry_filetype(entry) != AE_IFREG)
            return false;
        // The member is read in one call and a short read counts as failure.
        QByteArray content(static_cast<int>(archive_entry_size(entry)), '\0');
        if (archive_read_data(reader.get(), content.data(), content.size()) != content.size())
            return false;
        file(path, content);
    }
    // The loop ends on end of file or an error; only end of file is success.
    return status == ARCHIVE_EOF;
}

HostilePackage::Member* HostilePackage::member(const QString& path)
{
    for (Member& candidate : mMembers) {
        if (candidate.path == path)
            return &candidate;
    }
    return nullptr;
}

HostilePackage& HostilePackage::add(Member member)
{
    mMembers.push_back(std::move(member));
    return *this;
}

HostilePackage& HostilePackage::file(const QString& path, const QByteArray& content)
{
    return add({Kind::File, path, content});
}

HostilePackage& HostilePackage::folder(const QString& path)
{
    return add({Kind::Folder, path});
}

HostilePackage& HostilePackage::files(const QString& prefix, int count)
{
    for (int n = 0; n < count; ++n)
        file(prefix + QString::number(n), "x");
    return *this;
}

bool HostilePackage::write(const QString& fileName) const
{
    Writer writer(archive_write_new(), archive_write_free);
    archive_write_set_format_pax_restricted(writer.get());
    if (archive_write_open_filename(writer.get(), fileName.toLocal8Bit().constData()) != ARCHIVE_OK)
        return false;
    // One entry is reused for every member; clearing it keeps fields of the previous member, such
    // as a link target, out of the next header.
    Entry entry(archive_entry_new(), archive_entry_free);
    for (const Member& member : mMembers) {
        archive_entry_clear(entry.get());
        describe(entry.get(), member);
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK)
            return false;
        // A write that takes fewer bytes than the content fails the package.
        if (carriesData(member.kind) && archive_write_data(writer.get(), member.content.constData(),
                                                           member.content.size()) != member.content.size())
            return false;
    }
    // Closing writes the final blocks, so its failure also fails the write.
    return archive_write_close(writer.get()) == ARCHIVE_OK;
}

} // namespace testsupport
