import QtQml 2.15
import DataExportControllerEnums 1.0

// Reads the result codes and runs an all-data export through
// "exportDataInterface", keeping the progress values it hears.
QtObject {
    id: view
    property int noStick: ExportDataResult.EDR_NoStick
    property int minOneFailed: ExportDataResult.EDR_MinOneFailed
    property int success: ExportDataResult.EDR_Success
    property var progress: []
    property int result: -1

    property Connections listener: Connections {
        target: exportDataInterface
        function onProcessProgressChanged(progress) {
            var values = view.progress.slice();
            values.push(progress);
            view.progress = values;
        }
    }

    function exportAll() {
        result = exportDataInterface.exportAllData(0);
        return result === ExportDataResult.EDR_Success;
    }
}
