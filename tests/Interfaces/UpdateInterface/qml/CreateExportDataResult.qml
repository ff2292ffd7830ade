import QtQml 2.15
import DataExportControllerEnums 1.0

ExportDataResult {
}
