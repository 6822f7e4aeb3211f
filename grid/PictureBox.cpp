/*
 * Paints a borrowed canvas and forwards the pointer over the box as signals, converting Qt buttons
 * and modifiers to the grid's numeric codes. Moves report only the position; presses add the
 * button and shift state, so a left press with Shift and Ctrl held gives button 1 and shift 3.
 */
#include "PictureBox.h"

#include "GridCanvas.h"

#include <QMouseEvent>
#include <QPainter>

namespace veltu {

namespace {

// Shift state as the grid's handlers see it: 1 Shift, 2 Ctrl, 4 Alt.
int ShiftState(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
         (modifiers & Qt::AltModifier ? 4 : 0);
}

// Button as the grid's handlers see it: 1 left, 2 right, 4 middle.
int ButtonCode(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    // Any other button is reported as 0.
    default: return 0;
  }
}

}  // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

void PictureBox::paintEvent(QPaintEvent*) {
  // Without a canvas nothing is painted, leaving the widget's own background.
  if (mCanvas == nullptr) return;
  QPainter painter(this);
  mCanvas->Paint(painter);
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  emit MouseMoved(static_cast<float>(p.x()), static_cast<float>(p.y()));
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  emit MousePressed(ButtonCode(event->button()), ShiftState(event->modifiers()),
                    static_cast<float>(p.x()), static_cast<float>(p.y()));
}

// The default handler would pass this on as another press; accepting it here emits nothing.
void PictureBox::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

}  // namespace veltu
