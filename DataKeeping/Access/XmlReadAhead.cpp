/*
 * Reads a list of XML files on two threads, so that each is ready when its import asks for it. The
 * constructor gives each directory an entry and its own reader; from two files on, it starts a
 * worker that reads from the last file backwards, while take() reads from the front on the calling
 * thread. A state per file (Waiting, Reading, Done), guarded by one mutex, decides who reads it,
 * so no file is read twice. The condition variable wakes a take() that waits for a file the worker
 * is reading.
 */
#include "DataKeeping/Access/XmlReadAhead.h"

#include "DataKeeping/Access/XmlJsonReader.h"

#include <system_error>

XmlReadAhead::XmlReadAhead(const QHash<QString, XValueDescriptor>* arrayTable, const ValidatorNode* root,
                           EventLog* eventLog, const QStringList& dirs, const QString& file)
    : mpRoot(root)
    , mFiles(std::size_t(dirs.size()))
    , mStates(std::size_t(dirs.size()), State::Waiting)
{
    for (int index = 0; index < dirs.size(); ++index) {
        File& entry = mFiles[std::size_t(index)];
        entry.file = file;
        entry.path = dirs.at(index) + QLatin1Char('/') + file;
        entry.reader = std::make_unique<XmlJsonReader>(arrayTable, eventLog, true, true);
    }
    if (mFiles.size() < 2)
        return;
    try {
        // If no thread can be started, every state stays Waiting and take() reads each file
        // itself.
        mWorker = std::thread(&XmlReadAhead::run, this);
    } catch (const std::system_error&) {
        // Without a worker the creating thread reads every file itself.
    }
}

XmlReadAhead::~XmlReadAhead()
{
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mbStop = true;
    }
    if (mWorker.joinable())
        mWorker.join();
}

XmlReadAhead::File& XmlReadAhead::take(int index)
{
    const std::size_t at = std::size_t(index);
    std::unique_lock<std::mutex> lock(mMutex);
    // Claiming the file before unlocking keeps the worker off it; the read runs unlocked so the
    // worker can go on meanwhile.
    if (mStates[at] == State::Waiting) {
        mStates[at] = State::Reading;
        lock.unlock();
        readFile(mFiles[at]);
        lock.lock();
        mStates[at] = State::Done;
    }
    // After its own read the predicate already holds; otherwise this waits for the worker's
    // notify_all on this file.
    mRead.wait(lock, [this, at] { return mStates[at] == State::Done; });
    return mFiles[at];
}

// The worker takes the last file nobody has started, until there is none.
void XmlReadAhead::run()
{
    std::size_t next = mFiles.size();
    for (;;) {
        std::unique_lock<std::mutex> lock(mMutex);
        while (next > 0 && mStates[next - 1] != State::Waiting)
            --next;
        // The stop flag is checked only between files, so the destructor's join waits for the file
        // in progress.
        if (mbStop || next == 0)
            return;
        const std::size_t at = --next;
        mStates[at] = State::Reading;
        lock.unlock();
        readFile(mFiles[at]);
        lock.lock();
        mStates[at] = State::Done;
        mRead.notify_all();
    }
}

void XmlReadAhead::readFile(File& file)
{
    file.read = file.reader->readHeld(file.document, *mpRoot, file.rootName, file.path);
}
