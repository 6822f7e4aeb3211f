#include "Grid.h"

#include "GridHarness.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <optional>

namespace veltu::test {
namespace {

using Kind = RecordingCanvas::Kind;
using Op = RecordingCanvas::Op;

constexpr ColourValue kFace = kColourButtonFace;
constexpr ColourValue kEdit = kColourEditableCell;

std::optional<Op> Find(const std::vector<Op>& ops, Kind kind, QPointF a, QPointF b) {
  for (const Op& op : ops) {
    if (op.What == kind && op.A == a && op.B == b) return op;
  }
  return std::nullopt;
}

bool HasVerticalLineAt(const std::vector<Op>& ops, double x, double top, double bottom) {
  return Find(ops, Kind::Line, {x, top}, {x, bottom}).has_value();
}

// A 20 x 20 grid at 617 x 237 pixels: 11 x 10 screen cells of 60 x 20, no scrolling.
struct DrawingCase {
  const char* name;
  int editHeaders;
  QPointF boxA, boxB;  // no box when boxA is (-1, -1)
  ColourValue boxColour;
  std::optional<ColourValue> lineAtLeft;  // the line at x = c * CW
  double leftX;
  ColourValue innerColour;                 // the line at x = c * CW + 1
  QPointF text;
  QPointF bandA, bandB;
  ColourValue bandColour;
  double top;  // of the cell
};

TEST(GridDrawingTest, CellsAreDrawnAtTheirCoordinates) {
  const DrawingCase cases[] = {
      {"data cell (1, 1)", 0, {62, 22}, {118, 38}, kEdit, std::nullopt, 60, kEdit,
       {62 + 2.0 / 3, 22 + 2.0 / 3}, {116, 22}, {119, 38}, kEdit, 20},
      {"data cell (1, 2)", 0, {122, 22}, {178, 38}, kEdit, kFace, 120, kEdit,
       {122 + 2.0 / 3, 22 + 2.0 / 3}, {176, 22}, {179, 38}, kEdit, 20},
      {"locked header (0, 2)", 0, {122, 2}, {178, 18}, kFace, std::nullopt, 120, kFace,
       {122 + 2.0 / 3, 2 + 2.0 / 3}, {176, 2}, {179, 18}, kFace, 0},
      {"editable header (0, 2)", 1, {122, 2}, {178, 18}, kEdit, kFace, 120, kEdit,
       {122 + 2.0 / 3, 2 + 2.0 / 3}, {176, 2}, {179, 18}, kEdit, 0},
      {"locked header column (3, 0)", 0, {-1, -1}, {}, 0, std::nullopt, 0, 0,
       {2 + 2.0 / 3, 62 + 2.0 / 3}, {56, 62}, {59, 78}, kFace, 60},
      {"editable header column (3, 0)", 1, {-1, -1}, {}, 0, std::nullopt, 0, 0,
       {2 + 2.0 / 3, 62 + 2.0 / 3}, {56, 62}, {59, 78}, kEdit, 60},
  };
  for (const DrawingCase& c : cases) {
    SCOPED_TRACE(c.name);
    GridHarness h(20, 20);
    if (c.editHeaders == 1) h.grid->EditHeaders(1);
    h.grid->PrintMatrix(1, 1, 0, false);
    const auto& fg = h.canvas->Foreground;

    if (c.boxA.x() >= 0) {
      auto box = Find(fg, Kind::FilledBox, c.boxA, c.boxB);
      ASSERT_TRUE(box.has_value());
      EXPECT_EQ(box->Colour, c.boxColour);
      auto inner = Find(fg, Kind::Line, {c.leftX + 1, c.top + 3}, {c.leftX + 1, c.top + 17});
      ASSERT_TRUE(inner.has_value());
      EXPECT_EQ(inner->Colour, c.innerColour);
      auto outer = Find(fg, Kind::Line, {c.leftX, c.top + 3}, {c.leftX, c.top + 17});
      EXPECT_EQ(outer.has_value(), c.lineAtLeft.has_value());
      if (outer && c.lineAtLeft) {
        EXPECT_EQ(outer->Colour, *c.lineAtLeft);
      }
    } else {
      // Header-column cells have no box and no left edge.
      for (const Op& op : fg) {
        if (op.What == Kind::FilledBox && op.A.x() < 56) ADD_FAILURE() << "box at x " << op.A.x();
      }
    }
    const auto text = Find(fg, Kind::Text, {static_cast<float>(c.text.x()), static_cast<float>(c.text.y())}, {});
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->Text, "0");  // nothing stored shows 0
    auto band = Find(fg, Kind::FilledBox, c.bandA, c.bandB);
    ASSERT_TRUE(band.has_value());
    EXPECT_EQ(band->Colour, c.bandColour);
  }
}

TEST(GridDrawingTest, RepaintDrawsEveryVisibleCellOnTheClearedBackground) {
  GridHarness h(20, 20);
  const std::size_t backgroundSize = h.canvas->Background.size();
  h.grid->PrintMatrix(1, 1, 0, false);
  h.grid->PrintMatrix(2, 2, 0, false);
  const auto& fg = h.canvas->Foreground;
  EXPECT_EQ(h.canvas->Of(fg, Kind::Text).size(), 110u);
  EXPECT_EQ(h.canvas->Of(fg, Kind::Box).size(), 1u);  // only the last frame
  EXPECT_EQ(h.canvas->Background.size(), backgroundSize);
  // No left-edge line where the background line is black (x = 60).
  EXPECT_FALSE(HasVerticalLineAt(fg, 60, 23, 37));
  EXPECT_FALSE(HasVerticalLineAt(fg, 120, 3, 17));
  EXPECT_TRUE(HasVerticalLineAt(fg, 120, 23, 37));
}

TEST(GridDrawingTest, ScreenCellsShowTheScrolledMatrixCells) {
  GridHarness h(20, 20);
  SparseArray cells;
  for (int r = 0; r <= 20; ++r) {
    for (int c = 0; c <= 20; ++c) cells.sValue(r, c, QString("%1:%2").arg(r).arg(c));
  }
  h.grid->SetMatrix(cells, 0, 0);
  h.grid->vsb1->setValue(3);
  h.grid->hsb1->setValue(2);
  auto at = [&](int sr, int sc) {
    return h.canvas->TextAt({static_cast<float>(sc * 60 + 4.0 * 60 / 90),
                             static_cast<float>(sr * 20 + 4.0 * 20 / 30)});
  };
  EXPECT_EQ(at(1, 1), "4:3");
  EXPECT_EQ(at(0, 1), "0:3");
  EXPECT_EQ(at(1, 0), "4:0");
  EXPECT_EQ(at(0, 0), "0:0");
  EXPECT_EQ(at(10, 9), "13:11");
}

struct FrameCase {
  const char* name;
  int editHeaders;
  int l1, l2, i1;
  bool b1;
  int rowScroll;
  std::optional<std::pair<QPointF, QPointF>> frame;
};

TEST(GridDrawingTest, SelectionFrame) {
  const FrameCase cases[] = {
      {"edit cell (1, 1), locked", 0, 1, 1, 0, false, 0, {{{61, 21}, {121, 41}}}},
      {"corner, editable", 1, 0, 0, 0, false, 0, {{{1, 1}, {61, 21}}}},
      {"last visible screen cell", 0, 10, 9, 1, false, 0, {{{540, 200}, {600, 220}}}},
      {"middle cell", 0, 3, 4, 0, false, 0, {{{240, 60}, {301, 81}}}},
      {"no-selection flag", 0, 1, 1, 0, true, 0, std::nullopt},
      {"screen coordinates ignore scrolling", 0, 2, 2, 1, false, 5, {{{120, 40}, {181, 61}}}},
      // Rows through the screen position with the vertical bar at 5.
      {"header row stays on screen", 0, 0, 1, 0, false, 5, {{{61, 0}, {121, 21}}}},
      {"row scrolled off before", 0, 5, 1, 0, false, 5, std::nullopt},
      {"first row after the scroll", 0, 6, 1, 0, false, 5, {{{61, 21}, {121, 41}}}},
      {"last visible row", 0, 15, 1, 0, false, 5, {{{61, 200}, {121, 220}}}},
      {"row past the window", 0, 16, 1, 0, false, 5, std::nullopt},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    GridHarness h(20, 20);
    if (c.editHeaders == 1) h.grid->EditHeaders(1);
    h.grid->vsb1->setValue(c.rowScroll);
    h.grid->PrintMatrix(c.l1, c.l2, static_cast<std::int16_t>(c.i1), c.b1);
    const auto boxes = h.canvas->Of(h.canvas->Foreground, Kind::Box);
    EXPECT_EQ(h.canvas->Of(h.canvas->Foreground, Kind::Text).size(), 110u);
    if (!c.frame) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].A, c.frame->first);
    EXPECT_EQ(boxes[0].B, c.frame->second);
    EXPECT_EQ(boxes[0].Colour, kColourBlack);
    EXPECT_EQ(boxes[0].PenWidth, 2);
    EXPECT_EQ(h.canvas->PenWidth(), 2);
  }
}

// A 21 x 21 grid shown on a real surface inside host.
Grid* ShownGrid(QWidget& host) {
  auto* grid = new Grid(&host);
  MemoryPropertyStore design;
  design.Values["GridRows"] = "21";
  design.Values["GridCols"] = "21";
  grid->ReadProperties(design);
  host.resize(700, 300);
  host.show();
  grid->setGeometry(0, 0, 617, 237);
  return grid;
}

// The real surface: the header band and a cell text show in the pixels.
TEST(GridDrawingTest, RenderedGridShowsHeaderBandAndText) {
  QWidget host;
  Grid* grid = ShownGrid(host);
  SparseArray cells;
  cells.sValue(0, 0, "Species");
  cells.sValue(2, 0, "WWWW");
  cells.sValue(1, 1, "1");
  grid->SetMatrix(cells, 0, 0);
  grid->HideSelection();  // the editor would cover cell (1, 1)

  const QImage image = grid->pbx1->grab().toImage();
  const QColor face = ColourFor(kColourButtonFace);
  // The header column's right-edge band of row 5 and the header row's band.
  EXPECT_EQ(image.pixelColor(57, 110), face);
  EXPECT_EQ(image.pixelColor(310, 1), face);
  EXPECT_EQ(image.pixelColor(300, 5), QColor(Qt::black));  // a locked header separator
  // The data area around the text is the editable cell colour.
  EXPECT_EQ(image.pixelColor(100, 35), ColourFor(kColourEditableCell));
  auto darkPixels = [&](QRect area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        if (image.pixelColor(x, y).lightness() < 100) ++count;
      }
    }
    return count;
  };
  EXPECT_GT(darkPixels(QRect(62, 22, 20, 15)), 0);   // "1"
  EXPECT_GT(darkPixels(QRect(2, 42, 50, 15)), 10);   // "WWWW"
  EXPECT_EQ(darkPixels(QRect(124, 24, 50, 12)), darkPixels(QRect(184, 24, 50, 12)));
}

// The real surface with the editor over the edit cell: nothing of the cell's
// stored text shows beside the editor, and the editor's own text sits where
// the stored text is drawn.
TEST(GridDrawingTest, EditorCoversTheEditCellsText) {
  QWidget host;
  Grid* grid = ShownGrid(host);
  SparseArray cells;
  cells.sValue(2, 1, "WWW");
  cells.sValue(2, 2, "WWW");
  grid->SetMatrix(cells, 0, 0);

  // The first data column, whose selection frame sits one pixel further in,
  // and the second.
  for (const int col : {1, 2}) {
    SCOPED_TRACE(col);
    const QRect box = QRect(col * 60, 40, 60, 20).adjusted(2, 2, -4, -2);
    auto inkIn = [&](const QImage& image, const QRect& area, const QRect& leaveOut) {
      QRect ink;
      for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
          if (!leaveOut.contains(x, y) && image.pixelColor(x, y).lightness() < 160) {
            ink |= QRect(x, y, 1, 1);
          }
        }
      }
      return ink;
    };
    grid->HideSelection();
    const QRect stored = inkIn(grid->pbx1->grab().toImage(), box, QRect());
    ASSERT_FALSE(stored.isEmpty());

    input::Click(grid->pbx1, QPoint(col * 60 + 30, 50));
    ASSERT_EQ(grid->TextCol(), col);
    const QRect editor = grid->txt1->geometry();
    EXPECT_TRUE(editor.contains(stored)) << "editor " << editor.x() << "," << editor.y() << " "
                                         << editor.width() << "x" << editor.height();
    // Emptied, as when the user deletes the text.
    grid->txt1->clear();
    EXPECT_TRUE(inkIn(grid->pbx1->grab().toImage(), box, editor).isEmpty());

    grid->txt1->setText("WWW");
    grid->txt1->deselect();
    grid->txt1->clearFocus();  // no text cursor
    const QRect typed = inkIn(grid->pbx1->grab().toImage(), box, QRect());
    EXPECT_LE(std::abs(typed.left() - stored.left()), 1);
    EXPECT_LE(std::abs(typed.top() - stored.top()), 1);
    EXPECT_LE(std::abs(typed.bottom() - stored.bottom()), 1);
  }
}

}  // namespace
}  // namespace veltu::test
