/*
 * Checks the update-file name patterns against a table of names. For each name, matchingKinds must
 * return exactly the listed kinds in the listed order, isBoardUpdateFile must return the flag, and
 * matches must be true for each of the five kinds only when that kind is listed. A name matching
 * several kinds lists MainBoard first and then its factory kind.
 */
#include "panel/UpdateFilePatterns.h"

#include <gtest/gtest.h>

#include <QString>
#include <QVector>

namespace {

using K = UpdateFilePatterns::Kind;

TEST(UpdateFilePatternsTest, WholeNamesMatchTheirKindsCaseSensitively)
{
    const struct
    {
        const char* name;
        QVector<K> kinds;
        // True for main-board and user furnace files, false for vacuum-oven files and for names
        // that match no kind.
        bool boardFile;
    } cases[] = {
        // Main-board images: one digit or dot after the 'v', then any text.
        {"update-mainboard-v1.2.3-test.bin", {K::MainBoard}, true},
        {"update-mainboard-v1.2.30.bin", {K::MainBoard}, true},
        {"update-mainboard-v1.bin", {K::MainBoard}, true},
        {"update-mainboard-v1.2.3-factory-brenvex.bin", {K::MainBoard, K::VacuumFactory}, true},
        {"update-mainboard-v1.2.3-factory-plorinax.bin", {K::MainBoard, K::SinteringFactory}, true},
        {"update-mainboard-v..factory-brenvex.bin", {K::MainBoard, K::VacuumFactory}, true},
        {"update-mainboard-vX1.2.3.bin", {}, false},
        {"update-mainboard-v.bin", {}, false},
        {"update-mainboard-v1.2.3Xbin", {}, false},
        {"update-mainboard-v1.2.3-factory-brenvexXbin", {}, false},
        {"UPDATE-MAINBOARD-V1.2.3.BIN", {}, false},
        {"update-mainboard-v1.2.3-factory-Brenvex.bin", {K::MainBoard}, true},
        {"update-mainboard-v1.2.3.bin.part", {}, false},
        {"xupdate-mainboard-v1.2.3.bin", {}, false},
        // User furnace files: exactly six digits.
        {"update-123456-user.furnace", {K::User}, true},
        {"update-12345-user.furnace", {}, false},
        {"update-1234567-user.furnace", {}, false},
        {"update-123456-userXfurnace", {}, false},
        {"UPDATE-123456-USER.FURNACE", {}, false},
        // Vacuum-oven files: exactly six digits; not a board file.
        {"update-123456.vac", {K::VacuumOven}, false},
        {"update-12345a.vac", {}, false},
        {"update-1234567.vac", {}, false},
        {"update-123456Xvac", {}, false},
        {"UPDATE-123456.VAC", {}, false},
        {"update-123456.vac\n", {}, false},
        {"", {}, false},
    };
    // The names are plain ASCII, so reading them as Latin-1 turns each byte into the same
    // character.
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(UpdateFilePatterns::matchingKinds(name), c.kinds) << c.name;
        EXPECT_EQ(UpdateFilePatterns::isBoardUpdateFile(name), c.boardFile) << c.name;
        // All five kinds are asked for every name, so a kind that is not listed must not match.
        for (K kind : {K::MainBoard, K::User, K::SinteringFactory, K::VacuumFactory, K::VacuumOven})
            EXPECT_EQ(UpdateFilePatterns::matches(kind, name), c.kinds.contains(kind)) << c.name << " kind " << kind;
    }
}

} // namespace
