import QtQml 2.15

// A small editor of a single firing program, over the kind object given as
// the context property "program": one function per step of an editing
// session, each answering what QML sees.
QtObject {
    function presets() {
        return {
            "integer": program.materialListProgramSingleProcessHeatStartTemp,
            "integer_Min": program.getMaterialListProgramSingleProcessHeatStartTemp_Min(),
            "integer_Max": program.getMaterialListProgramSingleProcessHeatStartTemp_Max(),
            "integer_Preset": program.getMaterialListProgramSingleProcessHeatStartTemp_Preset(),
            "integer_Reg": program.getMaterialListProgramSingleProcessHeatStartTemp_Reg(),
            "real": program.materialListProgramSingleProcessHeatGradient,
            "real_Min": program.getMaterialListProgramSingleProcessHeatGradient_Min(),
            "real_Max": program.getMaterialListProgramSingleProcessHeatGradient_Max(),
            "real_Preset": program.getMaterialListProgramSingleProcessHeatGradient_Preset(),
            "real_Reg": program.getMaterialListProgramSingleProcessHeatGradient_Reg(),
            "text": program.materialListProgramSingleIdentificationVersion,
            "text_Preset": program.getMaterialListProgramSingleIdentificationVersion_Preset(),
            "text_RegExp": program.getMaterialListProgramSingleIdentificationVersion_RegExp(),
            "flag": program.materialListProgramSingleProcessedImport,
            "languages": program.materialListProgramSingleIdentificationLocKeys.length
        }
    }

    function load() {
        return program.boxIntoClassMemberFromDataObject()
    }

    function writeProperties(integer, real, text, flag) {
        program.materialListProgramSingleProcessHeatStartTemp = integer
        program.materialListProgramSingleProcessHeatGradient = real
        program.materialListProgramSingleIdentificationVersion = text
        program.materialListProgramSingleProcessedImport = flag
    }

    function callSetters(integer, real, text, flag) {
        program.setMaterialListProgramSingleProcessHeatStartTemp(integer)
        program.setMaterialListProgramSingleProcessHeatGradient(real)
        program.setMaterialListProgramSingleIdentificationVersion(text)
        program.setMaterialListProgramSingleProcessedImport(flag)
        return [program.setMaterialListProgramSingleIdentificationLoc("en", "Program"),
                program.setMaterialListProgramSingleIdentificationLoc("de", "Programm"),
                program.setMaterialListProgramSingleIdentificationLoc("xx", "Unknown")]
    }

    function store() {
        return program.boxOutOfClassMemberToDataObject()
    }

    function undo() {
        return program.undo()
    }

    function undoJson() {
        return program.undoJson()
    }

    function textGetters() {
        return [typeof program.getMaterialListProgramSingleIdentificationCode(),
                typeof program.getMaterialListProgramSingleIdentificationVersion(),
                typeof program.getMaterialListProgramSingleIdentificationLoc(),
                typeof program.getMaterialListProgramSingleIdentificationLocKeys(),
                program.materialListProgramSingleIdentificationVersion,
                program.getMaterialListProgramSingleIdentificationLoc("de"),
                program.materialListProgramSingleIdentificationLocKeys.length]
    }

    function references() {
        return [program.curveName, program.userNode, program.materialIndex, program.programIndex]
    }
}
