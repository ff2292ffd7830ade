/*
 * Writes an executable shell script as usr/bin/ftpput below a temporary root; each run appends its
 * arguments, each followed by a tab, as one line to ftpput.calls. The system paths point at that
 * root until the destructor resets them, and calls() reads the record back as one entry per call.
 */
#include "tests/DevelopmentLog/FakeUploadTool.h"

#include "platform/SystemPaths.h"

#include <QFile>
#include <QThread>

namespace {
const char* const mcszRecord = "ftpput.calls";
}

FakeUploadTool::FakeUploadTool()
{
    const QString script = QStringLiteral("#!/bin/sh\nline=''\nfor a in \"$@\"; do line=\"$line$a\t\"; done\n"
                                          "printf '%s\\n' \"$line\" >> '") +
                           mRoot.filePath(mcszRecord) + QStringLiteral("'\n");
    mRoot.write("usr/bin/ftpput", script.toUtf8());
    QFile::setPermissions(mRoot.filePath("usr/bin/ftpput"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    platform::SystemPaths::setRoot(mRoot.path());
}

FakeUploadTool::~FakeUploadTool()
{
    platform::SystemPaths::setRoot(QString());
}

QStringList FakeUploadTool::calls() const
{
    return QString::fromUtf8(mRoot.read(mcszRecord)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList FakeUploadTool::waitForCalls(int count, int timeoutMs) const
{
    // Polls every 10 ms; on timeout it returns whatever calls were recorded so far.
    for (int waited = 0; calls().size() < count && waited < timeoutMs; waited += 10)
        QThread::msleep(10);
    return calls();
}
