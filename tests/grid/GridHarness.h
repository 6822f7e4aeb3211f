#pragma once

#include "Grid.h"
#include "PropertyStore.h"
#include "RecordingCanvas.h"

#include <QLineEdit>
#include <QMap>
#include <QScrollBar>
#include <QApplication>
#include <QKeyEvent>
#include <QWindow>
#include <QWidget>

#include <algorithm>
#include <memory>

// Delivers a pointer event to a window as the windowing system would (QtGui).
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);

namespace veltu::test {

// Real input for shown widgets: pointer events go through the top-level
// window, which picks the widget under the pointer; key events go to the widget.
namespace input {

inline int NextTimestamp() {
  static int timestamp = 0;
  timestamp += 1000;  // far apart, so two clicks never make a double click
  return timestamp;
}

inline void Mouse(QWidget* widget, QPoint pos, QEvent::Type type, Qt::MouseButtons state,
                  Qt::MouseButton button) {
  QWidget* top = widget->window();
  const QPointF local = widget->mapTo(top, pos);
  qt_handleMouseEvent(top->windowHandle(), local, top->mapToGlobal(local), state, button, type,
                      Qt::NoModifier, NextTimestamp());
  QApplication::processEvents();
}

inline void Click(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
  Mouse(widget, pos, QEvent::MouseButtonPress, button, button);
  Mouse(widget, pos, QEvent::MouseButtonRelease, Qt::NoButton, button);
}

inline void Move(QWidget* widget, QPoint pos) {
  Mouse(widget, pos, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
}

inline void Key(QWidget* widget, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                const QString& text = QString()) {
  QString t = text;
  if (t.isEmpty()) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) t = QStringLiteral("\r");
    if (key == Qt::Key_Backspace) t = QStringLiteral("\b");
  }
  QKeyEvent press(QEvent::KeyPress, key, mods, t);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, t);
  QApplication::sendEvent(widget, &release);
}

inline void Type(QWidget* widget, const QString& text) {
  for (QChar ch : text) Key(widget, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
}

}  // namespace input

// A property store held in memory; a value equal to its default is kept too.
class MemoryPropertyStore : public PropertyStore {
 public:
  QString ReadProperty(const QString& key, const QString& defaultValue) const override {
    return Values.value(key, defaultValue);
  }
  void WriteProperty(const QString& key, const QString& value, const QString&) override {
    Values.insert(key, value);
  }
  QMap<QString, QString> Values;
};

// A shown host window with one grid drawing on a recording canvas, loaded
// like the main window's grid: the design's row and column counts, then sized.
struct GridHarness {
  GridHarness(int dataRows, int dataCols, int width = 617, int height = 237) {
    auto recording = std::make_unique<RecordingCanvas>();
    canvas = recording.get();
    grid = new Grid(std::move(recording), &host);
    host.resize(900, 700);
    MemoryPropertyStore design;
    design.Values["GridRows"] = QString::number(dataRows + 1);
    design.Values["GridCols"] = QString::number(dataCols + 1);
    grid->ReadProperties(design);
    host.show();
    grid->setGeometry(0, 0, width, height);
    grid->Rows();  // lays out when the geometry brought no new size
  }

  // Scrolls the cell into view if needed and clicks it.
  void Select(int row, int col) {
    if (row >= 1) {
      const int rel = row - grid->vsb1->value();
      if (rel < 1 || rel > VisibleRows() - 1) {
        grid->vsb1->setValue(std::clamp(row - 1, 0, grid->vsb1->maximum()));
      }
    }
    if (col >= 1) {
      const int rel = col - grid->hsb1->value();
      if (rel < 1 || rel > VisibleCols() - 1) {
        grid->hsb1->setValue(std::clamp(col - 1, 0, grid->hsb1->maximum()));
      }
    }
    const int sr = row == 0 ? 0 : row - grid->vsb1->value();
    const int sc = col == 0 ? 0 : col - grid->hsb1->value();
    ClickScreen(sr, sc);
  }

  void ClickScreen(int sr, int sc, Qt::MouseButton button = Qt::LeftButton) {
    input::Click(grid->pbx1, QPoint(sc * grid->CellWidth() + 30, sr * grid->CellHeight() + 10),
                 button);
  }

  int VisibleRows() const { return grid->pbx1->height() / grid->CellHeight(); }
  int VisibleCols() const { return grid->pbx1->width() / grid->CellWidth(); }

  QWidget host;
  Grid* grid = nullptr;
  RecordingCanvas* canvas = nullptr;
};

}  // namespace veltu::test
