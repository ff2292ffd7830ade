#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class SchemaMutator;

// The entry point that the randomized test and the libFuzzer target share:
// one input is a schema folder of up to four files, separated by NUL bytes
// (which no XML text holds), named a.xsd, b.xsd, c.xsd and d.xsd.
namespace schemafuzz {

struct Outcome
{
    bool loaded = false;
    // Empty when every failure was reported; else what went unreported.
    QString problem;
};

// Replaces the files of folder by the input's files and loads the folder
// with a fresh parser, collector and validator.
Outcome loadSchemaInput(const QString& folder, const QByteArray& input);

// The fixture folders and the generated schema set of the panel's data
// model as inputs; each loads without a failure.
QList<QByteArray> seedInputs();

// The input with one of its files mutated.
QByteArray mutateInput(SchemaMutator& mutator, const QByteArray& input);

} // namespace schemafuzz
