#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QString>

#include <cstdint>

class QPainter;

namespace veltu {

// Colours as the grid's 32-bit values. Negative values and values with the
// high bit set are not RGB: 0x8000000F names the system's button face, -1
// the fill of editable cells and 0x0FFFFFFF the bands of editable headers.
using ColourValue = std::int32_t;
inline constexpr ColourValue kColourBlack = 0;
inline constexpr ColourValue kColourButtonFace = static_cast<ColourValue>(0x8000000Fu);
inline constexpr ColourValue kColourEditableHeader = 0x0FFFFFFF;
inline constexpr ColourValue kColourEditableCell = -1;

// The one place that turns a colour value into the colour shown. System
// colours come from the application palette, read once.
QColor ColourFor(ColourValue value);
QColor WindowBackgroundColour();
QColor WindowTextColour();

// The retained drawing surface of the grid's cell area: everything drawn
// stays until a clear, and a clear goes back to the background picture.
// Coordinates are pixels of the surface.
class GridCanvas {
 public:
  virtual ~GridCanvas() = default;
  // A new blank surface of this size, without background picture.
  virtual void Resize(int width, int height) = 0;
  virtual void SetPenWidth(int width) = 0;
  virtual void Line(QPointF from, QPointF to, ColourValue colour) = 0;
  // A rectangle outline between two opposite corners.
  virtual void Box(QPointF corner1, QPointF corner2, ColourValue colour) = 0;
  virtual void FilledBox(QPointF corner1, QPointF corner2, ColourValue colour) = 0;
  // Text in the surface's foreground colour, its top left corner at position.
  virtual void Text(QPointF position, const QString& text) = 0;
  // Back to the background picture (blank when there is none).
  virtual void Clear() = 0;
  // Blank, and no background picture any more.
  virtual void RemoveBackground() = 0;
  // The present drawing becomes the background picture.
  virtual void KeepAsBackground() = 0;
  // Copies the surface onto a widget being painted.
  virtual void Paint(QPainter& painter) const = 0;
};

// The real surface: a retained pixmap and a second pixmap as background picture.
class PixmapCanvas : public GridCanvas {
 public:
  void Resize(int width, int height) override;
  void SetPenWidth(int width) override { mPenWidth = width; }
  void Line(QPointF from, QPointF to, ColourValue colour) override;
  void Box(QPointF corner1, QPointF corner2, ColourValue colour) override;
  void FilledBox(QPointF corner1, QPointF corner2, ColourValue colour) override;
  void Text(QPointF position, const QString& text) override;
  void Clear() override;
  void RemoveBackground() override;
  void KeepAsBackground() override;
  void Paint(QPainter& painter) const override;

  const QPixmap& Surface() const { return mSurface; }

 private:
  QPixmap mSurface;
  QPixmap mBackground;  // null when the surface has no background picture
  int mPenWidth = 1;
};

}  // namespace veltu
