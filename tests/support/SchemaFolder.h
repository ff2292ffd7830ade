#pragma once

#include "TempDir.h"

#include <QByteArray>
#include <QString>

namespace testsupport {

// A temporary folder of small XML Schema files for the data engine's tests.
class SchemaFolder
{
public:
    QString path() const { return m_dir.path(); }

    // Writes a file as it is; returns its absolute path.
    QString write(const QString& name, const QByteArray& content);
    // Writes a schema file whose xs:schema element holds body; returns its
    // absolute path. A target namespace is also declared as the default one.
    QString writeSchema(const QString& name, const QString& body, const QString& targetNamespace = QString(),
                        const QString& extraAttributes = QString());

    static QByteArray schemaText(const QString& body, const QString& targetNamespace = QString(),
                                 const QString& extraAttributes = QString());

private:
    TempDir m_dir;
};

} // namespace testsupport
