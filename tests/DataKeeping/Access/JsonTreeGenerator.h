#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <random>

// Random JSON data trees, values and texts for the randomized runs of the
// path access and the JSON text writer. Keys come mostly from the names of
// the fuzzing schema, so that the trees meet the validation model, with
// context and data-only keys, empty keys and keys of every character class
// mixed in. The same seed gives the same results.
class JsonTreeGenerator
{
public:
    explicit JsonTreeGenerator(unsigned seed);

    unsigned pick(unsigned count);
    QJsonObject tree();
    QJsonValue value(int depth);
    QJsonArray array(int depth);
    // A key of the vocabulary or a random text.
    QString key();
    // A string, bool, int, double, string list or null variant.
    QVariant variant();
    // Text with characters of every class: XML and JSON specials, line
    // feeds, tabs, control characters, non-ASCII, lone surrogates.
    QString text();
    // One to four byte-level damages of a JSON text.
    QByteArray mutate(QByteArray json);

private:
    double number();
    QJsonObject object(int depth);

    std::mt19937 mRandom;
};
