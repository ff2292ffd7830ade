/*
 * Gives every program kind's curve one shared set of accessors by building Qt property and slot
 * names at run time. The constructor picks the curve object once and stores the name prefix. Each
 * accessor appends a member name to that prefix and reads or writes it through the meta-object
 * system.
 */
#include "Interfaces/DataInterface/ProgramCurveMembers.h"

#include "Interfaces/DataInterface/Generated/AutoGenIf_Program.h"

#include <QMetaObject>
#include <QVariant>

namespace {

// Maps the program's kind to its curve object; any kind outside the five gives null, which turns
// every accessor into a no-op.
QObject* curveObject(AutoGenIf_Program& program)
{
    switch (program.getCurveKind()) {
    case ENUM_LIST_PROGRAM_Double:
        return program.curveDouble();
    case ENUM_LIST_PROGRAM_Dry:
        return program.curveDry();
    case ENUM_LIST_PROGRAM_Press:
        return program.curvePress();
    case ENUM_LIST_PROGRAM_Single:
        return program.curveSingle();
    case ENUM_LIST_PROGRAM_Sinter:
        return program.curveSinter();
    default:
        return nullptr;
    }
}

} // namespace

ProgramCurveMembers::ProgramCurveMembers(AutoGenIf_Program& program)
    : mpCurve(curveObject(program))
    , mqbaPrefix(QByteArrayLiteral("materialListProgram") + program.getCurveName().toLatin1())
{}

QByteArray ProgramCurveMembers::member(const char* name) const
{
    return mqbaPrefix + name;
}

QString ProgramCurveMembers::code() const
{
    // For a curve name "Dry" the property read is "materialListProgramDryIdentificationCode"; a
    // name the class does not declare yields an invalid QVariant and so an empty string.
    return mpCurve ? mpCurve->property(member("IdentificationCode").constData()).toString() : QString();
}

void ProgramCurveMembers::setCode(const QString& code)
{
    if (mpCurve)
        mpCurve->setProperty(member("IdentificationCode").constData(), code);
}

int ProgramCurveMembers::order() const
{
    return mpCurve ? mpCurve->property(member("PresentationOrder").constData()).toInt() : 0;
}

void ProgramCurveMembers::setOrder(int order)
{
    if (mpCurve)
        mpCurve->setProperty(member("PresentationOrder").constData(), order);
}

bool ProgramCurveMembers::removed() const
{
    return mpCurve && mpCurve->property(member("ArrayEntryRemoved").constData()).toBool();
}

void ProgramCurveMembers::setRemoved(bool removed)
{
    if (mpCurve)
        mpCurve->setProperty(member("ArrayEntryRemoved").constData(), removed);
}

bool ProgramCurveMembers::setName(const QString& language, const QString& text)
{
    bool result = false;
    // mid(1) drops the prefix's leading "m", so the slot called is
    // "setMaterialListProgram…IdentificationLoc". DirectConnection runs it at once, so result is
    // filled before it is tested. A missing slot or a false return both give false.
    return mpCurve &&
           QMetaObject::invokeMethod(mpCurve, ("setM" + member("IdentificationLoc").mid(1)).constData(),
                                     Qt::DirectConnection, Q_RETURN_ARG(bool, result), Q_ARG(QString, language),
                                     Q_ARG(QString, text)) &&
           result;
}
