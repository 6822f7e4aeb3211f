#pragma once

#include <QWidget>

namespace veltu {

class GridCanvas;

// A picture box of the grid: a plain area that shows a retained canvas (or
// only its background colour) and reports the pointer over itself in pixels.
class PictureBox : public QWidget {
  Q_OBJECT
 public:
  explicit PictureBox(QWidget* parent = nullptr);
  // The canvas shown; not owned. Without one the box shows its background.
  void SetCanvas(const GridCanvas* canvas) { mCanvas = canvas; }

 signals:
  void MouseMoved(float x, float y);
  void MousePressed(int button, int shift, float x, float y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // The second press of a double click is no new press on the surface.
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  const GridCanvas* mCanvas = nullptr;
};

}  // namespace veltu
