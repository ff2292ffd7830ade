import QtQml 2.15

// A small editor of a double firing program, over the kind object given as
// the context property "program": one function per step of an editing
// session, each answering what QML sees.
QtObject {
    function presets() {
        return {
            "integer": program.materialListProgramDoubleProcessBurnTemp,
            "integer_Min": program.getMaterialListProgramDoubleProcessBurnTemp_Min(),
            "integer_Max": program.getMaterialListProgramDoubleProcessBurnTemp_Max(),
            "integer_Preset": program.getMaterialListProgramDoubleProcessBurnTemp_Preset(),
            "integer_Reg": program.getMaterialListProgramDoubleProcessBurnTemp_Reg(),
            "real": program.materialListProgramDoubleProcessHeatGradient,
            "real_Min": program.getMaterialListProgramDoubleProcessHeatGradient_Min(),
            "real_Max": program.getMaterialListProgramDoubleProcessHeatGradient_Max(),
            "real_Preset": program.getMaterialListProgramDoubleProcessHeatGradient_Preset(),
            "real_Reg": program.getMaterialListProgramDoubleProcessHeatGradient_Reg(),
            "text": program.materialListProgramDoubleIdentificationVersion,
            "text_Preset": program.getMaterialListProgramDoubleIdentificationVersion_Preset(),
            "text_RegExp": program.getMaterialListProgramDoubleIdentificationVersion_RegExp(),
            "flag": program.materialListProgramDoubleProcessPhase2Enabled,
            "flag_Preset": program.getMaterialListProgramDoubleProcessPhase2Enabled_Preset(),
            "languages": program.materialListProgramDoubleIdentificationLocKeys.length
        }
    }

    function load() {
        return program.boxIntoClassMemberFromDataObject()
    }

    function writeProperties(integer, real, text, flag) {
        program.materialListProgramDoubleProcessBurnTemp = integer
        program.materialListProgramDoubleProcessHeatGradient = real
        program.materialListProgramDoubleIdentificationVersion = text
        program.materialListProgramDoubleProcessPhase2Enabled = flag
    }

    function callSetters(integer, real, text, flag) {
        program.setMaterialListProgramDoubleProcessBurnTemp(integer)
        program.setMaterialListProgramDoubleProcessHeatGradient(real)
        program.setMaterialListProgramDoubleIdentificationVersion(text)
        program.setMaterialListProgramDoubleProcessPhase2Enabled(flag)
        return [program.setMaterialListProgramDoubleIdentificationLoc("en", "Program"),
                program.setMaterialListProgramDoubleIdentificationLoc("de", "Programm"),
                program.setMaterialListProgramDoubleIdentificationLoc("xx", "Unknown")]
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
        return [typeof program.getMaterialListProgramDoubleIdentificationCode(),
                typeof program.getMaterialListProgramDoubleIdentificationVersion(),
                typeof program.getMaterialListProgramDoubleIdentificationLoc(),
                typeof program.getMaterialListProgramDoubleIdentificationLocKeys(),
                program.materialListProgramDoubleIdentificationVersion,
                program.getMaterialListProgramDoubleIdentificationLoc("de"),
                program.materialListProgramDoubleIdentificationLocKeys.length]
    }

    function references() {
        return [program.curveName, program.userNode, program.materialIndex, program.programIndex]
    }
}
