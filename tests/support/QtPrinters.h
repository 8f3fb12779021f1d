/*
 * GoogleTest finds these overloads by argument-dependent lookup, the Qt types being in the global
 * namespace, and calls them to print values when an assertion fails.
 */
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure messages for the Qt values the tests compare.
inline void PrintTo(const QString& value, std::ostream* out)
{
    *out << '"' << value.toStdString() << '"';
}

// A list of "a" and "b" prints as [a|b]; an empty list and a list of one empty string both print
// as [].
inline void PrintTo(const QStringList& value, std::ostream* out)
{
    *out << '[' << value.join("|").toStdString() << ']';
}

inline void PrintTo(const QPoint& value, std::ostream* out)
{
    *out << '(' << value.x() << ", " << value.y() << ')';
}

inline void PrintTo(const QSize& value, std::ostream* out)
{
    *out << value.width() << 'x' << value.height();
}

inline void PrintTo(const QRect& value, std::ostream* out)
{
    *out << value.width() << 'x' << value.height() << " at (" << value.x() << ", " << value.y() << ')';
}
