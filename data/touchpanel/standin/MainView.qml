// Stand-in main view of the panel, until the real views are installed: it
// lists the connected ovens with their number, core state and chamber
// temperature, refreshes them when the oven list asks for it and writes the
// list once a second to the log ("ovens: [...]"), so that a run without a
// display shows it too.
import QtQuick 2.15

Rectangle {
    id: root
    width: 800
    height: 480
    color: "white"

    readonly property var stateNames: ["READY", "STANDBY", "ERROR", "RECOVER", "RUN", "SHUTDOWN",
        "VAC_CALIBRATE", "PREHEAT", "COOLING", "INIT", "LIFT_RR", "MOD_UPDATE", "ESM", "UNKNOWN"]
    readonly property bool hasOvenList: typeof ovenInterface !== "undefined" && ovenInterface !== null

    function ovens() {
        var list = []
        if (!hasOvenList)
            return list
        var installed = ovenInterface.installedOvenList
        for (var i = 0; i < installed.length; ++i)
            list.push(installed[i])
        return list
    }

    function stateName(state) {
        return state >= 0 && state < stateNames.length ? stateNames[state] : "state " + state
    }

    function describe(oven) {
        return "oven " + oven.ovenNumber + " " + stateName(oven.ovenMainState) + " " + oven.ovenCurrentRealTemp + " degC"
    }

    Connections {
        target: root.hasOvenList ? ovenInterface : null
        ignoreUnknownSignals: true
        function onUpdateStatusOfCurrentOven() {
            var list = root.ovens()
            for (var i = 0; i < list.length; ++i)
                list[i].ovenStatusUpdate()
        }
    }

    Timer {
        interval: 1000
        running: true
        repeat: true
        onTriggered: console.log("ovens: [" + root.ovens().map(root.describe).join(", ") + "]")
    }

    Column {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        Text {
            text: "Ovens"
            font.pixelSize: 24
        }

        Repeater {
            model: root.hasOvenList ? ovenInterface.installedOvenList : []
            delegate: Text {
                text: root.describe(modelData)
                font.pixelSize: 20
            }
        }
    }
}
