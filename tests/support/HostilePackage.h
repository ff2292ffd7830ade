#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace testsupport {

// Writes tar packages as a hostile sender would: member paths leaving the
// destination, links, special entries, many entries and members that
// declare more bytes than they carry (sparse members: a large extracted
// size from a small package).
class HostilePackage
{
public:
    enum class Kind
    {
        File,
        Folder,
        SymLink,
        HardLink,
        Fifo,
        Device, // a character device, that of /dev/null
        Sparse
    };

    struct Member
    {
        Kind kind;
        QString path;
        QByteArray content = QByteArray(); // file data, or a link's target
        qint64 size = 0;                   // the extracted size of a sparse member
    };

    // The files and folders of a tar file, in order; false when it cannot
    // be read or holds anything else.
    bool read(const QString& fileName);

    HostilePackage& add(Member member);
    HostilePackage& file(const QString& path, const QByteArray& content);
    HostilePackage& folder(const QString& path);
    // count files "<prefix><n>" of one byte each.
    HostilePackage& files(const QString& prefix, int count);

    // The package as a pax tar file; false when it cannot be written.
    bool write(const QString& fileName) const;

    // The member at path; null when there is none.
    Member* member(const QString& path);

private:
    std::vector<Member> mMembers;
};

} // namespace testsupport
