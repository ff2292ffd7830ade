import QtQml 2.15

// A small editor of a drying program, over the kind object given as
// the context property "program": one function per step of an editing
// session, each answering what QML sees.
QtObject {
    function presets() {
        return {
            "integer": program.materialListProgramDryProcessBurnTemp,
            "integer_Min": program.getMaterialListProgramDryProcessBurnTemp_Min(),
            "integer_Max": program.getMaterialListProgramDryProcessBurnTemp_Max(),
            "integer_Preset": program.getMaterialListProgramDryProcessBurnTemp_Preset(),
            "integer_Reg": program.getMaterialListProgramDryProcessBurnTemp_Reg(),
            "real": program.materialListProgramDryProcessHeatGradient,
            "real_Min": program.getMaterialListProgramDryProcessHeatGradient_Min(),
            "real_Max": program.getMaterialListProgramDryProcessHeatGradient_Max(),
            "real_Preset": program.getMaterialListProgramDryProcessHeatGradient_Preset(),
            "real_Reg": program.getMaterialListProgramDryProcessHeatGradient_Reg(),
            "text": program.materialListProgramDryIdentificationVersion,
            "text_Preset": program.getMaterialListProgramDryIdentificationVersion_Preset(),
            "text_RegExp": program.getMaterialListProgramDryIdentificationVersion_RegExp(),
            "flag": program.materialListProgramDryNightBurn,
            "languages": program.materialListProgramDryIdentificationLocKeys.length
        }
    }

    function load() {
        return program.boxIntoClassMemberFromDataObject()
    }

    function writeProperties(integer, real, text, flag) {
        program.materialListProgramDryProcessBurnTemp = integer
        program.materialListProgramDryProcessHeatGradient = real
        program.materialListProgramDryIdentificationVersion = text
        program.materialListProgramDryNightBurn = flag
    }

    function callSetters(integer, real, text, flag) {
        program.setMaterialListProgramDryProcessBurnTemp(integer)
        program.setMaterialListProgramDryProcessHeatGradient(real)
        program.setMaterialListProgramDryIdentificationVersion(text)
        program.setMaterialListProgramDryNightBurn(flag)
        return [program.setMaterialListProgramDryIdentificationLoc("en", "Program"),
                program.setMaterialListProgramDryIdentificationLoc("de", "Programm"),
                program.setMaterialListProgramDryIdentificationLoc("xx", "Unknown")]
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
        return [typeof program.getMaterialListProgramDryIdentificationCode(),
                typeof program.getMaterialListProgramDryIdentificationVersion(),
                typeof program.getMaterialListProgramDryIdentificationLoc(),
                typeof program.getMaterialListProgramDryIdentificationLocKeys(),
                program.materialListProgramDryIdentificationVersion,
                program.getMaterialListProgramDryIdentificationLoc("de"),
                program.materialListProgramDryIdentificationLocKeys.length]
    }

    function references() {
        return [program.curveName, program.userNode, program.materialIndex, program.programIndex]
    }
}
