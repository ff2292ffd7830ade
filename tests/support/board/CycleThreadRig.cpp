/*
 * Prepares what the standby and monitor threads need: the global path root and board folders in a
 * temporary directory, placeholder control-unit files, and a loaded configuration with its record.
 * stateGetter() and errorSetter() return callbacks bound to the rig, so the rig must outlive every
 * thread that holds them. Errors are collected under a mutex because those threads raise them.
 */
#include "tests/support/board/CycleThreadRig.h"

#include "platform/SystemPaths.h"
#include "tests/support/board/BoardFolders.h"
#include "tests/support/StdStreamCapture.h"

#include <QDir>

namespace coretest {

CycleThreadRig::CycleThreadRig()
    : cycles(fakes.log)
{
    platform::SystemPaths::setRoot(dir.path());
    testsupport::makeBoardFolders(dir);
    QDir().mkpath(dir.filePath("ovendata/burnprogram"));
    for (const char* file : {"etc/cu.xml", "etc/cu.topazglow.xml", "etc/cu.brenvex.xml", "etc/cu.plorinax.xml"})
        dir.write(file, "<CU><Controller/></CU>");
    // quiet captures the stream while the configuration loads, until the constructor returns.
    testsupport::StdStreamCapture quiet(1);
    store = std::make_unique<OvenConfiguration>();
    testsupport::useBoardFolders(store->mSettings);
    store->initFiles();
    sysConfig = std::make_unique<OZR_BRX2::SysConfig>(store.get());
}

CycleThreadRig::~CycleThreadRig()
{
    // Only the root is restored; the folders go with the temporary directory.
    platform::SystemPaths::setRoot(QString());
}

OZR_BRX2::CoreThreadCallbacks::StateGetter CycleThreadRig::stateGetter()
{
    return [this] { return state.load(); };
}

OZR_BRX2::CoreThreadCallbacks::ErrorSetter CycleThreadRig::errorSetter()
{
    return [this](OZR_BRX2::CoreErrors error) {
        std::lock_guard<std::mutex> guard(mMutex);
        mErrors.push_back(error);
    };
}

std::vector<int> CycleThreadRig::errors() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mErrors;
}

} // namespace coretest
