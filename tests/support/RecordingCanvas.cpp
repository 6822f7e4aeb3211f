/*
 * Each drawing call appends an Op, with the pen width current at that moment, to Foreground.
 * KeepAsBackground appends those ops to Background and counts the move, while Resize empties both
 * lists. Of and TextAt let tests query what was recorded.
 */
#include "RecordingCanvas.h"

#include <cmath>

namespace veltu::test {

void RecordingCanvas::Resize(int width, int height) {
  Width = width;
  Height = height;
  Background.clear();
  Foreground.clear();
}

void RecordingCanvas::Line(QPointF from, QPointF to, ColourValue colour) {
  Foreground.push_back({Kind::Line, from, to, colour, mPenWidth, {}});
}

void RecordingCanvas::Box(QPointF corner1, QPointF corner2, ColourValue colour) {
  Foreground.push_back({Kind::Box, corner1, corner2, colour, mPenWidth, {}});
}

void RecordingCanvas::FilledBox(QPointF corner1, QPointF corner2, ColourValue colour) {
  Foreground.push_back({Kind::FilledBox, corner1, corner2, colour, mPenWidth, {}});
}

// Text ops carry colour 0 and no second point, so only their position and text matter.
void RecordingCanvas::Text(QPointF position, const QString& text) {
  Foreground.push_back({Kind::Text, position, {}, 0, mPenWidth, text});
}

void RecordingCanvas::KeepAsBackground() {
  Background.insert(Background.end(), Foreground.begin(), Foreground.end());
  Foreground.clear();
  ++BackgroundsKept;
}

std::vector<RecordingCanvas::Op> RecordingCanvas::Of(const std::vector<Op>& ops, Kind kind) const {
  std::vector<Op> out;
  for (const Op& op : ops) {
    if (op.What == kind) out.push_back(op);
  }
  return out;
}

// Only Foreground is searched, and the first match wins. Coordinates within 0.001 count as equal,
// so 10.0004 matches 10.0.
QString RecordingCanvas::TextAt(QPointF position) const {
  for (const Op& op : Foreground) {
    if (op.What == Kind::Text && std::abs(op.A.x() - position.x()) < 1e-3 &&
        std::abs(op.A.y() - position.y()) < 1e-3) {
      return op.Text;
    }
  }
  return {};
}

}  // namespace veltu::test
