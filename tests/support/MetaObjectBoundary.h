#pragma once

#include <QMetaMethod>
#include <QMetaObject>

#include <vector>

namespace testsupport {

// One method of a class's QML boundary as its table gives it.
struct MethodRow
{
    QMetaMethod::MethodType kind;
    const char* signature;
    const char* returnType;
    // The parameter names of a signal, which QML handlers use.
    std::vector<const char*> names;
};

// Expects the class's own methods to be the rows, in order: public, of the
// kind, signature and return type given, and signals with their parameter
// names.
void expectMethods(const QMetaObject& meta, const std::vector<MethodRow>& rows);

} // namespace testsupport
