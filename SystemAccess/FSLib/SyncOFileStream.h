#pragma once

#include <QByteArray>

#include <sstream>

namespace YQ_API {

// An output text stream that collects its text in memory and stores it
// atomically on Close: written to <name>.tmp, synced and then renamed over
// the target (<name>.lzo in qCompress format when compressing).
class SyncOFileStream : public std::ostringstream
{
public:
    explicit SyncOFileStream(bool compress = false);
    // A file still open is abandoned: the target keeps its old content.
    ~SyncOFileStream() override;

    SyncOFileStream(const SyncOFileStream&) = delete;
    SyncOFileStream& operator=(const SyncOFileStream&) = delete;

    // Starts a file; a file still open is completed first.
    bool Open(const char* name);
    // Stores the collected text and starts a new collection.
    bool Close();

private:
    bool writeCollected();

    const bool m_bCompress;
    int m_iFd;
    QByteArray m_temp;
    QByteArray m_target;
};

} // namespace YQ_API
