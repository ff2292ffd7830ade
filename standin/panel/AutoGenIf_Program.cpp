/*
 * Turns a program element into a typed kind object. A kind name is matched against a fixed name
 * table to an ENUM_LIST_PROGRAM value; then the old sub-object is released, and a new kind object
 * over that name's member becomes mpSubObject. Loading by index takes the element's one member
 * name as the kind. Every failed load ends with no curve, so name, kind and object always change
 * together.
 */
#include "standin/panel/AutoGenIf_Program.h"

#include "standin/panel/AutoGenIf_Double.h"
#include "standin/panel/AutoGenIf_Dry.h"
#include "standin/panel/AutoGenIf_Press.h"
#include "standin/panel/AutoGenIf_Single.h"
#include "standin/panel/AutoGenIf_Sinter.h"

#include <QStringList>

namespace {

// Indexed by ENUM_LIST_PROGRAM.
const char* const mcszCurveNames[] = {"Double", "Dry", "Press", "Single", "Sinter"};

} // namespace

AutoGenIf_Program::AutoGenIf_Program(const QJsonObject& program, QObject* parent)
    : QObject(parent)
    , AutoGenCommonBase(program)
    , miCurveKind(ENUM_LIST_PROGRAM_NONE)
    , mqsCurveName()
{}

int AutoGenIf_Program::curveKindFromName(const QString& name)
{
    // The table is walked by index, so its order must match the enum values 0 to 4; the match is
    // case-sensitive, so "double" gives NONE.
    for (int kind = ENUM_LIST_PROGRAM_Double; kind <= ENUM_LIST_PROGRAM_Sinter; ++kind) {
        if (name == QLatin1String(mcszCurveNames[kind]))
            return kind;
    }
    return ENUM_LIST_PROGRAM_NONE;
}

bool AutoGenIf_Program::loadCurve(const QString& name)
{
    const int kind = curveKindFromName(name);
    if (kind == ENUM_LIST_PROGRAM_NONE) {
        unloadCurve();
        return false;
    }
    mqsCurveName = name;
    miCurveKind = kind;
    // The previous curve object is deleted before the new one is made, so a program holds at most
    // one kind object.
    releaseSubObject();
    mpSubObject = createCurveObject(kind);
    return true;
}

bool AutoGenIf_Program::loadCurve(int programIndex)
{
    const QStringList keys = data().keys();
    // Example: {"Sinter": {...}} at index 0 loads Sinter; {}, an element with two members, or
    // index 1 unload the curve, and a single member with an unknown name fails in loadCurve(name).
    if (programIndex != 0 || keys.size() != 1) {
        unloadCurve();
        return false;
    }
    return loadCurve(keys.first());
}

void AutoGenIf_Program::unloadCurve()
{
    mqsCurveName = QString();
    miCurveKind = ENUM_LIST_PROGRAM_NONE;
    releaseSubObject();
}

bool AutoGenIf_Program::boxOutOfClassMemberToDataObject()
{
    // A curve that is already loaded counts as success and is not reloaded; otherwise the
    // element's one member is tried.
    return mpSubObject || loadCurve(0);
}

AutoGenCommonBase* AutoGenIf_Program::createCurveObject(int kind)
{
    // The program deletes its curve object itself; as its QObject parent it
    // also keeps QML from taking the object over.
    const QJsonObject curve = data().value(QLatin1String(mcszCurveNames[kind])).toObject();
    // A member that is missing or not an object gives an empty object, so the kind object then
    // reports its presets; default only ever receives Sinter, since loadCurve rejects NONE first.
    switch (kind) {
    case ENUM_LIST_PROGRAM_Double:
        return new AutoGenIf_Double(curve, this);
    case ENUM_LIST_PROGRAM_Dry:
        return new AutoGenIf_Dry(curve, this);
    case ENUM_LIST_PROGRAM_Press:
        return new AutoGenIf_Press(curve, this);
    case ENUM_LIST_PROGRAM_Single:
        return new AutoGenIf_Single(curve, this);
    default:
        return new AutoGenIf_Sinter(curve, this);
    }
}
