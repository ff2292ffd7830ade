#pragma once

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Program.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "tests/support/TestParser.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

namespace testsupport {

// Firing programs as the panel's data store holds them, for the panel's
// tests: a users tree {user node: {"_MaterialCollection": [material]}} whose
// material 0 holds the programs under "List/Program", the engine's parser
// over the generated schema set loaded through the data store's validator,
// the holder's three references (user node, material 0, a program index)
// and a program holder over them (key prefix on, skip level 1). The
// holder's curve objects have the document's QObject as parent. GUI thread
// only.
class ProgramDocument
{
public:
    // The user node of the tree and of the stored files written here.
    static const char* const mcszUserNode;

    ProgramDocument();
    ~ProgramDocument();

    ProgramDocument(const ProgramDocument&) = delete;
    ProgramDocument& operator=(const ProgramDocument&) = delete;

    // Whether the schema set loaded without a report.
    bool isLoaded() const { return mbLoaded; }

    // A new program of the kind at the end of the material, as an editor
    // creates one: the holder addresses index = count, loads the curve by
    // name and writes its presets (resetJson). True when written.
    bool createAtPresets(const QString& kind);
    // A stored program element {kind: curve} appended as a stored file
    // holds it; the holder addresses it, nothing boxed in yet.
    void addStored(const QString& kind, const QJsonObject& curve);

    AutoGenIf_Program& program() { return *mpProgram; }
    QJsonObject& tree() { return mTree; }
    EventLog& log() { return mLog; }
    GenericParser& parser() { return mParser; }
    // The kind node of the addressed program as the tree holds it; empty
    // when there is none.
    QJsonObject curveNode(const QString& kind) const;

    // The text of a stored running-program file as the data store writes
    // it: the user node over one material with one program element
    // {kind: curve}.
    static QByteArray storedFileText(const QString& kind, const QJsonObject& curve);
    // The data store's file of a store position, relative to the system
    // root, which must be set.
    static QString storedFileRelativePath(int position);
    // A kind node with a few values of every kind's groups, the start
    // temperatures at startTemperature.
    static QJsonObject sampleCurve(int startTemperature);

private:
    QObject mOwner;
    EventLog mLog{false};
    OZRIValidator mValidator{&mLog};
    TestParser mParser{&mLog, &mValidator};
    bool mbLoaded = false;
    QJsonObject mTree;
    QString mqsNode;
    int miMaterial = 0;
    int miProgram = 0;
    AutoGenIf_Program* mpProgram;
};

} // namespace testsupport
