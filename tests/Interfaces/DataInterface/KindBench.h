#pragma once

#include "Interfaces/DataInterface/ThreshholdHandler.h"
#include "tests/Interfaces/DataInterface/ClassTestEngine.h"
#include "tests/Interfaces/DataInterface/ProgramKindObject.h"
#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QJsonObject>

namespace dataclasstest {

// One program-kind object at its presets over a material document of its
// own (material 0, program 1), with the generated schema set loaded
// through the validator of the engine, whose checks the tests call.
template <class Program> struct KindBench
{
    explicit KindBench(Kind kind)
        : tree(materialDocument(kind))
        , program(&tree, &engine.parser, &engine.log, &references.node, &references.material, &references.program,
                  &references.curve, nullptr, false, 0)
    {}

    // Thresholds of GUI type mode from a file holding entries (elements
    // "RelatedValue").
    void useThresholds(int mode, const QByteArray& entries)
    {
        schemes.write(ThreshholdHandler::threshholdConfig, "<Threshholds>" + entries + "</Threshholds>");
        engine.validator.createThresholdHandler(mode, schemes.path());
    }

    ClassTestEngine engine;
    KindReferences references{QStringLiteral("u7"), 0, 1, QString()};
    QJsonObject tree;
    Program program;
    testsupport::TempDir schemes;
};

} // namespace dataclasstest
