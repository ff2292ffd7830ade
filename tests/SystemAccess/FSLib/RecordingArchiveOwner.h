#pragma once

#include "SystemAccess/FSLib/IArchiveOwner.h"

#include <QString>
#include <QStringList>

// Records the entry paths that a tar writer or reader reports.
class RecordingArchiveOwner : public IArchiveOwner
{
public:
    void onEntry(const char* path) override { entries << QString::fromUtf8(path); }
    void onText(const QString&) override {}

    QStringList entries;
};
