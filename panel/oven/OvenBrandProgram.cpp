/*
 * Turns a program object into the kind name, the kind's program object and the start temperatures
 * that a firing start or change needs. The constructor has the program box its members out into
 * its data, then probes five curve kinds in a fixed order and reads the first one present. Only
 * Sinter fills the pre-drying switch and second start temperature; the other kinds leave them
 * false and 0. startIssue later compares the stored temperatures with the chamber temperature.
 */
#include "panel/oven/OvenBrandProgram.h"

#include "Interfaces/DataInterface/Generated/AutoGenIf_Program.h"

OvenBrandProgram::OvenBrandProgram(AutoGenIf_Program* program)
    : m_kindName()
    , m_programObject()
    , m_startTemp(0)
    , m_preDryEnabled(false)
    , m_secondStartTemp(0)
{
    // A null program leaves the kind name empty, so isValid reports false.
    if (!program)
        return;
    // A box-out that fails (a program element naming no kind) leaves no
    // curve object; one the engine refused in part still reads the values
    // the program holds.
    program->boxOutOfClassMemberToDataObject();
    readKindObject(*program);
}

void OvenBrandProgram::readKindObject(AutoGenIf_Program& program)
{
    // Only the first non-null kind is read; a program of none of these kinds keeps an empty kind
    // name.
    if (AutoGenIf_Double* kind = program.curveDouble()) {
        m_startTemp = kind->getMaterialListProgramDoubleProcessPreDryTempP1();
        takeCurve(program, *kind);
    } else if (AutoGenIf_Dry* kind = program.curveDry()) {
        m_startTemp = kind->getMaterialListProgramDryProcessPreDryTemp();
        takeCurve(program, *kind);
    } else if (AutoGenIf_Press* kind = program.curvePress()) {
        m_startTemp = kind->getMaterialListProgramPressProcessHeatStartTemp();
        takeCurve(program, *kind);
    } else if (AutoGenIf_Single* kind = program.curveSingle()) {
        m_startTemp = kind->getMaterialListProgramSingleProcessPreDryTempP1();
        takeCurve(program, *kind);
    } else if (AutoGenIf_Sinter* kind = program.curveSinter()) {
        m_startTemp = kind->getMaterialListProgramSinterProcessPreDryStartTemp();
        m_preDryEnabled = kind->getMaterialListProgramSinterProcessPreDryEnabled();
        m_secondStartTemp = kind->getMaterialListProgramSinterProcessPhase1HeatStartTemp();
        takeCurve(program, *kind);
    }
}

template <class Kind> void OvenBrandProgram::takeCurve(const AutoGenIf_Program& program, Kind& kind)
{
    m_kindName = program.getCurveName();
    kind.readCurveObject(m_programObject);
}

QVariantMap OvenBrandProgram::facadeProgram() const
{
    QVariantMap program;
    // The result has exactly one key, the curve name, mapping to the program object as a variant
    // map.
    program.insert(m_kindName, m_programObject.toVariantMap());
    return program;
}

Oven::StartBurnIssues OvenBrandProgram::startIssue(int chamberTemp) const
{
    if (m_kindName == QLatin1String("Single") || m_kindName == QLatin1String("Double"))
        return m_startTemp < chamberTemp ? Oven::SBI_VacMode1 : Oven::SBI_Success;
    if (m_kindName == QLatin1String("Sinter")) {
        if (m_preDryEnabled && m_startTemp < chamberTemp)
            return Oven::SBI_PlorMode1;
        if (!m_preDryEnabled && m_secondStartTemp < chamberTemp)
            return Oven::SBI_PlorMode2;
    }
    return Oven::SBI_Success;
}
