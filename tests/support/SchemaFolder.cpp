/*
 * Writes XML Schema files into a TempDir; schemaText builds the text alone so tests can also use
 * it without a file.
 */
#include "SchemaFolder.h"

namespace testsupport {

QString SchemaFolder::write(const QString& name, const QByteArray& content)
{
    // The result of the write is not checked; the path is returned even when the file could not be
    // written.
    m_dir.write(name, content);
    return m_dir.filePath(name);
}

QString SchemaFolder::writeSchema(const QString& name, const QString& body, const QString& targetNamespace,
                                  const QString& extraAttributes)
{
    return write(name, schemaText(body, targetNamespace, extraAttributes));
}

QByteArray SchemaFolder::schemaText(const QString& body, const QString& targetNamespace,
                                    const QString& extraAttributes)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                  "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"");
    if (!targetNamespace.isEmpty())
        text += QStringLiteral(" targetNamespace=\"%1\" xmlns=\"%1\"").arg(targetNamespace);
    if (!extraAttributes.isEmpty())
        text += QLatin1Char(' ') + extraAttributes;
    text += QStringLiteral(">\n") + body + QStringLiteral("\n</xs:schema>\n");
    return text.toUtf8();
}

} // namespace testsupport
