/*
 * Copies the schema set and the sample system data to fixed system paths below the platform root,
 * creates the desktop folder, then initializes DataStoreAccess with those paths.
 */
#include "tests/support/PanelPlatformStore.h"

#include "tests/support/FileTree.h"
#include "tests/support/PanelPlatformRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

namespace {

const char* const mcszSchemes = "/usr/share/ozri/user/model/schemes";
const char* const mcszSystem = "/system";
const char* const mcszSettings = "/system/settings";
const char* const mcszUsers = "/system/user";
const char* const mcszDesktops = "/data/desktop";

} // namespace

// The root is held by reference and must outlive the store.
PanelPlatformStore::PanelPlatformStore(const PanelPlatformRoot& root, QQmlEngine* engine)
    : mRoot(root)
    , mAccess(engine)
{}

bool PanelPlatformStore::load()
{
    // && stops at the first failed step, and init runs only when every copy and the mkpath
    // succeeded.
    const bool copied =
        testsupport::copyTree(QStringLiteral(KILN_SCHEMA_SET_DIR), mRoot.path(QLatin1String(mcszSchemes))) &&
        testsupport::copyTree(QStringLiteral(KILN_SAMPLE_DATA_DIR "/system"), mRoot.path(QLatin1String(mcszSystem))) &&
        QDir().mkpath(mRoot.path(QLatin1String(mcszDesktops)));
    return copied && mAccess.init(mRoot.path(QLatin1String(mcszSchemes)), QString(), QString(),
                                  mRoot.path(QLatin1String(mcszSettings)), mRoot.path(QLatin1String(mcszUsers)),
                                  mRoot.path(QLatin1String(mcszDesktops)), 0);
}

} // namespace testsupport
