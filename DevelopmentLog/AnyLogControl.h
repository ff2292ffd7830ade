#pragma once

#include "controlUnit/MutexObject.h"

#include <atomic>
#include <cstdint>
#include <string>

// A development log kept as numbered files <prefix>_<startup>_<counter><suffix>
// in one folder. Writes are appended; the file is synced every
// getCacheLimit() bytes and, at the first sync after it has grown past
// getTooBigLimit(), closed, followed by the next number and uploaded to the
// counterpart. Failures never stop the caller: they are reported on standard
// error, at most getMaxErrorsLimit() times in the object's life.
class AnyLogControl
{
public:
    AnyLogControl(const std::string& folder, const std::string& prefix, const std::string& suffix,
                  std::uint32_t startupNumber, const std::string& counterpartHost);
    virtual ~AnyLogControl();

    AnyLogControl(const AnyLogControl&) = delete;
    AnyLogControl& operator=(const AnyLogControl&) = delete;

    virtual unsigned getCacheLimit() const;
    virtual unsigned getTooBigLimit() const;
    virtual int getMaxErrorsLimit() const;

    // Opens the next numbered file unless one is open.
    void open();
    void close();
    // Closes the file, opens the next one and uploads the closed one.
    void reopen();
    void write(const void* data, int length);

    // Name (without folder) and path of the current or last file.
    std::string getFileName() const;
    std::string getFilePath() const;

private:
    void sync(int descriptor);
    void reportFailure(const char* operation, int error);

    mutable MutexObject mMutex;
    const std::string mFolder;
    const std::string mPrefix;
    const std::string mSuffix;
    const std::uint32_t mStartupNumber;
    const std::string mCounterpartHost;
    std::atomic<std::uint32_t> mFileCounter;
    std::string mFileName;
    std::string mFilePath;
    int mDescriptor;
    std::uint32_t mBytesSinceSync;
    std::uint32_t mFileSize;
    bool mTooBig;
    std::atomic<int> mFailureReports;
};
