#pragma once

#include <QString>

class QFont;
class QLabel;
class QWidget;

namespace veltu {

// A white label at (left, top) in the given font, sized to its text: the
// look of the texts that stand on the windows' background pictures.
QLabel* WhiteLabel(const QString& text, const QFont& font, QWidget* parent, int left, int top);

// A white bold section heading in the parent's font.
QLabel* WhiteHeading(const QString& text, QWidget* parent, int left, int top);

}  // namespace veltu
