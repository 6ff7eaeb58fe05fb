/*
 * GoogleTest picks up these PrintTo() overloads when it prints values; byte arrays longer than 200
 * bytes are shortened.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

// Failure messages show texts as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.left(200).toStdString() << (bytes.size() > 200 ? "...\"" : "\"");
}
