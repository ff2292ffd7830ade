#pragma once

#include "Interfaces/DataInterface/Generated/AutoGenCommonBase.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Double.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Dry.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Press.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Single.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Sinter.h"

#include <QObject>
#include <QString>
#include <QStringList>

class EventLog;
class GenericParser;
class QJsonObject;

// The program kinds, by the element name of the kind inside a program
// element; -1 for none.
enum ENUM_LIST_PROGRAM : int
{
    ENUM_LIST_PROGRAM_NONE = -1,
    ENUM_LIST_PROGRAM_Double = 0,
    ENUM_LIST_PROGRAM_Dry = 1,
    ENUM_LIST_PROGRAM_Press = 2,
    ENUM_LIST_PROGRAM_Single = 3,
    ENUM_LIST_PROGRAM_Sinter = 4,
};

// One firing program of a material: the element
// "_MaterialCollection/List/Program" [program] of material [material]. The
// element holds exactly one child, named after the program kind; the program
// object creates one object of that kind's class (the curve object, held in
// mpSubObject), owns it and forwards every data operation to it. It reads
// only the child keys of program elements and their number; every value is
// read and written by the curve object.
//
// Before each forwarded operation the program reads the child keys of the
// element its references address now, so that the curve object always
// matches the stored program:
//   - no element there (a program being created: loadCurve(name), then
//     resetJson): the loaded curve goes on;
//   - exactly one child naming a kind: the curve object becomes that kind
//     (kept when it already is, else created anew);
//   - no child, an unknown name or several children: the operation fails
//     (code 26 "invalid program/process node", then "mpSubObject") and
//     writes nothing, so no write can ever put a second kind into a program.
// A curve object created inside box-out, copyFrom, undoJson or undo holds
// presets and unread shadows: it is boxed in first, so the operation starts
// from the stored values. An operation's result is the curve object's.
//
// The references (user node, material index, program index) are the owner's
// and read at every use; the curve object holds the same pointers and a
// pointer to this object's curve name. The curve object's QObject parent is
// this object's parent, but this object deletes it. GUI thread only.
class AutoGenIf_Program : public QObject, public AutoGenCommonBase
{
    Q_OBJECT
    Q_PROPERTY(QString userNode READ getNode)
    Q_PROPERTY(int materialIndex READ getMaterialIndex)
    Q_PROPERTY(int programIndex READ getProgramIndex)
    Q_PROPERTY(QString curveName READ getCurveName)
    Q_PROPERTY(bool isCurveDouble READ isCurveDouble)
    Q_PROPERTY(AutoGenIf_Double* curveDouble READ curveDouble)
    Q_PROPERTY(bool isCurveDry READ isCurveDry)
    Q_PROPERTY(AutoGenIf_Dry* curveDry READ curveDry)
    Q_PROPERTY(bool isCurvePress READ isCurvePress)
    Q_PROPERTY(AutoGenIf_Press* curvePress READ curvePress)
    Q_PROPERTY(bool isCurveSingle READ isCurveSingle)
    Q_PROPERTY(AutoGenIf_Single* curveSingle READ curveSingle)
    Q_PROPERTY(bool isCurveSinter READ isCurveSinter)
    Q_PROPERTY(AutoGenIf_Sinter* curveSinter READ curveSinter)

public:
    AutoGenIf_Program(QJsonObject* data, GenericParser* parser, EventLog* log, QString* userNodeRef, int* matIndexRef,
                      int* progIndexRef, QObject* parent, bool useKeyPrefix, int skipLevels);
    ~AutoGenIf_Program() override;

    const char* getClassName() const override;
    int getClassType() const override;
    const QString& getKeyPrefix() const override;
    const QString& getKeyDelimeter() const override;
    const QString& getNode() const override;
    int getMaterialIndex() const override;
    int getProgramIndex() const override;

    Q_INVOKABLE bool boxIntoClassMemberFromDataObject() override;
    Q_INVOKABLE bool boxOutOfClassMemberToDataObject() override;
    Q_INVOKABLE bool resetJson() override;
    Q_INVOKABLE bool copyFrom(const AutoGenCommonBase& oShadowRef) override;
    Q_INVOKABLE bool undoJson() override;
    Q_INVOKABLE bool undo() override;
    Q_INVOKABLE bool doValidateDataObject() override;
    Q_INVOKABLE bool doValidateClassMembers() override;
    // The number of program elements of the material; 0 without any.
    Q_INVOKABLE int getMaterialListProgramCount();
    // qsl := the child keys of program element [iIndex] of the material;
    // empty when the element does not exist.
    Q_INVOKABLE void getMaterialListProgramKeys(QStringList& qsl, int iIndex);

    // Loads a curve of the named kind without looking at the stored program
    // (to create or import a program); the previous curve object is deleted
    // even when the kind is the same. An empty or unknown name unloads the
    // curve and gives false with a code-26 report.
    bool loadCurve(const QString& name);
    // Loads the curve that stored program [programIndex] of the material
    // holds: its element must have exactly one child naming a kind.
    bool loadCurve(int programIndex);
    // Back to no curve; reports nothing.
    void unloadCurve();
    // The ENUM_LIST_PROGRAM value of a kind name, compared exactly.
    static int curveKindFromName(const QString& name);
    // Replaces the curve object by a new one of the kind, holding its
    // presets; null for a kind outside the list or a failed creation.
    AutoGenCommonBase* createCurveObject(int kind);

    // The loaded kind (ENUM_LIST_PROGRAM), its element name (null when
    // none), and the result of the last data operation.
    int getCurveKind() const { return miCurveKind; }
    QString getCurveName() const { return mqsCurveName; }
    bool getResult() const { return mbResult; }
    // Clears the result flag; the owner of a long-lived program object
    // does so when it unbinds the object from its program.
    void clearResult() { mbResult = false; }

    bool isCurveDouble() const { return miCurveKind == ENUM_LIST_PROGRAM_Double; }
    bool isCurveDry() const { return miCurveKind == ENUM_LIST_PROGRAM_Dry; }
    bool isCurvePress() const { return miCurveKind == ENUM_LIST_PROGRAM_Press; }
    bool isCurveSingle() const { return miCurveKind == ENUM_LIST_PROGRAM_Single; }
    bool isCurveSinter() const { return miCurveKind == ENUM_LIST_PROGRAM_Sinter; }
    AutoGenIf_Double* curveDouble() const;
    AutoGenIf_Dry* curveDry() const;
    AutoGenIf_Press* curvePress() const;
    AutoGenIf_Single* curveSingle() const;
    AutoGenIf_Sinter* curveSinter() const;

private:
    // The forwarded operations: which one, and the written flag of the
    // program's notification.
    enum class Forward
    {
        BoxIn,
        BoxOut,
        Reset,
        Copy,
        UndoJson,
        Undo
    };

    bool forward(Forward operation, const AutoGenCommonBase* other);
    bool forwardChecked(Forward operation, const AutoGenCommonBase* other);
    bool callCurve(Forward operation, const AutoGenCommonBase* other);
    bool referencesAssigned();
    bool referenceMissing(int line, const QString& member);
    // Makes the curve object match the addressed element; fresh tells
    // whether it was created here. False after reporting.
    bool curveMatchesStoredProgram(bool& fresh);
    bool subObjectMissing(int line);
    bool finishOperation(bool result, bool written);
    bool loadFailed(int line);
    bool readProgramKeys(QStringList& keys, int programIndex) const;
    template <class Kind> Kind* curveOfKind(int kind) const;

    bool mbUseKeyPrefix;
    bool mbResult = false;
    QString* mqsUserNodeRef;
    int* miMatIndexRef;
    int* miProgIndexRef;
    QObject* mpParent;
    int miCurveKind = ENUM_LIST_PROGRAM_NONE;
    QString mqsCurveName;
};
