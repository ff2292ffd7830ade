#pragma once

#include "core_comp/ByteVector.h"

#include <QString>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

namespace testsupport {

// The file side of a fake oven board: takes a transfer's open, write and
// close requests (commands 17, 19 and 18) as the board does. Files are
// written below a root folder as "<path>.part" and renamed to their path,
// with the mode of the open request, when the close finishes a transfer
// whose chunks all arrived intact. Each write is checked for the transfer
// identifier, its sequence number and its transfer checksum.
class FakeFileReceiver
{
public:
    using ByteVector = OZR_BRX2::ByteVector;

    explicit FakeFileReceiver(const QString& root);

    // The reply to a request of command 17, 18 or 19; none for a request of
    // another transfer (the board stays silent then). A forced result other
    // than 0 refuses the request with that result and leaves the file as it
    // is.
    std::optional<ByteVector> answer(const ByteVector& request, std::uint8_t forcedResult);

    // Writes whose checksum matched their data, and those that did not.
    unsigned intactWrites() const { return muIntactWrites; }
    unsigned damagedWrites() const { return muDamagedWrites; }

private:
    ByteVector openFile(const ByteVector& request, std::uint8_t forcedResult);
    std::optional<ByteVector> writeFile(const ByteVector& request, std::uint8_t forcedResult);
    std::optional<ByteVector> closeFile(const ByteVector& request, std::uint8_t forcedResult);
    std::uint8_t checkedWrite(const ByteVector& request);
    std::uint8_t finish(const std::string& path);
    QString localPath(const std::string& path) const;

    const QString mRoot;
    std::ofstream mFile;
    std::string mPath;
    std::uint32_t mTransferId;
    std::uint32_t mMode;
    std::uint16_t mSequence;
    bool mbIntact;
    unsigned muIntactWrites;
    unsigned muDamagedWrites;
};

} // namespace testsupport
