/*
 * Makes the white labels laid over the windows' pictures. WhiteHeading copies the parent's font,
 * makes it bold and passes it to WhiteLabel, which sets the colour, the position and the size.
 */
#include "WindowLook.h"

#include <QFont>
#include <QLabel>
#include <QPalette>

namespace veltu {

QLabel* WhiteLabel(const QString& text, const QFont& font, QWidget* parent, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(palette);
  label->move(left, top);
  label->adjustSize();
  return label;
}

QLabel* WhiteHeading(const QString& text, QWidget* parent, int left, int top) {
  QFont font = parent->font();
  font.setBold(true);
  return WhiteLabel(text, font, parent, left, top);
}

}  // namespace veltu
