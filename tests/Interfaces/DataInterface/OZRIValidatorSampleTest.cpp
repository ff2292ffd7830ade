// Every program of the panel's sample data (data/touchpanel/) passes the
// plausibility rules in GUI type 1 with the sample thresholds, after the
// preparation that a fresh copy of a selected program gets and the
// precalculation that runs before its validation.
#include "DataKeeping/Access/EventLogEntry.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Double.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Dry.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Press.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Single.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Sinter.h"
#include "Interfaces/DataInterface/OZRISpecConstraints.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "tests/Interfaces/DataInterface/ClassTestEngine.h"

#include <QDir>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using dataclasstest::ClassTestEngine;

// Loads every user folder in the sample data, walks each material's program list, builds the
// generated program class that fits each program's kind and runs the preparation and the rules on
// it. The run uses the engine's parser, log and validator, with GUI type 1 thresholds. One
// Selection holds the user node and the material and program indices, and the program object is
// handed their addresses, so the loop counters are the selection it reads. After each program the
// log is checked empty and then cleared, so entries from one program never count against the next.
const QString kSampleUsers = QStringLiteral(KILN_SAMPLE_DATA_DIR "/system/user");

// The preparation of a fresh copy: the durations count as unedited, the
// gradients follow them, the vacuum follows; then the precalculation with
// its write and the vacuum adjustment, then the rules.
bool prepareAndCheck(OZRIValidator& validator, AutoGenIf_Dry& program)
{
    // The Reg copies are set before the gradient derivation, which is the first step to run after
    // them; the precalculation and the check then work on the derived gradients.
    program.mProcessHeatDurationReg = program.mProcessHeatDuration;
    validator.deriveDryGradient(program, true);
    // The second argument is true here, as in every precalculate call below, which asks for the
    // write named in the comment above.
    validator.precalculateDry(program, true);
    return validator.checkDryProgram(program);
}

bool prepareAndCheck(OZRIValidator& validator, AutoGenIf_Press& program)
{
    program.mProcessHeatDurationReg = program.mProcessHeatDuration;
    validator.derivePressGradient(program, true);
    validator.precalculatePress(program, true);
    return validator.checkPressProgram(program);
}

bool prepareAndCheck(OZRIValidator& validator, AutoGenIf_Single& program)
{
    program.mProcessHeatDurationReg = program.mProcessHeatDuration;
    program.mProcessPreDryDurationReg = program.mProcessPreDryDuration;
    // The Single and Double kinds also copy the pre-dry duration, and they adjust the vacuum
    // twice: once after the gradients and again after the precalculation has changed the values it
    // depends on.
    validator.deriveSingleGradient(program, true);
    validator.adjustSingleVacuum(program);
    validator.precalculateSingle(program, true);
    validator.adjustSingleVacuum(program);
    return validator.checkSingleProgram(program);
}

bool prepareAndCheck(OZRIValidator& validator, AutoGenIf_Double& program)
{
    program.mProcessHeatDurationReg = program.mProcessHeatDuration;
    program.mProcessPhase2HeatDurationReg = program.mProcessPhase2HeatDuration;
    program.mProcessPreDryDurationReg = program.mProcessPreDryDuration;
    validator.deriveDoubleGradients(program, true);
    validator.adjustDoubleVacuum(program);
    validator.precalculateDouble(program, true);
    validator.adjustDoubleVacuum(program);
    return validator.checkDoubleProgram(program);
}

bool prepareAndCheck(OZRIValidator& validator, AutoGenIf_Sinter& program)
{
    // Sinter copies seven durations, from the pre-dry heating through the three cooling parts,
    // before its single gradient derivation.
    program.mProcessPreDryHeatingDurationReg = program.mProcessPreDryHeatingDuration;
    program.mProcessPhase1HeatDurationReg = program.mProcessPhase1HeatDuration;
    program.mProcessPhase2HeatDurationReg = program.mProcessPhase2HeatDuration;
    program.mProcessPhase3HeatDurationReg = program.mProcessPhase3HeatDuration;
    program.mProcessCoolingCoolP1DurationReg = program.mProcessCoolingCoolP1Duration;
    program.mProcessCoolingCoolP2DurationReg = program.mProcessCoolingCoolP2Duration;
    program.mProcessCoolingCoolP3DurationReg = program.mProcessCoolingCoolP3Duration;
    validator.deriveSinterGradients(program, true, true, true, true, true, true);
    validator.precalculateSinter(program, true);
    return validator.checkSinterProgram(program);
}

// A user folder's materials as the data store gathers them.
QJsonObject loadUser(ClassTestEngine& engine, const QString& folder)
{
    // All files of the folder go into one object and one constraint collector, and finish runs
    // once after the last import.
    QJsonObject user;
    OZRISpecConstraints rule;
    // The files are taken in name order and only plain files match, so the import order is the
    // same on every run and subfolders are ignored.
    for (const QString& file : QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name))
        engine.parser.importXmlFile(user, folder, file, rule, QString());
    rule.finish(user);
    return user;
}

// Node defaults to "sample" and the curve stays empty; the test's loops write the material and
// program indices straight into this object.
struct Selection
{
    QString node = QStringLiteral("sample");
    int material = 0;
    int program = 0;
    QString curve;
};

template <class Program> bool validate(ClassTestEngine& engine, QJsonObject& user, Selection& selection)
{
    // The program gets pointers to the user object, the engine's parser and log and the
    // selection's fields, so the selection must live as long as the program does.
    Program program(&user, &engine.parser, &engine.log, &selection.node, &selection.material, &selection.program,
                    &selection.curve, nullptr, false, 0);
    // Marked fresh before every program, so each one is prepared as a newly selected copy,
    // whatever the program before it left behind.
    engine.validator.setFreshSelection(true);
    // If boxing the data into the members fails, the && skips the preparation and the rules and
    // the result is false.
    return program.boxIntoClassMemberFromDataObject() && prepareAndCheck(engine.validator, program);
}

bool validate(ClassTestEngine& engine, QJsonObject& user, Selection& selection, const QString& kind)
{
    // The kind is matched case-sensitively against the five generated classes.
    if (kind == QLatin1String("Double"))
        return validate<AutoGenIf_Double>(engine, user, selection);
    if (kind == QLatin1String("Dry"))
        return validate<AutoGenIf_Dry>(engine, user, selection);
    if (kind == QLatin1String("Press"))
        return validate<AutoGenIf_Press>(engine, user, selection);
    if (kind == QLatin1String("Single"))
        return validate<AutoGenIf_Single>(engine, user, selection);
    if (kind == QLatin1String("Sinter"))
        return validate<AutoGenIf_Sinter>(engine, user, selection);
    // An unknown kind is reported as a test failure and counts as not valid; it is never silently
    // skipped.
    ADD_FAILURE() << "unknown kind " << kind.toStdString();
    return false;
}

QStringList entryTexts(const EventLog& log)
{
    QStringList texts;
    for (const EventLogEntry* entry : log.entries())
        texts.append(
            QStringLiteral("%1 %2 %3: %4").arg(entry->level()).arg(entry->code()).arg(entry->key(), entry->hint()));
    return texts;
}

TEST(OZRIValidatorSampleTest, EverySampleProgramPassesTheRulesInGuiTypeOne)
{
    ClassTestEngine engine;
    ASSERT_TRUE(engine.loaded);
    // Threshold creation runs once, before the loop, and every program is checked against the same
    // thresholds.
    engine.validator.createThresholdHandler(1, QStringLiteral(KILN_SAMPLE_DATA_DIR "/schemes"));
    int programs = 0;
    for (const QString& name : QDir(kSampleUsers).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QJsonObject user = loadUser(engine, kSampleUsers + QLatin1Char('/') + name);
        // Loading must leave the log empty; otherwise the per-program empty-log check would blame
        // the first program for load entries.
        ASSERT_TRUE(engine.log.entries().isEmpty()) << name.toStdString();
        Selection selection;
        const QJsonArray materials = user.value(QStringLiteral("_MaterialCollection")).toArray();
        for (selection.material = 0; selection.material < materials.size(); ++selection.material) {
            // A program list is at _MaterialCollection[material].List.Program; a missing step
            // yields an empty array, and that material adds no programs.
            const QJsonArray list = materials[selection.material]
                                        .toObject()
                                        .value(QStringLiteral("List"))
                                        .toObject()
                                        .value(QStringLiteral("Program"))
                                        .toArray();
            for (selection.program = 0; selection.program < list.size(); ++selection.program) {
                // The kind is the first key of the program entry; an entry with no keys yields no
                // kind and fails as unknown.
                const QString kind = list[selection.program].toObject().keys().value(0);
                SCOPED_TRACE(testing::Message() << name.toStdString() << " material " << selection.material
                                                << " program " << selection.program << ' ' << kind.toStdString());
                EXPECT_TRUE(validate(engine, user, selection, kind));
                EXPECT_EQ(entryTexts(engine.log), QStringList());
                // Cleared here whether or not the check above passed, so one failing program does
                // not fail the ones after it.
                engine.log.clear();
                ++programs;
            }
        }
    }
    // The total across all sample users; adding or removing a sample program changes this count.
    EXPECT_EQ(programs, 9);
}

} // namespace
