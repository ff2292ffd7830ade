/*
 * Runs the installed flush function, or the sync system call while none is installed; a mutex
 * guards the installed function.
 */
#include "platform/FileSystemSync.h"

#include <QMutex>
#include <QMutexLocker>

#include <unistd.h>

namespace platform {

namespace {
QMutex& functionMutex()
{
    static QMutex mutex;
    return mutex;
}

FileSystemSync::Function& installedFunction()
{
    static FileSystemSync::Function function;
    return function;
}
} // namespace

void FileSystemSync::sync()
{
    // Copied under the lock and called outside it, so a slow flush does not block setFunction and
    // the function may itself call setFunction.
    Function function;
    {
        QMutexLocker locker(&functionMutex());
        function = installedFunction();
    }
    if (function)
        function();
    else
        ::sync();
}

FileSystemSync::Function FileSystemSync::setFunction(Function function)
{
    QMutexLocker locker(&functionMutex());
    Function previous = std::move(installedFunction());
    installedFunction() = std::move(function);
    return previous;
}

} // namespace platform
