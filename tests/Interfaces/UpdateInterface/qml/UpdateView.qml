import QtQml 2.15
import UpdateHelperEnums 1.0

// Reads the update results and downloads the update list through
// "updateInterface", keeping what it hears.
QtObject {
    id: view
    property int success: UpdateResult.Success
    property int updateFailed: UpdateResult.Update_Failed
    property int failedNoFile: UpdateResult.Failed_NoFile
    property var updateList: []
    property bool failed: false

    property Connections listener: Connections {
        target: updateInterface
        function onUpdateListDownloaded(updateList) {
            view.updateList = updateList;
        }
        function onDownloadFailed() {
            view.failed = true;
        }
    }

    function checkForUpdates(url) {
        updateInterface.checkForOnlineUpdate(url);
    }
}
