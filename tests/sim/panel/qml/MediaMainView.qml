import QtQuick 2.15

// A main view that reports the mounted media, ejects the stick and reports
// again, then sets the clock from the network and prints the result.
Item {
    function media() {
        return imageInterface.checkMountedUSB() + " " + imageInterface.checkMountedUSB_2() + " "
                + imageInterface.checkMountedSDCard();
    }

    Connections {
        target: imageInterface
        function onClockSetResultChanged(result) {
            console.log("clock set: " + result);
        }
    }

    Component.onCompleted: {
        console.log("media: " + media());
        imageInterface.ejectUSBStick();
        console.log("media after eject: " + media());
        imageInterface.setRemoteTime();
    }
}
