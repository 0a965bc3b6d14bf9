/*
 * Gives Google Test PrintTo overloads so failures show Qt strings quoted, byte arrays as spaced
 * upper-case hex and string lists one per indented line.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable values of Qt types in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '[' << b.toHex(' ').toUpper().toStdString() << ']';
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << "\n";
    for (const QString& s : list)
        *os << "    " << s.toStdString() << "\n";
}
