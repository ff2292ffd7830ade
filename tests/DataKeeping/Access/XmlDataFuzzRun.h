#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class SchemaMutator;

namespace xmldatafixtures {
struct LoadedEngine;
} // namespace xmldatafixtures

// The entry point that the randomized test and the libFuzzer target share:
// one input is one XML data file, read by an engine with the data schema
// loaded through the validated import, the untyped import and the reader
// itself.
namespace xmldatafuzz {

struct Outcome
{
    bool read = false;
    // Empty when every reading kept its promises; else what went wrong.
    QString problem;
};

// Writes input as a data file into the engine's data folder and reads it
// in every way; the engine's collector is empty afterwards.
Outcome readDataInput(xmldatafixtures::LoadedEngine& engine, const QByteArray& input);

// Data files that the engine's writer made of documents of the data schema;
// each reads without a report.
QList<QByteArray> seedInputs(xmldatafixtures::LoadedEngine& engine);

// Data files that the engine's writer made of documents of the panel's data
// model, built by validated writes; engine holds the generated schema set.
// Each reads without a report.
QList<QByteArray> generatedSetSeedInputs(xmldatafixtures::LoadedEngine& engine);

// The input with one to four structural or byte mutations.
QByteArray mutateInput(SchemaMutator& mutator, const QByteArray& input);

} // namespace xmldatafuzz
