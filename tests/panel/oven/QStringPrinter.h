/*
 * Prints a text in double quotes and a list as its quoted items in braces.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

// Lets GoogleTest print Qt texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '{';
    // An empty list prints as {}; items are comma-separated.
    for (int index = 0; index < texts.size(); ++index) {
        *out << (index ? ", " : "");
        PrintTo(texts[index], out);
    }
    *out << '}';
}
