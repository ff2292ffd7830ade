#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>

// Keeps the entries of one extraction below its destination (the root). It
// remembers the real folders below the root that it has seen or that were
// extracted, so that an entry does not look at every folder on its way
// again; an entry that replaces such a folder makes it forget the folder.
class ExtractionGuard
{
public:
    // Starts over with an empty memory; root empty: the current folder.
    void reset(const QByteArray& root);

    // Why an entry may not be written at relative (below the root), or null.
    const char* pathRefusal(const QByteArray& relative);
    // True when a symbolic link at relative pointing to target resolves
    // below the root on what is on disk now, and will keep doing so.
    bool linkStaysInside(const QByteArray& relative, const QByteArray& target);
    // Records an entry written at relative: its folders are real folders,
    // and it is one itself when folder is set.
    void written(const QByteArray& relative, bool folder);

private:
    QByteArray pathOf(const QByteArray& relative) const;
    bool passesThroughLink(const QList<QByteArray>& parts);
    bool resolve(QList<QByteArray>& folder, const QByteArray& target, int& hops) const;
    bool isLink(const QByteArray& relative) const;
    void forgetFolder(const QByteArray& relative);

    QByteArray m_root;
    QSet<QByteArray> m_folders;
};
