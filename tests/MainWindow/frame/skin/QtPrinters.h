/*
 * Overloads of PrintTo that GoogleTest finds by argument-dependent lookup, being in the same
 * global namespace as the Qt types, so a failed comparison shows coordinates and sizes instead of
 * raw bytes.
 */
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <ostream>

// Readable failure messages for the geometry types the tests compare.
inline void PrintTo(const QPoint& p, std::ostream* out) { *out << "(" << p.x() << "," << p.y() << ")"; }
inline void PrintTo(const QSize& s, std::ostream* out) { *out << s.width() << "x" << s.height(); }
inline void PrintTo(const QRect& r, std::ostream* out)
{
    *out << r.width() << "x" << r.height() << " at (" << r.x() << "," << r.y() << ")";
}
inline void PrintTo(const QMargins& m, std::ostream* out)
{
    *out << "margins " << m.left() << "," << m.top() << "," << m.right() << "," << m.bottom();
}
