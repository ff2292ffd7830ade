import QtQuick 2.15
import DesktopEnums 1.0

// A small view over "desktopInterface": the desktops and the selected
// desktop's links, with functions that the test calls to act and read as a
// panel view would. The lists "shownDesktops" and "shownLinks" follow the
// service only through its change signals.
Item {
    id: view
    width: 480
    height: 320

    property var shownDesktops: []
    property var shownLinks: []
    property string shownSelection: ""
    // Every change signal as "<signal>:<list or code>", in order.
    property var announced: []

    Component.onCompleted: {
        shownDesktops = desktopInterface.desktopNames;
        shownLinks = desktopInterface.desktopLinkNames;
        shownSelection = desktopInterface.selectedDesktop;
    }

    Connections {
        target: desktopInterface
        function onXDesktopNames() {
            view.shownDesktops = desktopInterface.desktopNames;
            view.announced.push("desktops:" + view.shownDesktops.join(","));
        }
        function onXDesktopLinkNames() {
            view.shownLinks = desktopInterface.desktopLinkNames;
            view.announced.push("links:" + view.shownLinks.join(","));
        }
        function onXSelectedDesktop() {
            view.shownSelection = desktopInterface.selectedDesktop;
            view.announced.push("selected:" + view.shownSelection);
        }
    }

    Column {
        Repeater {
            id: desktopRows
            model: desktopInterface.desktopNames
            // The entry is looked up by its code once: a rename re-keys the
            // entry in place, and its text follows the entry's new code.
            delegate: Text {
                property var entry: desktopInterface.getDesktopProperties(modelData)
                text: entry ? entry.code : ""
            }
        }
        Repeater {
            id: linkRows
            model: desktopInterface.desktopLinkNames
            delegate: Text {
                property var entry: desktopInterface.getDesktopLinkProperties(modelData)
                text: entry ? entry.code : ""
            }
        }
    }

    function rowTexts(rows) {
        var texts = [];
        for (var i = 0; i < rows.count; ++i)
            texts.push(rows.itemAt(i).text);
        return texts;
    }
    function desktopTexts() { return rowTexts(desktopRows); }
    function linkTexts() { return rowTexts(linkRows); }

    function selectDesktop(code) {
        desktopInterface.selectedDesktop = code;
        return desktopInterface.selectedDesktop;
    }
    function linksOf(code) { return desktopInterface.getLinkListByDesktopCode(code); }

    // Edits the selected desktop's note through its object, writes the
    // object into the data and saves the desktop.
    function editNote(text) {
        var desktop = desktopInterface.currentDesktopAccess;
        desktop.desktopDescriptionNote = text;
        return desktop.boxOutOfClassMemberToDataObject() && desktopInterface.saveSelectedDesktop();
    }

    // Edits desktops and links as a view would; gives each step's result
    // with the lists shown after it.
    function editingScript() {
        var steps = [];
        function step(name, result) {
            steps.push(name + "=" + result + " desktops:" + view.shownDesktops.join(",")
                       + " links:" + view.shownLinks.join(","));
        }
        step("createDesktop", desktopInterface.createDesktop("Shelf"));
        step("copyDesktop", desktopInterface.copyDesktop("Shelf_copy", "Lab"));
        step("renameDesktop", desktopInterface.renameDesktop("Bench", "Shelf"));
        step("select", selectDesktop("Lab") === "Lab");
        step("createDesktopLink",
             desktopInterface.createDesktopLink("Lab", "Wash", DesktopEnums.LT_Program, "Labor/Layering/Wash"));
        step("copyDesktopLink", desktopInterface.copyDesktopLink("Lab", "P1", "P2"));
        step("renameDesktopLink", desktopInterface.renameDesktopLink("Lab", "P2", "P3"));
        desktopInterface.desktopLinkNames = ["P3", "Wash", "P1"];
        step("reorderLinks", true);
        step("removeDesktopLink", desktopInterface.removeDesktopLink("Wash"));
        desktopInterface.desktopNames = ["Lab", "Start", "Bench", "Shelf_copy"];
        step("reorderDesktops", true);
        step("removeDesktop", desktopInterface.removeDesktop("Shelf_copy"));
        return steps;
    }

    // Packs desktops, a link and a user with the user's desktops into the
    // folder stick as a view would; gives each step's result.
    function exportScript(stick) {
        var steps = [];
        function step(name, result) { steps.push(name + "=" + result); }
        step("select", selectDesktop("Lab") === "Lab");
        step("createUserCurrentDesktop", desktopInterface.createUserCurrentDesktop("Guest"));
        step("copyProgramToCurrentDesktop",
             desktopInterface.copyProgramToCurrentDesktop("Labor", "Layering", "Wash", "Lab_user", "Lab_mat", "Wash"));
        step("exportDesktop", desktopInterface.exportDesktop(stick, "Lab"));
        step("selectStart", selectDesktop("Start") === "Start");
        step("exportDesktopLink", desktopInterface.exportDesktopLink(stick, "Start", "Help"));
        step("addDesktopToUser", desktopInterface.addDesktopToUser("Labor", "Start")
                                 && desktopInterface.addDesktopToUser("Labor", "Lab"));
        step("getDesktopsFromUser", desktopInterface.getDesktopsFromUser("Labor").join(","));
        step("exportUserAndDesktops", desktopInterface.exportUserAndDesktops(stick, "Labor"));
        return steps;
    }

    // Exports "Lab" to the stick and reads the package back: the plain
    // import finds "Lab" already there, the name-changing one adds it under
    // a new code. Each step shows the desktop list as the signals gave it.
    function importScript(stick) {
        var steps = [];
        function step(name, result) { steps.push(name + "=" + result + " desktops:" + shownDesktops.join(",")); }
        var lab = stick + "/Lab.2kxd";
        step("exportDesktop", desktopInterface.exportDesktop(stick, "Lab"));
        step("importDesktopExists", desktopInterface.importDesktop(lab) === DesktopEnums.OIR_FileExists);
        step("importChangeNameDesktop", desktopInterface.importChangeNameDesktop(lab));
        step("getLastChangeDesktopCode", desktopInterface.getLastChangeDesktopCode());
        return steps;
    }

    // Exports the link "Picture" of "Start" to the stick and reads it into
    // "Lab": the plain import adds it, a second finds its code taken, the
    // name-changing one adds it again under a new code, keeping the picture
    // already there, and the replacing one puts it in place of the first,
    // replacing the picture; into a desktop that is not selected nothing
    // comes. Each step shows the link list as the signals gave it.
    function linkImportScript(stick) {
        var steps = [];
        function step(name, result) { steps.push(name + "=" + result + " links:" + shownLinks.join(",")); }
        var picture = stick + "/Picture.2kxdl";
        step("exportDesktopLink", desktopInterface.exportDesktopLink(stick, "Start", "Picture"));
        step("select", selectDesktop("Lab") === "Lab");
        step("importDesktopLink", desktopInterface.importDesktopLink("Lab", picture) === DesktopEnums.OIR_Success);
        step("importDesktopLinkExists",
             desktopInterface.importDesktopLink("Lab", picture) === DesktopEnums.OIR_FileExists);
        step("importChangeNameDesktopLink", desktopInterface.importChangeNameDesktopLink("Lab", picture, true, false));
        step("importReplaceDesktopLink", desktopInterface.importReplaceDesktopLink("Lab", picture, false, true));
        step("importIntoAnotherDesktop",
             desktopInterface.importDesktopLink("Start", picture) === DesktopEnums.OIR_Failed);
        return steps;
    }
}
