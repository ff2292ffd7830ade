// The panel benchmark's view: the oven list of the stand-in main view,
// refreshed the same way (on updateStatusOfCurrentOven each oven's
// ovenStatusUpdate), with a binding on each oven's chamber temperature that
// reports every new value to the benchmark's probe.
import QtQuick 2.15

Rectangle {
    id: root
    width: 800
    height: 480
    color: "white"

    readonly property var stateNames: ["READY", "STANDBY", "ERROR", "RECOVER", "RUN", "SHUTDOWN",
        "VAC_CALIBRATE", "PREHEAT", "COOLING", "INIT", "LIFT_RR", "MOD_UPDATE", "ESM", "UNKNOWN"]

    function ovens() {
        var list = []
        var installed = ovenInterface.installedOvenList
        for (var i = 0; i < installed.length; ++i)
            list.push(installed[i])
        return list
    }

    function stateName(state) {
        return state >= 0 && state < stateNames.length ? stateNames[state] : "state " + state
    }

    Connections {
        target: ovenInterface
        function onUpdateStatusOfCurrentOven() {
            var list = root.ovens()
            for (var i = 0; i < list.length; ++i)
                list[i].ovenStatusUpdate()
        }
    }

    Column {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        Repeater {
            model: ovenInterface.installedOvenList
            delegate: Text {
                readonly property int temperature: modelData.ovenCurrentRealTemp
                onTemperatureChanged: probe.shown(modelData.ovenNumber, temperature)
                text: "oven " + modelData.ovenNumber + " " + root.stateName(modelData.ovenMainState) + " "
                      + temperature + " degC"
                font.pixelSize: 20
            }
        }
    }
}
