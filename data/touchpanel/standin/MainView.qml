// Stand-in main view of the panel, until the real views are installed: it
// lists the connected ovens with their number, core state and chamber
// temperature (and, while a program runs, its phase and remaining time),
// refreshes them when the oven list asks for it and writes the list once a
// second to the log ("ovens: [...]"), so that a run without a display shows
// it too.
//
// Once per run, the first time oven 0 is listed in READY, it fires the
// first program of the user "Labor" there, as an operator would: it selects
// the user, the first material and its first program, checks the program's
// copy with precalculation, pushes the copy into the oven's stored-program
// slot, saves the slot and starts the copy on the oven ("firing: ...").
//
// Once the oven has run the program and is READY again, it tours the other
// subsystems ("tour: ..."): it waits for the USB stick, exports all data to
// it through "exportDataInterface" and follows the archive's progress; once
// the stick is pulled again, it plays the end sound of the first sound
// group through the oven and switches the language to German through
// "languageInterface", showing the translated "Start".
import QtQuick 2.15

Rectangle {
    id: root
    width: 800
    height: 480
    color: "white"

    readonly property var stateNames: ["READY", "STANDBY", "ERROR", "RECOVER", "RUN", "SHUTDOWN",
        "VAC_CALIBRATE", "PREHEAT", "COOLING", "INIT", "LIFT_RR", "MOD_UPDATE", "ESM", "UNKNOWN"]
    readonly property bool hasOvenList: typeof ovenInterface !== "undefined" && ovenInterface !== null
    readonly property bool hasDataStore: typeof datastoreInterface !== "undefined" && datastoreInterface !== null
    readonly property string firingUser: "Labor"
    readonly property int firingOven: 0
    property bool fired: false
    // The steps of the firing and the tour, in their order.
    property string step: "fire"
    // The codes of the export's result and of the sound modes.
    readonly property int exportSuccess: 5
    readonly property int stopSound: 1
    readonly property int soundGroup: 0
    readonly property string tourLanguage: "de"
    readonly property bool hasLanguage: typeof languageInterface !== "undefined" && languageInterface !== null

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
        var text = "oven " + oven.ovenNumber + " " + stateName(oven.ovenMainState) + " " + oven.ovenCurrentRealTemp + " degC"
        if (oven.ovenMainState === 4)
            text += " phase " + oven.ovenCurrentPhaseNumber + " " + oven.ovenRemainingProgramTime + " s left"
        return text
    }

    // Selects the program and starts its checked copy; false, with nothing
    // started, when a step fails.
    function fire(oven) {
        var store = datastoreInterface
        if (!store.setSelectedUser(firingUser) || store.materialNames.length === 0
                || !store.setSelectedMaterial(store.materialNames[0]) || store.programNames.length === 0
                || !store.setSelectedProgram(store.programNames[0])) {
            console.log("firing: no program of " + firingUser + " to fire")
            return false
        }
        var name = firingUser + "/" + store.selectedMaterial + "/" + store.selectedProgram
                + " (" + store.selectedProgramCurveName + ")"
        if (!store.validateShadowProgramCopy(true)) {
            console.log("firing: " + name + " is not valid")
            return false
        }
        if (!store.pushSelectedProgramCopyAt(oven.ovenNumber) || !store.saveProgramStoreAt(oven.ovenNumber)) {
            console.log("firing: " + name + " could not be stored for oven " + oven.ovenNumber)
            return false
        }
        var issue = oven.startBrand(store.currentProgramCopy)
        console.log("firing: " + name + " on oven " + oven.ovenNumber + ", stored in slot " + oven.ovenNumber
                    + ", start issue " + issue)
        return true
    }

    function fireWhenReady(list) {
        if (fired || !hasDataStore)
            return
        for (var i = 0; i < list.length; ++i) {
            if (list[i].ovenNumber === firingOven && list[i].ovenMainState === 0) {
                fired = true
                fire(list[i])
            }
        }
    }

    function tour(msg) {
        console.log("tour: " + msg)
    }

    function ovenListed(list, state) {
        for (var i = 0; i < list.length; ++i)
            if (list[i].ovenNumber === firingOven && list[i].ovenMainState === state)
                return list[i]
        return null
    }

    function stickPlugged() {
        return typeof imageInterface !== "undefined" && imageInterface !== null && imageInterface.checkMountedUSB()
    }

    // One step of the firing's follow-up and the tour per tick.
    function followUp(list) {
        if (step === "fire" && fired) {
            step = "run"
        } else if (step === "run" && ovenListed(list, 4)) {
            step = "ready"
        } else if (step === "ready" && ovenListed(list, 0)) {
            step = "stick"
            tour("oven " + firingOven + " has run the program and is READY again; waiting for the USB stick")
        } else if (step === "stick" && stickPlugged()) {
            step = "export"
            tour("the USB stick is plugged")
            var result = exportDataInterface.exportAllData(firingOven)
            tour("exportAllData(" + firingOven + ") answers " + result
                 + (result === exportSuccess ? " (success)" : " (failed)"))
        } else if (step === "pull" && !stickPlugged()) {
            step = "done"
            tour("the USB stick is pulled")
            playEndSound(list)
            switchLanguage()
        }
    }

    function playEndSound(list) {
        var oven = ovenListed(list, 0)
        if (oven === null) {
            tour("no oven " + firingOven + " in READY to play the end sound")
            return
        }
        oven.testSound(soundGroup, stopSound)
        tour("the end sound of sound group " + soundGroup + " is played through oven " + firingOven)
    }

    function switchLanguage() {
        if (!hasLanguage) {
            tour("no language interface")
            return
        }
        tour("languages: " + languageInterface.getAvailableLanguages().join(", ") + "; \"Start\" reads \""
             + startText.text + "\"")
        languageInterface.translateTo(tourLanguage)
    }

    Connections {
        target: typeof exportDataInterface !== "undefined" ? exportDataInterface : null
        ignoreUnknownSignals: true
        function onProcessProgressChanged(progress) {
            root.tour("export progress " + progress + " %")
            if (progress === 100 && root.step === "export") {
                root.step = "pull"
                root.tour("the archive is on the USB stick; waiting for the stick to be pulled")
            }
        }
    }

    Connections {
        target: root.hasLanguage ? languageInterface : null
        ignoreUnknownSignals: true
        function onLanguageChanged() {
            root.tour("the language is " + root.tourLanguage + ": \"Start\" reads \"" + startText.text + "\"")
        }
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
        onTriggered: {
            var list = root.ovens()
            console.log("ovens: [" + list.map(root.describe).join(", ") + "]")
            root.fireWhenReady(list)
            root.followUp(list)
        }
    }

    Column {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        Text {
            text: "Ovens"
            font.pixelSize: 24
        }

        Text {
            id: startText
            text: qsTr("Start") + (root.hasLanguage ? languageInterface.emptyString : "")
            font.pixelSize: 20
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
