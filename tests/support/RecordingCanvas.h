#pragma once

#include "GridCanvas.h"

#include <QPointF>
#include <QString>

#include <vector>

namespace veltu::test {

// A grid canvas that records what is drawn instead of painting it. The
// drawing made the background picture and the drawing since the last clear
// are kept apart, as the real surface keeps them.
class RecordingCanvas : public GridCanvas {
 public:
  enum class Kind { Line, Box, FilledBox, Text };
  struct Op {
    Kind What;
    QPointF A;
    QPointF B;  // unused for text
    ColourValue Colour;
    int PenWidth;
    QString Text;
  };

  void Resize(int width, int height) override;
  void SetPenWidth(int width) override { mPenWidth = width; }
  void Line(QPointF from, QPointF to, ColourValue colour) override;
  void Box(QPointF corner1, QPointF corner2, ColourValue colour) override;
  void FilledBox(QPointF corner1, QPointF corner2, ColourValue colour) override;
  void Text(QPointF position, const QString& text) override;
  void Clear() override { Foreground.clear(); }
  void RemoveBackground() override {
    Background.clear();
    Foreground.clear();
  }
  void KeepAsBackground() override;
  void Paint(QPainter&) const override {}

  // Operations of one kind, optionally only those in one colour.
  std::vector<Op> Of(const std::vector<Op>& ops, Kind kind) const;
  // The text drawn with its top left corner at position, or a null text.
  QString TextAt(QPointF position) const;

  int PenWidth() const { return mPenWidth; }

  std::vector<Op> Background;  // the background picture
  std::vector<Op> Foreground;  // drawn since the last clear (or background)
  int Width = 0;
  int Height = 0;
  int BackgroundsKept = 0;

 private:
  int mPenWidth = 1;
};

}  // namespace veltu::test
