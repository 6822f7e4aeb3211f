/*
 * Turns the grid's 32-bit colour values into QColors and implements the pixmap canvas behind the
 * cell surface. Every drawing call opens its own painter on the surface pixmap and does nothing
 * while that pixmap is null. KeepAsBackground snapshots the surface, Clear goes back to that
 * snapshot or blanks to the window background, and Resize or RemoveBackground drop the snapshot.
 * Paint copies the finished surface onto the widget being painted.
 */
#include "GridCanvas.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace veltu {

namespace {

struct SystemColours {
  QColor ButtonFace;
  QColor WindowBackground;
  QColor WindowText;
};

const SystemColours& Colours() {
  // The palette is read on the first call only, so later palette changes are not seen by any
  // colour lookup.
  static const SystemColours colours = [] {
    const QPalette palette = QApplication::palette();
    return SystemColours{palette.color(QPalette::Active, QPalette::Button),
                         palette.color(QPalette::Active, QPalette::Base),
                         palette.color(QPalette::Active, QPalette::Text)};
  }();
  return colours;
}

// The editable look: a warm white for editable cells, a soft blue for the
// bands of editable headers, so unlocked headers read as a different mode.
const QColor kEditableCell(255, 255, 250);
const QColor kEditableHeaderBand(196, 216, 240);

// A rectangle that covers both corner pixels: (2, 3) and (5, 3) give left 2, top 3, width 4,
// height 1, so even a one-pixel-high band gets filled.
QRectF InclusiveRect(QPointF a, QPointF b) {
  const double left = std::min(a.x(), b.x());
  const double top = std::min(a.y(), b.y());
  return QRectF(left, top, std::abs(b.x() - a.x()) + 1.0, std::abs(b.y() - a.y()) + 1.0);
}

}  // namespace

// Named values are matched first, so 0x0FFFFFFF is never read as RGB. Any other value with the
// high bit set is negative as an int32 and falls back to the button face. The rest are RGB with
// red in the low byte, so 0x000000FF is pure red and 0x0000FF00 pure green.
QColor ColourFor(ColourValue value) {
  switch (value) {
    case kColourButtonFace: return Colours().ButtonFace;
    case kColourEditableCell: return kEditableCell;
    case kColourEditableHeader: return kEditableHeaderBand;
    // The two other system values recognised here map to the palette's window background and
    // window text.
    case static_cast<ColourValue>(0x80000005u): return Colours().WindowBackground;
    case static_cast<ColourValue>(0x80000008u): return Colours().WindowText;
    default: break;
  }
  if (value < 0) return Colours().ButtonFace;  // another system colour
  // 0x00BBGGRR.
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QColor WindowBackgroundColour() { return Colours().WindowBackground; }
QColor WindowTextColour() { return Colours().WindowText; }

void PixmapCanvas::Resize(int width, int height) {
  // Negative sizes become empty pixmaps, which every drawing call then skips.
  mSurface = QPixmap(std::max(width, 0), std::max(height, 0));
  mSurface.fill(WindowBackgroundColour());
  // A resize also drops the background picture, as GridCanvas::Resize promises.
  mBackground = QPixmap();
}

void PixmapCanvas::Line(QPointF from, QPointF to, ColourValue colour) {
  if (mSurface.isNull()) return;
  QPainter painter(&mSurface);
  // Flat ends: a wide line covers exactly the length between its end points.
  painter.setPen(QPen(ColourFor(colour), std::max(mPenWidth, 1), Qt::SolidLine, Qt::FlatCap));
  painter.drawLine(from, to);
}

void PixmapCanvas::Box(QPointF corner1, QPointF corner2, ColourValue colour) {
  if (mSurface.isNull()) return;
  QPainter painter(&mSurface);
  // Square caps with mitre joins close the corners of wide outlines; normalized lets the two
  // corners come in either order.
  painter.setPen(QPen(ColourFor(colour), std::max(mPenWidth, 1), Qt::SolidLine, Qt::SquareCap,
                      Qt::MiterJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(corner1, corner2).normalized());
}

void PixmapCanvas::FilledBox(QPointF corner1, QPointF corner2, ColourValue colour) {
  if (mSurface.isNull()) return;
  QPainter painter(&mSurface);
  painter.fillRect(InclusiveRect(corner1, corner2), ColourFor(colour));
}

void PixmapCanvas::Text(QPointF position, const QString& text) {
  if (mSurface.isNull()) return;
  QPainter painter(&mSurface);
  painter.setPen(WindowTextColour());
  const QFontMetricsF metrics(painter.font());
  // drawText places text on its baseline, so the ascent is added to put the text's top edge at
  // position.
  painter.drawText(QPointF(position.x(), position.y() + metrics.ascent()), text);
}

void PixmapCanvas::Clear() {
  if (mBackground.isNull()) {
    mSurface.fill(WindowBackgroundColour());
  } else {
    // Copying the background pixmap brings back the drawing kept by the last KeepAsBackground.
    mSurface = mBackground;
  }
}

void PixmapCanvas::RemoveBackground() {
  mBackground = QPixmap();
  mSurface.fill(WindowBackgroundColour());
}

void PixmapCanvas::KeepAsBackground() { mBackground = mSurface; }

void PixmapCanvas::Paint(QPainter& painter) const { painter.drawPixmap(0, 0, mSurface); }

}  // namespace veltu
