#pragma once

#include <QString>
#include <QVector>

// The names of the software-update files for the oven boards. Each kind of
// file has one pattern that must match the whole name, case-sensitively.
// The four board kinds are the files that the board starts with its own
// update script; the vacuum-oven file is the update of the older ovens.
class UpdateFilePatterns
{
public:
    enum Kind
    {
        // "update-mainboard-v[0-9.]*.bin" (wildcard); matches every name of
        // the two factory kinds as well.
        MainBoard,
        // "update-[0-9]{6}-user\.furnace" (regular expression).
        User,
        // "update-mainboard-v[0-9.]*factory-plorinax.bin" (wildcard).
        SinteringFactory,
        // "update-mainboard-v[0-9.]*factory-brenvex.bin" (wildcard).
        VacuumFactory,
        // "update-[0-9]{6}\.vac" (regular expression).
        VacuumOven,
    };

    static bool matches(Kind kind, const QString& name);
    // The kinds whose pattern matches the name, in the order of Kind.
    static QVector<Kind> matchingKinds(const QString& name);
    // Whether the name matches one of the four board kinds (MainBoard, User,
    // SinteringFactory, VacuumFactory).
    static bool isBoardUpdateFile(const QString& name);
};
