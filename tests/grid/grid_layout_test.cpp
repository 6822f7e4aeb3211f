/*
 * Checks how the grid fits its size to whole cells, shows or hides its two scroll bars and sets
 * their ranges. It also checks how the grid draws its background, stores its design properties and
 * reports pointer moves. Each case builds the control through GridHarness and reads the results
 * back from the child widgets pbx1, pbx2, hsb1, vsb1 and txt1, and from a RecordingCanvas that
 * keeps the drawing operations. The expected numbers follow from 60-pixel columns, 20-pixel rows
 * and 17-pixel scroll bars, as the traces below show.
 */
#include "Grid.h"

#include "GridHarness.h"
#include "Twips.h"
#include "../../engine/VeltuError.h"

#include <gtest/gtest.h>


namespace veltu::test {
namespace {

using Kind = RecordingCanvas::Kind;

// 1440 twips to the inch divided by 96 pixels to the inch gives 15 in each direction; the pixel
// figures in the layout tests below assume this screen.
TEST(GridLayoutTest, ScreenHas15TwipsPerPixelAt96Dpi) {
  EXPECT_DOUBLE_EQ(TwipsPerPixelX(), 15.0);
  EXPECT_DOUBLE_EQ(TwipsPerPixelY(), 15.0);
}

// One row of expectations for a harness of dataRows by dataCols data cells, checked against the
// control, its surfaces, both bars, the printed size and the editor.
struct LayoutCase {
  const char* name;
  int dataRows, dataCols;
  QSize control;     // after the layout
  QSize surface;     // pbx1 and pbx2
  bool hBar, vBar;   // enabled and shown
  // Scroll maxima count the cells that cannot be shown: 21 columns with the header, less 10 on
  // screen, gives 11.
  int hMax, vMax;
  int printedWidth, printedHeight;
};

// First case: 600 is 10 columns of 60 and 220 is 11 rows of 20, and each plus a 17-pixel bar gives
// 617 by 237; 21 rows less 11 shown leaves a vertical maximum of 10. Second case: six columns and
// six rows, header included, need only 360 by 120, so neither bar appears. Third case: 12 rows and
// 10 columns fill exactly 600 by 240 once the bars are gone.
TEST(GridLayoutTest, Fits617By237ControlToItsCells) {
  const LayoutCase cases[] = {
      {"20 x 20 cells: both bars", 20, 20, {617, 237}, {600, 220}, true, true, 11, 10, 616, 236},
      {"5 x 5 cells: no bar", 5, 5, {600, 240}, {360, 120}, false, false, 0, 0, 360, 120},
      {"11 x 9 cells: bar dropped in a nested pass", 11, 9, {600, 240}, {600, 240}, false, false,
       0, 0, 600, 240},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    GridHarness h(c.dataRows, c.dataCols);
    Grid& g = *h.grid;
    EXPECT_EQ(g.size(), c.control);
    EXPECT_EQ(g.pbx1->size(), c.surface);
    // The second surface has the first one's size and sits at the control's origin.
    EXPECT_EQ(g.pbx2->geometry(), QRect(QPoint(0, 0), c.surface));
    EXPECT_EQ(g.hsb1->isEnabled(), c.hBar);
    EXPECT_EQ(g.hsb1->isHidden(), !c.hBar);
    EXPECT_EQ(g.vsb1->isEnabled(), c.vBar);
    EXPECT_EQ(g.vsb1->isHidden(), !c.vBar);
    EXPECT_EQ(g.hsb1->maximum(), c.hMax);
    EXPECT_EQ(g.vsb1->maximum(), c.vMax);
    EXPECT_EQ(g.hsb1->minimum(), 0);
    EXPECT_EQ(g.vsb1->minimum(), 0);
    // A shown bar lies along the far edge of the cell surface, 17 pixels thick and as long as that
    // edge.
    if (c.hBar) {
      EXPECT_EQ(g.hsb1->geometry(), QRect(0, c.surface.height(), c.surface.width(), 17));
    }
    if (c.vBar) {
      EXPECT_EQ(g.vsb1->geometry(), QRect(c.surface.width(), 0, 17, c.surface.height()));
    }
    EXPECT_EQ(g.PrintedWidth(), c.printedWidth);
    EXPECT_EQ(g.PrintedHeight(), c.printedHeight);
    // In every case the editor keeps its 56 by 16 size and sits on cell (1, 1) after the layout.
    EXPECT_EQ(g.txt1->size(), QSize(56, 16));
    EXPECT_EQ(g.TextRow(), 1);
    EXPECT_EQ(g.TextCol(), 1);
    // The background is drawn for every visible screen cell.
    EXPECT_EQ(h.canvas->Width, c.surface.width());
    EXPECT_EQ(h.canvas->Height, c.surface.height());
  }
}

TEST(GridLayoutTest, SnapsHeightWithHalvesToEven) {
  // Twenty data rows do not fit and five columns do: only the vertical bar.
  const std::pair<int, int> cases[] = {{210, 200}, {230, 240}, {251, 260}, {249, 240}};
  for (const auto& [given, snapped] : cases) {
    SCOPED_TRACE(given);
    GridHarness h(20, 5, 617, given);
    EXPECT_FALSE(h.grid->hsb1->isEnabled());
    EXPECT_TRUE(h.grid->vsb1->isEnabled());
    EXPECT_EQ(h.grid->height(), snapped);
    EXPECT_EQ(h.grid->width(), 617);  // ten cells and the bar
    // With no horizontal bar the cell surface takes the whole snapped height; its width is six
    // columns of 60, header included.
    EXPECT_EQ(h.grid->pbx1->size(), QSize(360, snapped));
  }
}

TEST(GridLayoutTest, ResizeByTheHostRunsTheLayout) {
  GridHarness h(20, 20);
  // 437 - 17 = 420 is seven columns and 157 - 17 = 140 is seven rows, so both maxima are 21 - 7 =
  // 14.
  h.grid->resize(437, 157);
  EXPECT_EQ(h.grid->size(), QSize(437, 157));
  EXPECT_EQ(h.grid->pbx1->size(), QSize(420, 140));
  EXPECT_EQ(h.grid->hsb1->maximum(), 14);
  EXPECT_EQ(h.grid->vsb1->maximum(), 14);
  h.grid->resize(500, 200);  // snaps to 8 x 9 cells and the bars
  // 500 - 17 = 483 holds eight whole columns (480), and 200 - 17 = 183 holds nine rows (180), so
  // the control shrinks to 497 by 197.
  EXPECT_EQ(h.grid->size(), QSize(497, 197));
}

// A Grid built directly, with no harness and no ReadProperties, falls back at its first resize to
// 20-pixel rows, 60-pixel columns and ten data rows and columns.
TEST(GridLayoutTest, ControlLaidOutWithoutDesignValuesUsesDefaults) {
  QWidget host;
  auto* grid = new Grid(&host);
  grid->resize(617, 237);
  EXPECT_EQ(grid->CellHeight(), 20);
  EXPECT_EQ(grid->CellWidth(), 60);
  EXPECT_EQ(grid->Rows(), 10);
  EXPECT_EQ(grid->Cols(), 10);
  // All 11 rows fit in 237 - 17 pixels, so only the horizontal bar shows.
  EXPECT_EQ(grid->size(), QSize(600, 237));
  // A width of 600 shows 10 of the 11 columns, which is why the horizontal bar is enabled.
  EXPECT_TRUE(grid->hsb1->isEnabled());
  EXPECT_FALSE(grid->vsb1->isEnabled());
}

// Zero and -1 written to a size or count read back as the defaults, while ordinary values such as
// 5 are kept.
TEST(GridLayoutTest, WrittenZeroesAndMinusOneBecomeDefaultsAtTheLayout) {
  GridHarness h(20, 20);
  h.grid->SetCellWidth(0);
  EXPECT_EQ(h.grid->CellWidth(), 60);
  h.grid->SetRows(-1);
  EXPECT_EQ(h.grid->Rows(), 10);
  h.grid->SetCols(5);
  EXPECT_EQ(h.grid->Cols(), 5);
}

// An overflowing count throws VeltuError with kErrOverflow and leaves the stored count as it was.
TEST(GridLayoutTest, CountsTooLargeFailWithOverflow) {
  GridHarness h(20, 20);
  try {
    h.grid->SetRows(INT32_MAX);
    FAIL() << "no overflow";
  } catch (const VeltuError& e) {
    EXPECT_EQ(e.Number(), kErrOverflow);
  }
  EXPECT_EQ(h.grid->Rows(), 20);
  // A scroll maximum above 32767 cannot be set.
  try {
    h.grid->SetCols(40000);
    FAIL() << "no overflow";
  } catch (const VeltuError& e) {
    EXPECT_EQ(e.Number(), kErrOverflow);
  }
  // The layout is not left stuck half-way: the next one runs.
  h.grid->SetCols(20);
  // 21 columns less 10 shown gives 11 again, so the layout ran in full after the two that threw.
  EXPECT_EQ(h.grid->hsb1->maximum(), 11);
}

TEST(GridLayoutTest, NestedPassEndsWhenTheBarIsAWholeNumberOfCells) {
  // Cells as high as the horizontal bar: dropping the vertical bar brings
  // back the state that enabled it, pass after pass, unless the nesting stops.
  GridHarness h(13, 20, 617, 240);
  // With 17-pixel rows the horizontal bar leaves 240 - 17 = 223, which is room for 13 of the 14
  // rows, so the vertical bar stays; the control snaps to 13 × 17 + 17 = 238.
  h.grid->SetCellHeight(17);
  EXPECT_EQ(h.grid->size(), QSize(617, 238));
  EXPECT_TRUE(h.grid->vsb1->isEnabled());
  EXPECT_FALSE(h.grid->vsb1->isHidden());
  EXPECT_TRUE(h.grid->hsb1->isEnabled());
  EXPECT_EQ(h.grid->pbx1->size(), QSize(600, 221));
  EXPECT_EQ(h.grid->vsb1->geometry(), QRect(600, 0, 17, 221));
}

// Keeps, in drawing order, only the line operations of one colour and pen width, so each group of
// lines can be checked on its own.
std::vector<RecordingCanvas::Op> LinesOf(const std::vector<RecordingCanvas::Op>& ops,
                                         ColourValue colour, int penWidth) {
  std::vector<RecordingCanvas::Op> out;
  for (const auto& op : ops) {
    if (op.What == Kind::Line && op.Colour == colour && op.PenWidth == penWidth) out.push_back(op);
  }
  return out;
}

void ExpectLines(const std::vector<RecordingCanvas::Op>& lines,
                 const std::vector<std::pair<QPointF, QPointF>>& expected) {
  // ASSERT ends the helper on a count mismatch, so the loop never indexes past the shorter list.
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].A, expected[i].first) << "line " << i;
    EXPECT_EQ(lines[i].B, expected[i].second) << "line " << i;
  }
}

TEST(GridLayoutTest, BackgroundOf11By10ScreenCells) {
  GridHarness h(20, 20);
  const auto& bg = h.canvas->Background;
  EXPECT_TRUE(h.canvas->Foreground.empty());

  // Thin grid lines run across the whole surface between data rows (y 40 to 200) and data columns
  // (x 120 to 540). The header row and header column are each filled by one line as wide as the
  // cell, drawn through its centre at y 10 and x 30.
  std::vector<std::pair<QPointF, QPointF>> gridLines;
  for (int y = 40; y <= 200; y += 20) gridLines.push_back({{0, double(y)}, {600, double(y)}});
  for (int x = 120; x <= 540; x += 60) gridLines.push_back({{double(x), 0}, {double(x), 220}});
  ExpectLines(LinesOf(bg, kColourButtonFace, 1), gridLines);

  ExpectLines(LinesOf(bg, kColourButtonFace, 20), {{{0, 10}, {600, 10}}});
  ExpectLines(LinesOf(bg, kColourButtonFace, 60), {{{30, 0}, {30, 220}}});

  // Short black marks split the header column at each row boundary and the header row at each
  // column boundary; two full-length lines at x 60 and y 20 edge the headers.
  std::vector<std::pair<QPointF, QPointF>> black;
  for (int y = 20; y <= 200; y += 20) black.push_back({{0, double(y)}, {60, double(y)}});
  for (int x = 60; x <= 540; x += 60) black.push_back({{double(x), 0}, {double(x), 20}});
  black.push_back({{60, 0}, {60, 220}});
  black.push_back({{0, 20}, {600, 20}});
  ExpectLines(LinesOf(bg, kColourBlack, 1), black);
  // 9 + 8 grid lines, 2 bands, 10 + 9 separators and 2 edges account for every background
  // operation.
  EXPECT_EQ(bg.size(), 9u + 8u + 2u + 10u + 9u + 2u);
}

TEST(GridLayoutTest, BackgroundColoursFollowTheHeaderMode) {
  GridHarness h(20, 20);
  // Mode 1 draws the header bands in the editable colour.
  h.grid->EditHeaders(1);
  auto bg = h.canvas->Background;
  EXPECT_EQ(LinesOf(bg, kColourEditableHeader, 20).size(), 1u);
  EXPECT_EQ(LinesOf(bg, kColourEditableHeader, 60).size(), 1u);
  // Separators take the grid lines' button face; only the two edges stay black.
  EXPECT_EQ(LinesOf(bg, kColourButtonFace, 1).size(), 9u + 8u + 10u + 9u);
  EXPECT_EQ(LinesOf(bg, kColourBlack, 1).size(), 2u);

  // A relayout draws locked bands whatever the mode; the mode stays.
  h.grid->SetCellWidth(60);
  bg = h.canvas->Background;
  EXPECT_EQ(LinesOf(bg, kColourButtonFace, 20).size(), 1u);
  // SetCellWidth redraws locked bands, yet GetEdit still reports 1, and EditHeaders with that
  // value repaints the editable colour.
  EXPECT_EQ(h.grid->GetEdit(), 1);
  h.grid->EditHeaders(h.grid->GetEdit());
  EXPECT_EQ(LinesOf(h.canvas->Background, kColourEditableHeader, 20).size(), 1u);

  // Another mode value draws black bands and keeps the mode.
  h.grid->EditHeaders(2);
  bg = h.canvas->Background;
  EXPECT_EQ(LinesOf(bg, kColourBlack, 20).size(), 1u);
  EXPECT_EQ(LinesOf(bg, kColourBlack, 1).size(), 10u + 9u + 2u);
  // Mode 2 changes only the drawing; the stored mode is still 1.
  EXPECT_EQ(h.grid->GetEdit(), 1);
}

// Stored counts are one more than Rows and Cols: 21 and 1 are written for 20 rows and 0 columns,
// and 21 reads back as 20.
TEST(GridLayoutTest, DesignPropertiesRoundTrip) {
  MemoryPropertyStore empty;
  QWidget host;
  auto* grid = new Grid(&host);
  // Reading an empty store and then laying out gives the cell sizes 20 and 60 but counts of 0,
  // unlike the 10 a fresh, unread grid gets.
  grid->ReadProperties(empty);
  // Read values stand until a layout: counts of 1 mean no data rows or columns.
  grid->resize(617, 237);
  EXPECT_EQ(grid->CellHeight(), 20);
  EXPECT_EQ(grid->CellWidth(), 60);
  EXPECT_EQ(grid->Rows(), 0);
  EXPECT_EQ(grid->Cols(), 0);
  EXPECT_EQ(grid->MaxLength(), 0);
  EXPECT_EQ(grid->GridToolTipText(), "");

  grid->SetMaxLength(12);
  grid->SetGridToolTipText("Enter names of sites here.");
  grid->SetRows(20);
  MemoryPropertyStore saved;
  grid->WriteProperties(saved);
  EXPECT_EQ(saved.Values, (QMap<QString, QString>{{"CellHeight", "20"},
                                                   {"CellWidth", "60"},
                                                   {"GridRows", "21"},
                                                   {"GridCols", "1"},
                                                   {"MaxLength", "12"},
                                                   {"GridToolTipText", "Enter names of sites here."}}));
  auto* copy = new Grid(&host);
  copy->ReadProperties(saved);
  EXPECT_EQ(copy->Rows(), 20);
  EXPECT_EQ(copy->MaxLength(), 12);
  EXPECT_EQ(copy->txt1->maxLength(), 12);
  EXPECT_EQ(copy->GridToolTipText(), "Enter names of sites here.");
  // Reading MaxLength and GridToolTipText also applies them to the editor and to the cell surface.
  EXPECT_EQ(copy->pbx1->toolTip(), "Enter names of sites here.");

  MemoryPropertyStore bad;
  bad.Values["CellWidth"] = "wide";
  // A value that is not a number makes ReadProperties throw.
  EXPECT_THROW(copy->ReadProperties(bad), VeltuError);
  // An editor limit beyond 16 bits cannot be read back.
  MemoryPropertyStore longText;
  longText.Values["MaxLength"] = "40000";
  // 40000 is read without error; only the getter throws.
  copy->ReadProperties(longText);
  EXPECT_THROW(copy->MaxLength(), VeltuError);
}

TEST(GridLayoutTest, PointerMovesOverTheCellsRaiseMouseMove) {
  GridHarness h(20, 20);
  std::vector<std::pair<float, float>> moves;
  QObject::connect(h.grid, &Grid::MouseMove, [&](float x, float y) { moves.push_back({x, y}); });
  // Positions are reported in pbx1 pixels, passed on as floats.
  input::Move(h.grid->pbx1, QPoint(130, 45));
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_FLOAT_EQ(moves[0].first, 130.0f);
  EXPECT_FLOAT_EQ(moves[0].second, 45.0f);
  // Not over the editor, nor over a scroll bar.
  ASSERT_FALSE(h.grid->txt1->isHidden());
  input::Move(h.grid->pbx1, h.grid->txt1->geometry().center());
  input::Move(h.grid->hsb1, QPoint(50, 8));
  input::Move(h.grid->vsb1, QPoint(8, 50));
  EXPECT_EQ(moves.size(), 1u);
  // Scrolling does not enter into the position.
  h.grid->vsb1->setValue(4);
  input::Move(h.grid->pbx1, QPoint(10, 5));
  ASSERT_EQ(moves.size(), 2u);
  // After scrolling four rows down, y is still 5, the pointer's own offset on the surface.
  EXPECT_FLOAT_EQ(moves[1].second, 5.0f);
}

}  // namespace
}  // namespace veltu::test
