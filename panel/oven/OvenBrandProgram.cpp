#include "panel/oven/OvenBrandProgram.h"

#include "standin/panel/AutoGenIf_Double.h"
#include "standin/panel/AutoGenIf_Dry.h"
#include "standin/panel/AutoGenIf_Press.h"
#include "standin/panel/AutoGenIf_Program.h"
#include "standin/panel/AutoGenIf_Single.h"
#include "standin/panel/AutoGenIf_Sinter.h"

OvenBrandProgram::OvenBrandProgram(AutoGenIf_Program* program)
    : m_kindName()
    , m_programObject()
    , m_startTemp(0)
    , m_preDryEnabled(false)
    , m_secondStartTemp(0)
{
    if (!program)
        return;
    program->boxOutOfClassMemberToDataObject();
    readKindObject(program->getCurveKind(), program->mpSubObject);
}

void OvenBrandProgram::readKindObject(int curveKind, const AutoGenCommonBase* kindObject)
{
    if (!kindObject)
        return;
    switch (curveKind) {
    case ENUM_LIST_PROGRAM_Double:
        if (const auto* kind = dynamic_cast<const AutoGenIf_Double*>(kindObject)) {
            m_kindName = QStringLiteral("Double");
            kind->readCurveObject(m_programObject);
            m_startTemp = kind->getMaterialListProgramDoubleProcessPreDryTempP1();
        }
        break;
    case ENUM_LIST_PROGRAM_Dry:
        if (const auto* kind = dynamic_cast<const AutoGenIf_Dry*>(kindObject)) {
            m_kindName = QStringLiteral("Dry");
            kind->readCurveObject(m_programObject);
            m_startTemp = kind->getMaterialListProgramDryProcessPreDryTemp();
        }
        break;
    case ENUM_LIST_PROGRAM_Press:
        if (const auto* kind = dynamic_cast<const AutoGenIf_Press*>(kindObject)) {
            m_kindName = QStringLiteral("Press");
            kind->readCurveObject(m_programObject);
            m_startTemp = kind->getMaterialListProgramPressProcessHeatStartTemp();
        }
        break;
    case ENUM_LIST_PROGRAM_Single:
        if (const auto* kind = dynamic_cast<const AutoGenIf_Single*>(kindObject)) {
            m_kindName = QStringLiteral("Single");
            kind->readCurveObject(m_programObject);
            m_startTemp = kind->getMaterialListProgramSingleProcessPreDryTempP1();
        }
        break;
    case ENUM_LIST_PROGRAM_Sinter:
        if (const auto* kind = dynamic_cast<const AutoGenIf_Sinter*>(kindObject)) {
            m_kindName = QStringLiteral("Sinter");
            kind->readCurveObject(m_programObject);
            m_startTemp = kind->getMaterialListProgramSinterProcessPreDryStartTemp();
            m_preDryEnabled = kind->getMaterialListProgramSinterProcessPreDryEnabled();
            m_secondStartTemp = kind->getMaterialListProgramSinterProcessPhase1HeatStartTemp();
        }
        break;
    default:
        break;
    }
}

QVariantMap OvenBrandProgram::facadeProgram() const
{
    QVariantMap program;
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
