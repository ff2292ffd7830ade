import QtQuick 2.15

// A small view over "datastoreInterface": the users, the selected user's
// materials and the selection, with functions that the test calls to act
// and read as a panel view would.
Item {
    id: view
    width: 480
    height: 320

    property string selectedUser: datastoreInterface.selectedUser
    property int copyChanges: 0

    Connections {
        target: datastoreInterface
        function onXShadowProgramCopy() { view.copyChanges += 1; }
    }

    Column {
        Text {
            objectName: "selectedUserLabel"
            text: "User: " + view.selectedUser
        }
        Repeater {
            id: userRows
            model: datastoreInterface.userNames
            // The entries' flags have no change signal: read once.
            delegate: Text {
                Component.onCompleted: {
                    var entry = datastoreInterface.getUserProperties(modelData);
                    text = entry.code + (entry.readOnly ? " (read-only)" : "");
                }
            }
        }
        Repeater {
            id: materialRows
            model: datastoreInterface.materialNames
            delegate: Text {
                text: datastoreInterface.getMaterialProperties(modelData).code
            }
        }
        Repeater {
            id: programRows
            model: datastoreInterface.programNames
            delegate: Text {
                text: datastoreInterface.getProgramProperties(modelData).code
            }
        }
    }

    // The list entries whose new codes the view follows, and the codes each
    // announced.
    property var watchedMaterial: null
    property var watchedProgram: null
    property var announcedCodes: []
    Connections {
        target: view.watchedMaterial
        function onXCode() { view.announcedCodes.push(view.watchedMaterial.code); }
    }
    Connections {
        target: view.watchedProgram
        function onXCode() { view.announcedCodes.push(view.watchedProgram.code); }
    }

    function texts(repeater) {
        var result = [];
        for (var i = 0; i < repeater.count; ++i)
            result.push(repeater.itemAt(i).text);
        return result;
    }
    function userTexts() { return texts(userRows); }
    function materialTexts() { return texts(materialRows); }
    function programTexts() { return texts(programRows); }

    function selectUser(code) { datastoreInterface.selectedUser = code; }
    function selectPressProgram() {
        return datastoreInterface.setSelectedUser("OZRI")
            && datastoreInterface.setSelectedMaterial("Ceramic")
            && datastoreInterface.setSelectedProgram("Pressing");
    }

    function userAccess() {
        var user = datastoreInterface.currentUserAccess;
        return typeof user + ":" + user.userIdentificationCode;
    }
    function guiType() {
        return datastoreInterface.retrieveKeyFromSettingsByList(["Settings", "Current", "GuiType", "@"]);
    }
    function missingKeyIsUndefined() {
        return datastoreInterface.retrieveKeyFromSettingsByList(["Settings", "Current", "NoSuchKey"]) === undefined;
    }
    function eventLogTwice() {
        datastoreInterface.setSelectedUser("Nobody");
        var first = datastoreInterface.getEventLogAsJson();
        var second = datastoreInterface.getEventLogAsJson();
        return [first.result, first.dump.length, first.dump[1].hint, second.result, second.dump.length];
    }
    function curves() {
        var store = datastoreInterface;
        return {
            "isSelectedPressCurve": store.isSelectedPressCurve,
            "isSelectedSinterCurve": store.isSelectedSinterCurve,
            "isCurrentProgramPressCurve": store.isCurrentProgramPressCurve(),
            "isCurrentProgramSingleCurve": store.isCurrentProgramSingleCurve(),
            "pressCode": store.currentPressCurve.materialListProgramPressIdentificationCode,
            "pressGetterIsProperty": store.getCurrentPressCurve() === store.currentPressCurve,
            "sinterIsNull": store.currentSinterCurve === null,
            "singleIsNull": store.getCurrentSingleCurve() === null,
            "curveName": store.selectedProgramCurveName
        };
    }
    // The shadow copy of a Single program, checked, pushed into slot 0,
    // stored back, then released by an empty selection.
    function shadowCopy() {
        var store = datastoreInterface;
        var selected = store.setSelectedUser("Labor") && store.setSelectedMaterial("Layering")
            && store.setSelectedProgram("Wash");
        var result = {
            "selected": selected,
            "copyChanges": view.copyChanges,
            "copyKeys": Object.keys(store.shadowProgramCopy),
            "isSelectedCopySingleCurve": store.isSelectedCopySingleCurve,
            "isSelectedCopyDoubleCurve": store.isSelectedCopyDoubleCurve,
            "isCurrentProgramCopySingleCurve": store.isCurrentProgramCopySingleCurve(),
            "copyCode": store.currentCopySingleCurve.materialListProgramSingleIdentificationCode,
            "copyIsNotTheProgram": store.currentProgramCopy !== store.currentProgramAccess,
            "copyGetterIsProperty": store.getCurrentProgramCopy() === store.currentProgramCopy,
            "curveGetterIsProperty": store.getCurrentCopySingleCurve() === store.currentCopySingleCurve,
            "doubleIsNull": store.currentCopyDoubleCurve === null,
            "valid": store.validateShadowProgramCopy(true) && store.validateShadowProgramCopy(),
            "validSelected": store.validateSelectedProgram(),
            "pushed": store.pushSelectedProgramCopyAt(0),
            "slotKeys": Object.keys(store.getProgramStoreAt(0)),
            "slotUser": store.getStoreCurveUserCode(0),
            "slotMaterial": store.getStoreCurveMatCode(0),
            "storedBack": store.storeShadowProgramCopyBackToSelectedProgram()
        };
        store.setSelectedProgram("");
        result.releasedChanges = view.copyChanges;
        result.releasedCopyIsNull = store.currentProgramCopy === null;
        result.releasedCopyIsEmpty = Object.keys(store.shadowProgramCopy).length === 0;
        return result;
    }
    // An edit of the selected program saved, the saves by code and the
    // exports, in their short forms where they have one.
    function saveAndExport(folder) {
        var store = datastoreInterface;
        selectPressProgram();
        var curve = store.currentPressCurve;
        curve.materialListProgramPressProcessBurnTemp = 901;
        curve.boxOutOfClassMemberToDataObject();
        return [store.saveSelectedProgram(), store.saveUser("Labor"), store.saveSelectedUser(),
                store.saveMaterial("OZRI", "Metal"), store.saveTemplate("Veneer"), store.saveUserInternal("Labor"),
                store.exportUser(folder, "Labor"), store.exportMaterial(folder, "OZRI", "Metal"),
                store.exportProgram(folder + "/", "OZRI", "Ceramic", "Pressing"), store.exportUserList(folder)];
    }
    // The exported package, material and program taken back into "Labor",
    // with the codes they got.
    function importExported(folder) {
        var store = datastoreInterface;
        store.selectedUser = "Labor";
        var result = [store.importUser(folder + "/Labor.2kxu"), store.getLastUserCode(),
                      store.importMaterial(folder + "/Metal.2kxm", "Labor")];
        store.selectedMaterial = "Layering";
        return result.concat([store.importProgram(folder + "/Pressing.2kxpp", "Labor", "Layering"),
                              store.getLastProgramCode()]);
    }
    // Files of the previous generation: told by their names, a material
    // taken into "Labor" and a program into its "Zirconia"; the lists then
    // shown.
    function importOldFiles(folder) {
        var store = datastoreInterface;
        store.selectedUser = "Labor";
        var result = [store.isOldFile(folder + "/material.kxm"), store.isOldFile(folder + "/material.2kxm"),
                      store.importOld(folder + "/material.kxm"), store.materialNames.join(",")];
        store.selectedMaterial = "Zirconia";
        return result.concat([store.importOld(folder + "/program.kxp"),
                              store.programNames.indexOf("PRGGLAZEFIRING") >= 0]);
    }
    // A material and a program of "Labor" created, copied, renamed and
    // removed; each step's result and the lists shown after it.
    function editMaterialsAndPrograms() {
        var store = datastoreInterface;
        var steps = [];
        function step(result, rows) { steps.push(result); steps.push(rows().join(",")); }
        store.selectedUser = "Labor";
        step(store.createMaterial("Labor", "Glass"), materialTexts);
        step(store.copyMaterial("Labor", "Glass", "Glass"), materialTexts);
        watchedMaterial = store.getMaterialProperties("Glass_1");
        step(store.renameMaterial("Labor", "Frit", "Glass_1"), materialTexts);
        step(store.removeMaterial("Glass"), materialTexts);
        store.selectedMaterial = "Frit";
        step(store.createProgram("Labor", "Frit", "Fast", "Single"), programTexts);
        step(store.copyProgram("Labor", "Frit", "Fast", "Fast"), programTexts);
        watchedProgram = store.getProgramProperties("Fast_1");
        step(store.renameProgram("Labor", "Frit", "Fast_1", "Slow"), programTexts);
        step(store.removeProgram("Fast"), programTexts);
        return steps;
    }
}
