#pragma once

#include <QString>

#include <ostream>

// Lets GoogleTest show a QString in a failure as its text in quotes, not as
// bytes. It must stand in Qt's namespace, where the lookup finds it.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
