import QtQml 2.15

// A small editor of a sintering program, over the kind object given as
// the context property "program": one function per step of an editing
// session, each answering what QML sees.
QtObject {
    function presets() {
        return {
            "integer": program.materialListProgramSinterProcessPhase3BurnTemp,
            "integer_Min": program.getMaterialListProgramSinterProcessPhase3BurnTemp_Min(),
            "integer_Max": program.getMaterialListProgramSinterProcessPhase3BurnTemp_Max(),
            "integer_Preset": program.getMaterialListProgramSinterProcessPhase3BurnTemp_Preset(),
            "integer_Reg": program.getMaterialListProgramSinterProcessPhase3BurnTemp_Reg(),
            "real": program.materialListProgramSinterProcessCoolingCoolP1Gradient,
            "real_Min": program.getMaterialListProgramSinterProcessCoolingCoolP1Gradient_Min(),
            "real_Max": program.getMaterialListProgramSinterProcessCoolingCoolP1Gradient_Max(),
            "real_Preset": program.getMaterialListProgramSinterProcessCoolingCoolP1Gradient_Preset(),
            "real_Reg": program.getMaterialListProgramSinterProcessCoolingCoolP1Gradient_Reg(),
            "text": program.materialListProgramSinterProcessCoolingCoolingMode,
            "text_Preset": program.getMaterialListProgramSinterProcessCoolingCoolingMode_Preset(),
            "flag": program.materialListProgramSinterProcessPreDryEnabled,
            "flag_Preset": program.getMaterialListProgramSinterProcessPreDryEnabled_Preset(),
            "languages": program.materialListProgramSinterIdentificationLocKeys.length
        }
    }

    function load() {
        return program.boxIntoClassMemberFromDataObject()
    }

    function writeProperties(integer, real, text, flag) {
        program.materialListProgramSinterProcessPhase3BurnTemp = integer
        program.materialListProgramSinterProcessCoolingCoolP1Gradient = real
        program.materialListProgramSinterProcessCoolingCoolingMode = text
        program.materialListProgramSinterProcessPreDryEnabled = flag
    }

    function callSetters(integer, real, text, flag) {
        program.setMaterialListProgramSinterProcessPhase3BurnTemp(integer)
        program.setMaterialListProgramSinterProcessCoolingCoolP1Gradient(real)
        program.setMaterialListProgramSinterProcessCoolingCoolingMode(text)
        program.setMaterialListProgramSinterProcessPreDryEnabled(flag)
        return [program.setMaterialListProgramSinterIdentificationLoc("en", "Program"),
                program.setMaterialListProgramSinterIdentificationLoc("de", "Programm"),
                program.setMaterialListProgramSinterIdentificationLoc("xx", "Unknown")]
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
        return [typeof program.getMaterialListProgramSinterIdentificationCode(),
                typeof program.getMaterialListProgramSinterProcessCoolingCoolingMode(),
                typeof program.getMaterialListProgramSinterIdentificationLoc(),
                typeof program.getMaterialListProgramSinterIdentificationLocKeys(),
                program.materialListProgramSinterProcessCoolingCoolingMode,
                program.getMaterialListProgramSinterIdentificationLoc("de"),
                program.materialListProgramSinterIdentificationLocKeys.length]
    }

    function references() {
        return [program.curveName, program.userNode, program.materialIndex, program.programIndex]
    }
}
