#pragma once

class QString;

// Callback interface of the tar writer and reader.
class IArchiveOwner
{
public:
    virtual ~IArchiveOwner() = default;
    // Once per entry, with its path in the archive or on disk, before the
    // entry is written or extracted.
    virtual void onEntry(const char* path) = 0;
    // For the owner's own use; the tar classes never call it.
    virtual void onText(const QString& text) = 0;
};
