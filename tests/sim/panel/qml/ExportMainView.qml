import QtQuick 2.15

// A main view that starts an all-data export to the stick as soon as it is
// loaded and prints each progress value.
Item {
    Connections {
        target: exportDataInterface
        function onProcessProgressChanged(progress) {
            console.log("export progress: " + progress);
        }
    }

    Component.onCompleted: console.log("export result: " + exportDataInterface.exportAllData(0))
}
