import QtQuick 2.15
import ImageTransferEnums 1.0

// A main view that checks the picture "picture.png" on the stick, by its
// path and by its file URL, and copies it into the picture and PDF folders,
// printing each result.
Item {
    function check(file) {
        var size = imageInterface.getFileMpxSize(file);
        return imageInterface.checkFileMpxSize(file) + " " + size.width + "x" + size.height;
    }

    Component.onCompleted: {
        var picture = imageInterface.getPathToStorageArea(StoragePath.USB) + "picture.png";
        console.log("picture: " + check(picture) + ", " + check("file://" + picture));
        var areas = [StoragePath.Fotos, StoragePath.Background, StoragePath.Screensaver, StoragePath.PDFUser,
                     StoragePath.PDFProcess];
        var copied = [];
        for (var i = 0; i < areas.length; ++i)
            copied.push(imageInterface.copyFile(picture, imageInterface.getPathToStorageArea(areas[i])));
        console.log("copied: " + copied.join(" "));
    }
}
