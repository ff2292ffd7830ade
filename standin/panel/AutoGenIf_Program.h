#pragma once

#include "standin/panel/AutoGenCommonBase.h"

#include <QObject>
#include <QString>

// The program kinds; -1 for none.
enum ENUM_LIST_PROGRAM : int
{
    ENUM_LIST_PROGRAM_NONE = -1,
    ENUM_LIST_PROGRAM_Double = 0,
    ENUM_LIST_PROGRAM_Dry = 1,
    ENUM_LIST_PROGRAM_Press = 2,
    ENUM_LIST_PROGRAM_Single = 3,
    ENUM_LIST_PROGRAM_Sinter = 4,
};

// Stand-in for the generated holder of one firing program: over one program
// element, a JSON object with one member named after the program kind
// ("Double", "Dry", "Press", "Single" or "Sinter") whose value is the kind's
// whole program object. The stand-in's material holds this one program, at
// program index 0. Loading the curve creates the kind object (the curve
// object, mpSubObject) of the curve kind; curve name, kind and object are
// set together.
class AutoGenIf_Program : public QObject, public AutoGenCommonBase
{
    Q_OBJECT
    Q_PROPERTY(QString curveName READ getCurveName)

public:
    explicit AutoGenIf_Program(const QJsonObject& program, QObject* parent = nullptr);

    // Loads a curve of the named kind; any other name (the empty one too)
    // unloads the curve and gives false.
    bool loadCurve(const QString& name);
    // Loads the curve of the stored program of that index: its one member
    // names the kind. Another index, or a program element without exactly
    // one member, unloads the curve and gives false.
    bool loadCurve(int programIndex);
    // Back to no curve.
    void unloadCurve();
    // The ENUM_LIST_PROGRAM value of a kind name, compared exactly.
    static int curveKindFromName(const QString& name);

    // The kind name; a null text while no curve is loaded.
    QString getCurveName() const { return mqsCurveName; }
    int getCurveKind() const { return miCurveKind; }

    // Writes the edited values into the data tree. The stand-in's kind
    // objects hold no edits, so it only makes sure that a curve is loaded:
    // false when none can be.
    Q_INVOKABLE bool boxOutOfClassMemberToDataObject();

private:
    // The kind object of the kind, over the program element's member.
    AutoGenCommonBase* createCurveObject(int kind);

    int miCurveKind;
    QString mqsCurveName;
};
