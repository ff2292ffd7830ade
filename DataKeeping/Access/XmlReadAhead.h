#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class EventLog;
class ValidatorNode;
class XmlJsonReader;
class XValueDescriptor;

// XML data files read ahead of their import (GenericParser::readXmlFilesAhead).
// The GUI thread imports them one after the other with
// GenericParser::importXmlFile(target, readAhead, index, ...); meanwhile a
// worker thread reads them from the last one backwards, and the GUI thread
// reads a file itself when the worker has not started it, so that the two
// meet in the middle. Each read keeps its reports and debug lines in its
// reader until its import hands them on (XmlJsonReader::readHeld), so the
// collector and the debug log see the same as with importXmlFile of each
// file in turn. The readers are made by the creating thread; the worker only
// reads. The array table, the validation model and the collector must
// outlive the object, and the table and the model must stay unchanged while
// it lives. The destructor lets the worker finish its current file and
// waits for it.
class XmlReadAhead
{
public:
    // A file as the import takes it over: read is false when the file could
    // not be read (its reports, if any, wait in the reader).
    struct File
    {
        QString file;
        QString path;
        std::unique_ptr<XmlJsonReader> reader;
        QJsonObject document;
        QString rootName;
        bool read = false;
    };

    // The files are dirs[i] + "/" + file; without a second file there is
    // no worker.
    XmlReadAhead(const QHash<QString, XValueDescriptor>* arrayTable, const ValidatorNode* root, EventLog* eventLog,
                 const QStringList& dirs, const QString& file);
    ~XmlReadAhead();

    XmlReadAhead(const XmlReadAhead&) = delete;
    XmlReadAhead& operator=(const XmlReadAhead&) = delete;

    int size() const { return int(mFiles.size()); }
    // The file at index once it has been read: waits for the worker when it
    // is reading it, reads it now when nobody has started it. Each index is
    // taken once, from the creating thread.
    File& take(int index);

private:
    enum class State
    {
        Waiting,
        Reading,
        Done
    };

    void run();
    void readFile(File& file);

    const ValidatorNode* mpRoot;
    std::vector<File> mFiles;
    std::vector<State> mStates;
    std::mutex mMutex;
    std::condition_variable mRead;
    bool mbStop = false;
    std::thread mWorker;
};
