import QtQuick 2.15

// A main view that downloads the update list from the server that the test
// writes in place of @SERVER@, then the first update file the list names,
// printing each outcome.
Item {
    readonly property string server: "@SERVER@"

    Connections {
        target: updateInterface
        function onUpdateListDownloaded(updateList) {
            console.log("update list: " + updateList.join(","));
            updateInterface.startUpdateDownload(server + "/", updateList[0]);
        }
        function onDownloadFinished(downloadFileName) {
            console.log("update file: " + downloadFileName);
        }
        function onDownloadFailed() {
            console.log("update failed");
        }
    }

    Component.onCompleted: updateInterface.checkForOnlineUpdate(server + "/update-prestiva2.txt")
}
