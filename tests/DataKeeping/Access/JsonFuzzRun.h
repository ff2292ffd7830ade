#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

// The entry point that the randomized test and the libFuzzer target share.
// An input is a JSON text, a NUL byte and a script: the text is read through
// QJsonDocument::fromJson as stored programs are read back, then the script's
// bytes choose the operations, paths, index lists and values that go through
// the engine's parser over a fixed fuzzing schema (or a schema folder given
// to the constructor, such as the generated set). After every operation the
// JSON text of the document must read back as JSON, and the XML text of the
// writer must read as XML.
class JsonFuzzRun
{
public:
    // Over the fixed fuzzing schema, or over the schema files of
    // schemaFolder when given.
    explicit JsonFuzzRun(const QString& schemaFolder = QString());
    ~JsonFuzzRun();

    JsonFuzzRun(const JsonFuzzRun&) = delete;
    JsonFuzzRun& operator=(const JsonFuzzRun&) = delete;

    // Whether the fuzzing schema loaded; nothing is checked otherwise.
    bool isReady() const;
    // Empty when every check held, else what went wrong.
    QString run(const QByteArray& input);

    // The JSON text writer's text of object, as UTF-8.
    QByteArray textOf(const QJsonObject& object, bool useTabs) const;

    // Inputs that read as documents of the fuzzing schema, with scripts.
    static QList<QByteArray> seedInputs();
    // Inputs that read as documents of the panel's generated schema set
    // (valid values and values beside their facets), with scripts.
    static QList<QByteArray> generatedSetSeedInputs();

private:
    class Engine;
    std::unique_ptr<Engine> mpEngine;
};
