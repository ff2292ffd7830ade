#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// The program compilers: each turns the "Process" map of one firing program
// of its kind into the section text that the program download sends to the
// oven. A missing key or nested map takes the compiler's default; any map,
// the empty one included, yields the kind's full number of sections. The
// compilers check no plausibility; the data store's program rules do.

// Single firing: 10 sections.
QByteArray compileSingleSections(const QVariantMap& process);
// Double firing: 15 sections.
QByteArray compileDoubleSections(const QVariantMap& process);
// Dry firing: 3 sections.
QByteArray compileDrySections(const QVariantMap& process);
// Press firing: 5 sections.
QByteArray compilePressSections(const QVariantMap& process);
// Sinter firing: 14 sections. The panel's oven type of the target oven is
// only written to the console; it does not change the text.
QByteArray compileSinterSections(const QVariantMap& process, int ovenType);

// The press joint a pressure level selects: 2 for exactly "Level2", 1 for
// any other text.
int pressureLevelNumber(const QString& levelText);

// The section text of a program map {kind name: kind object}: the compiler of
// the kind (names compared exactly) reads the map under "Process" of the
// kind object (empty maps where missing); nothing for any other kind.
std::optional<QByteArray> compileProgramSections(const QVariantMap& program, const QString& kind, int ovenType);
