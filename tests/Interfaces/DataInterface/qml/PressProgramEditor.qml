import QtQml 2.15

// A small editor of a press firing program, over the kind object given as
// the context property "program": one function per step of an editing
// session, each answering what QML sees.
QtObject {
    function presets() {
        return {
            "integer": program.materialListProgramPressProcessPressPelletCount,
            "integer_Min": program.getMaterialListProgramPressProcessPressPelletCount_Min(),
            "integer_Max": program.getMaterialListProgramPressProcessPressPelletCount_Max(),
            "integer_Preset": program.getMaterialListProgramPressProcessPressPelletCount_Preset(),
            "integer_Reg": program.getMaterialListProgramPressProcessPressPelletCount_Reg(),
            "real": program.materialListProgramPressProcessHeatGradient,
            "real_Min": program.getMaterialListProgramPressProcessHeatGradient_Min(),
            "real_Max": program.getMaterialListProgramPressProcessHeatGradient_Max(),
            "real_Preset": program.getMaterialListProgramPressProcessHeatGradient_Preset(),
            "real_Reg": program.getMaterialListProgramPressProcessHeatGradient_Reg(),
            "text": program.materialListProgramPressProcessPressPressureLevel2,
            "text_Preset": program.getMaterialListProgramPressProcessPressPressureLevel2_Preset(),
            "flag": program.materialListProgramPressProcessPressEnabled,
            "flag_Preset": program.getMaterialListProgramPressProcessPressEnabled_Preset(),
            "languages": program.materialListProgramPressIdentificationLocKeys.length
        }
    }

    function load() {
        return program.boxIntoClassMemberFromDataObject()
    }

    function writeProperties(integer, real, text, flag) {
        program.materialListProgramPressProcessPressPelletCount = integer
        program.materialListProgramPressProcessHeatGradient = real
        program.materialListProgramPressProcessPressPressureLevel2 = text
        program.materialListProgramPressProcessPressEnabled = flag
    }

    function callSetters(integer, real, text, flag) {
        program.setMaterialListProgramPressProcessPressPelletCount(integer)
        program.setMaterialListProgramPressProcessHeatGradient(real)
        program.setMaterialListProgramPressProcessPressPressureLevel2(text)
        program.setMaterialListProgramPressProcessPressEnabled(flag)
        return [program.setMaterialListProgramPressIdentificationLoc("en", "Program"),
                program.setMaterialListProgramPressIdentificationLoc("de", "Programm"),
                program.setMaterialListProgramPressIdentificationLoc("xx", "Unknown")]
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
        return [typeof program.getMaterialListProgramPressIdentificationCode(),
                typeof program.getMaterialListProgramPressProcessPressPressureLevel2(),
                typeof program.getMaterialListProgramPressIdentificationLoc(),
                typeof program.getMaterialListProgramPressIdentificationLocKeys(),
                program.materialListProgramPressProcessPressPressureLevel2,
                program.getMaterialListProgramPressIdentificationLoc("de"),
                program.materialListProgramPressIdentificationLocKeys.length]
    }

    function references() {
        return [program.curveName, program.userNode, program.materialIndex, program.programIndex]
    }
}
