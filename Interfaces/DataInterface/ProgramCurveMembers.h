#pragma once

#include <QByteArray>
#include <QString>

class AutoGenIf_Program;
class QObject;

// The members that every program kind carries under its own name
// ("materialListProgram" + kind name + member): the code, the order number,
// the removed flag and the localised names. They are reached through the
// curve object that a program holder has loaded, so that the operations on
// programs need no case per kind. Reads and writes go to the curve object's
// members only; the holder's box-out writes them into the data. Without a
// curve of one of the five kinds every read gives its empty value and every
// write does nothing.
class ProgramCurveMembers
{
public:
    explicit ProgramCurveMembers(AutoGenIf_Program& program);

    // A curve of one of the five kinds is loaded.
    bool valid() const { return mpCurve != nullptr; }
    // The loaded curve object of the program's kind; null without one.
    QObject* curve() const { return mpCurve; }

    QString code() const;
    void setCode(const QString& code);
    int order() const;
    void setOrder(int order);
    bool removed() const;
    void setRemoved(bool removed);
    // The name in one language; false when the language is not valid.
    bool setName(const QString& language, const QString& text);

private:
    QByteArray member(const char* name) const;

    QObject* mpCurve;
    QByteArray mqbaPrefix;
};
