#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <random>

// Damages schema texts the way broken or hostile files do: flipped bits,
// cut-off ends, tags and attributes swapped, whole elements doubled or
// removed. The same seed gives the same mutations.
class SchemaMutator
{
public:
    explicit SchemaMutator(unsigned seed);

    // One to four mutations of the text.
    QByteArray mutate(QByteArray text);
    unsigned pick(unsigned count);

private:
    using Range = QPair<int, int>; // start, length

    void flipByte(QByteArray& text);
    void truncate(QByteArray& text);
    void swapTags(QByteArray& text);
    void swapAttributes(QByteArray& text);
    void duplicateSubtree(QByteArray& text);
    void deleteSubtree(QByteArray& text);

    void swapRanges(QByteArray& text, const QList<Range>& ranges);
    QList<Range> tagNames(const QByteArray& text) const;
    QList<Range> attributes(const QByteArray& text) const;
    QList<Range> elements(const QByteArray& text) const;
    static int elementEnd(const QByteArray& text, int start);

    std::mt19937 mRandom;
};
