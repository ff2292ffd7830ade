import QtQml 2.15
import CUTEnums 1.0

// What a view reads of the factory-user update's change list.
QtObject {
    property int cutProgram: CUTEnums.CUT_Program
    property int cutMaterial: CUTEnums.CUT_Material
    property int count: updateInterface.customUpdateChanges.length
    property var items: {
        var rows = [];
        for (var i = 0; i < updateInterface.customUpdateChanges.length; ++i) {
            var item = updateInterface.customUpdateChanges[i];
            rows.push([item.updateType, item.materialCode, item.programCode, item.modified].join("|"));
        }
        return rows;
    }
}
