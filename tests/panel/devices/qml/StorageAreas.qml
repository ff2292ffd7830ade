import QtQuick 2.15
import ImageTransferEnums 1.0

// The storage areas by name, and a folder listing read through the list
// property of "imageInterface".
QtObject {
    property int usb: StoragePath.USB
    property int wifi: StoragePath.WIFI
    property string wifiPath: imageInterface.getPathToStorageArea(StoragePath.WIFI)

    function list(folder) {
        imageInterface.collectAllFilesAndDir(folder, [], false)
        var entries = []
        for (var i = 0; i < imageInterface.possibleFilePaths.length; ++i) {
            var item = imageInterface.possibleFilePaths[i]
            entries.push((item.isDirectory ? "folder " : "file ") + item.path)
        }
        return entries
    }
}
