/*
 * Tests the grid's cell editor through real input: arrow, Enter and Shift keys move the edit cell
 * with wraparound, moves store the typed text, header clicks obey the lock, and scrolling hides,
 * shows and refocuses the editor. Every case builds a fresh GridHarness, clicks a start cell with
 * Select, then sends keys to the editor txt1 or to whichever widget has the focus. The edit cell
 * is read back as a row and column pair, and the editor's position is checked against cells of 60
 * x 20 pixels. Rows 1 to 10 and columns 1 to 9 fit on screen.
 */
#include "Grid.h"

#include "GridHarness.h"

#include <QRadioButton>
#include <QTest>
#include <QWheelEvent>

#include <functional>

#include <gtest/gtest.h>

namespace veltu::test {
namespace {

// Pairs TextRow and TextCol, so one comparison checks both against a case's expected cell.
std::pair<int, int> EditCell(Grid& g) { return {g.TextRow(), g.TextCol()}; }

// A move from one cell by one key; editHeaders 1 adds the header row and column to the cycle.
struct WrapCase {
  const char* name;
  int editHeaders;
  std::pair<int, int> from;
  Qt::Key key;
  std::pair<int, int> to;
};

// Locked headers skip row 0 and column 0: Right at (3, 20) goes to (4, 1), and Left at (1, 1) goes
// back to (20, 20). With editable headers the corner (0, 0) joins the cycle after (20, 20).
TEST(GridEditingTest, KeysMoveAndWrapAroundTheMatrix) {
  const WrapCase cases[] = {
      {"Right at the row's end", 0, {3, 20}, Qt::Key_Right, {4, 1}},
      {"Right at the last cell", 0, {20, 20}, Qt::Key_Right, {1, 1}},
      {"Left at the row's start", 0, {3, 1}, Qt::Key_Left, {2, 20}},
      {"Left at the first cell", 0, {1, 1}, Qt::Key_Left, {20, 20}},
      {"Up at the top", 0, {1, 5}, Qt::Key_Up, {20, 5}},
      {"Down at the bottom", 0, {20, 5}, Qt::Key_Down, {1, 5}},
      {"Enter at the bottom", 0, {20, 5}, Qt::Key_Return, {1, 5}},
      {"keypad Enter", 0, {7, 5}, Qt::Key_Enter, {8, 5}},
      {"Right in the middle", 0, {7, 5}, Qt::Key_Right, {7, 6}},
      {"editable: Right at the last cell reaches the corner", 1, {20, 20}, Qt::Key_Right, {0, 0}},
      {"editable: Up from the header row", 1, {0, 5}, Qt::Key_Up, {20, 5}},
      {"editable: Down at the bottom", 1, {20, 5}, Qt::Key_Down, {0, 5}},
      {"editable: Left from the corner", 1, {0, 0}, Qt::Key_Left, {20, 20}},
      {"editable: Right from a species name", 1, {4, 0}, Qt::Key_Right, {4, 1}},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness per case, so scroll values and the edit cell never carry over.
    GridHarness h(20, 20);
    if (c.editHeaders == 1) h.grid->EditHeaders(1);
    h.Select(c.from.first, c.from.second);
    ASSERT_EQ(EditCell(*h.grid), c.from);
    // The key goes straight to the editor, not through the window's focus.
    input::Key(h.grid->txt1, c.key);
    EXPECT_EQ(EditCell(*h.grid), c.to);
    // The new cell shows on screen with the editor over it.
    EXPECT_FALSE(h.grid->txt1->isHidden());
    // Row 0 always sits on screen row 0; other rows subtract the scroll. Up from (1, 5) reaches
    // (20, 5) with the bar at 10, so screen row 10, the last one.
    const int sr = c.to.first == 0 ? 0 : c.to.first - h.grid->vsb1->value();
    const int sc = c.to.second == 0 ? 0 : c.to.second - h.grid->hsb1->value();
    EXPECT_GE(sr, 0);
    EXPECT_LE(sr, 10);
    EXPECT_GE(sc, 0);
    EXPECT_LE(sc, 9);
    // The editor sits 2 pixels inside its cell: cell (7, 6) unscrolled puts it at (362, 142).
    EXPECT_EQ(h.grid->txt1->pos(), QPoint(sc * 60 + 2, sr * 20 + 2));
  }
}

// Shift does not extend a selection; the edit cell moves as for plain Right.
TEST(GridEditingTest, ShiftWithAnArrowMovesLikeTheArrow) {
  GridHarness h(20, 20);
  h.Select(2, 2);
  input::Key(h.grid->txt1, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(EditCell(*h.grid), std::make_pair(2, 3));
}

// With one data column every Right or Left changes row: (4, 1) goes to (5, 1), and two Lefts go
// back through (4, 1) to (3, 1).
TEST(GridEditingTest, OneDataColumnMovesBetweenRows) {
  GridHarness h(20, 1);
  h.Select(4, 1);
  input::Key(h.grid->txt1, Qt::Key_Right);
  EXPECT_EQ(EditCell(*h.grid), std::make_pair(5, 1));
  input::Key(h.grid->txt1, Qt::Key_Left);
  input::Key(h.grid->txt1, Qt::Key_Left);
  EXPECT_EQ(EditCell(*h.grid), std::make_pair(3, 1));
}

TEST(GridEditingTest, NoDataRowsOrColumnsKeepsTheEditorWhereItIs) {
  const std::pair<int, int> shapes[] = {{0, 5}, {5, 0}, {0, 0}};
  for (const auto& [rows, cols] : shapes) {
    SCOPED_TRACE(testing::Message() << rows << " x " << cols);
    GridHarness h(rows, cols);
    // Set directly rather than typed, so no key event has run before the loop.
    h.grid->txt1->setText("typed");
    const auto before = EditCell(*h.grid);
    const QPoint editorAt = h.grid->txt1->pos();
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Up, Qt::Key_Down, Qt::Key_Return}) {
      input::Key(h.grid->txt1, key);
    }
    EXPECT_EQ(EditCell(*h.grid), before);
    EXPECT_EQ(h.grid->txt1->pos(), editorAt);
    EXPECT_EQ(h.grid->txt1->text(), "typed");
    // With the headers editable the header row or column is a cycle of one.
    h.grid->EditHeaders(1);
    input::Key(h.grid->txt1, Qt::Key_Down);
    input::Key(h.grid->txt1, Qt::Key_Right);
  }
}

// Traced through Select: row 10 is screen row 10, so no scroll first, and Down to 11 moves the bar
// to 1. With the bar at 5, row 6 is screen row 1 and Up lands on 5 with the bar at 4. Select(1, 3)
// scrolls back to 0 before the wrap to row 20 sets the bar to 20 - 10 = 10.
TEST(GridEditingTest, KeyMovesScrollByOneAtTheEdges) {
  GridHarness h(20, 20);
  // Rows 1 to 10 show; Down from row 10 scrolls exactly one row.
  h.Select(10, 3);
  ASSERT_EQ(h.grid->vsb1->value(), 0);
  input::Key(h.grid->txt1, Qt::Key_Down);
  EXPECT_EQ(EditCell(*h.grid), std::make_pair(11, 3));
  EXPECT_EQ(h.grid->vsb1->value(), 1);
  // Up from the first visible data row scrolls back one.
  h.grid->vsb1->setValue(5);
  h.Select(6, 3);
  input::Key(h.grid->txt1, Qt::Key_Up);
  EXPECT_EQ(EditCell(*h.grid), std::make_pair(5, 3));
  EXPECT_EQ(h.grid->vsb1->value(), 4);
  // A wrap from row 1 to the last row makes it the last visible one...
  h.Select(1, 3);
  ASSERT_EQ(h.grid->vsb1->value(), 0);
  input::Key(h.grid->txt1, Qt::Key_Up);
  EXPECT_EQ(EditCell(*h.grid), std::make_pair(20, 3));
  EXPECT_EQ(h.grid->vsb1->value(), 10);
  // ...and back to row 1 scrolls to the top.
  input::Key(h.grid->txt1, Qt::Key_Down);
  EXPECT_EQ(EditCell(*h.grid), std::make_pair(1, 3));
  EXPECT_EQ(h.grid->vsb1->value(), 0);
  // Columns: 1 to 9 show; Right from column 9 scrolls one column.
  h.Select(2, 9);
  input::Key(h.grid->txt1, Qt::Key_Right);
  EXPECT_EQ(EditCell(*h.grid), std::make_pair(2, 10));
  EXPECT_EQ(h.grid->hsb1->value(), 1);
  input::Key(h.grid->txt1, Qt::Key_Left);
  input::Key(h.grid->txt1, Qt::Key_Left);
  EXPECT_EQ(EditCell(*h.grid), std::make_pair(2, 8));
  EXPECT_EQ(h.grid->hsb1->value(), 1);
  h.Select(2, 1);
  input::Key(h.grid->txt1, Qt::Key_Left);
  EXPECT_EQ(EditCell(*h.grid), std::make_pair(1, 20));
  EXPECT_EQ(h.grid->hsb1->value(), 11);
  EXPECT_EQ(h.grid->vsb1->value(), 0);
}

// An unstored cell shows "0" selected, so typed text replaces it. The typed text reaches the
// matrix only when the edit cell moves.
TEST(GridEditingTest, MovesStoreTheTypedTextAsTyped) {
  GridHarness h(20, 20);
  h.Select(2, 2);
  EXPECT_EQ(h.grid->txt1->text(), "0");
  EXPECT_EQ(h.grid->txt1->selectedText(), "0");
  input::Type(h.grid->txt1, "1");  // replaces the selected text
  h.Select(3, 3);
  EXPECT_EQ(h.grid->GetText(2, 2), "1");
  // Clearing a cell stores the empty text, not "0".
  h.Select(2, 2);
  EXPECT_EQ(h.grid->txt1->selectedText(), "1");
  input::Key(h.grid->txt1, Qt::Key_Backspace);
  input::Key(h.grid->txt1, Qt::Key_Down);
  EXPECT_EQ(h.grid->GetText(2, 2), "");
  // An empty text is kept as its own entry, while "0" below removes the entry.
  EXPECT_TRUE(h.grid->GetMatrix().sKeys().contains("2,2"));
  // Typing "0" empties the cell.
  h.Select(2, 2);
  input::Type(h.grid->txt1, "0");
  input::Key(h.grid->txt1, Qt::Key_Up);
  EXPECT_FALSE(h.grid->GetMatrix().sKeys().contains("2,2"));
}

// Return commits "ab" and moves down; the new cell has nothing stored, so the editor shows "0".
TEST(GridEditingTest, EnterMovesDownAndInsertsNothing) {
  GridHarness h(20, 20);
  h.Select(4, 4);
  input::Type(h.grid->txt1, "ab");
  input::Key(h.grid->txt1, Qt::Key_Return);
  EXPECT_EQ(h.grid->GetText(4, 4), "ab");
  EXPECT_EQ(EditCell(*h.grid), std::make_pair(5, 4));
  EXPECT_EQ(h.grid->txt1->text(), "0");
}

// The typed text is not stored by a refused click, so (3, 3) still reads "0" afterwards.
TEST(GridEditingTest, ClickOnALockedHeaderIsRefused) {
  GridHarness h(20, 20);
  h.Select(3, 3);
  input::Type(h.grid->txt1, "unsaved");
  for (const auto& [sr, sc] : {std::pair{0, 2}, std::pair{4, 0}, std::pair{0, 0}}) {
    h.ClickScreen(sr, sc);
    EXPECT_EQ(EditCell(*h.grid), std::make_pair(3, 3));
    EXPECT_EQ(h.grid->txt1->text(), "unsaved");
  }
  EXPECT_EQ(h.grid->GetText(3, 3), "0");
}

TEST(GridEditingTest, ClickSelectsHeadersWhenEditableAndAnyButtonSelects) {
  GridHarness h(20, 20);
  h.grid->EditHeaders(1);
  h.ClickScreen(0, 0);
  EXPECT_EQ(EditCell(*h.grid), std::make_pair(0, 0));
  EXPECT_EQ(h.grid->txt1->pos(), QPoint(2, 2));
  // With the bar at 4, screen column 2 is matrix column 6; screen row 5 is matrix row 5 with the
  // vertical bar at 0.
  h.grid->hsb1->setValue(4);
  h.ClickScreen(0, 2, Qt::RightButton);
  EXPECT_EQ(EditCell(*h.grid), std::make_pair(0, 6));
  h.ClickScreen(5, 0, Qt::MiddleButton);
  EXPECT_EQ(EditCell(*h.grid), std::make_pair(5, 0));
}

TEST(GridEditingTest, ScrollingCarriesTheEditorAndKeepsItsText) {
  GridHarness h(20, 20);
  h.Select(2, 2);
  input::Type(h.grid->txt1, "kept");
  // At 5 the first visible data row is 6, so row 2 is above the screen and the editor hides.
  h.grid->vsb1->setValue(5);
  EXPECT_TRUE(h.grid->txt1->isHidden());
  EXPECT_EQ(EditCell(*h.grid), std::make_pair(2, 2));
  h.grid->vsb1->setValue(1);
  EXPECT_FALSE(h.grid->txt1->isHidden());
  // At bar 1 row 2 is screen row 1, giving (2 * 60 + 2, 1 * 20 + 2).
  EXPECT_EQ(h.grid->txt1->pos(), QPoint(122, 22));
  EXPECT_EQ(h.grid->txt1->text(), "kept");
  EXPECT_EQ(h.grid->GetText(2, 2), "0");  // scrolling stores nothing
  // Past the window's end the editor counts as shown, placed out of sight.
  h.Select(15, 2);
  ASSERT_EQ(h.grid->vsb1->value(), 10);
  h.grid->vsb1->setValue(0);
  EXPECT_FALSE(h.grid->txt1->isHidden());
  EXPECT_LT(h.grid->txt1->y(), 0);
}

// The grid in an active window with two options after it in the tab order, the
// first one chosen: the arrow keys of an option that gets the focus change
// the choice.
struct GridBeforeOptions {
  // A 60 x 40 grid leaves room to scroll both bars; the options sit below the grid's 237 pixels.
  GridBeforeOptions() : h(60, 40) {
    first = new QRadioButton("first", &h.host);
    second = new QRadioButton("second", &h.host);
    first->setGeometry(0, 300, 200, 20);
    second->setGeometry(0, 330, 200, 20);
    first->show();
    second->show();
    first->setChecked(true);
    h.host.activateWindow();
    // Tests assert this first, since the focus checks need an active window.
    active = QTest::qWaitForWindowActive(&h.host);
  }
  // An arrow key that reached an option would change the choice, so an unchanged choice shows the
  // key stayed in the grid.
  bool ChoiceUnchanged() const { return first->isChecked() && !second->isChecked(); }

  GridHarness h;
  QRadioButton* first = nullptr;
  QRadioButton* second = nullptr;
  bool active = false;
};

// Clicks 5 pixels from the bar's end, on its arrow buttons, to step the bar.
void ClickScrollArrow(QScrollBar* bar, bool forward, int times) {
  const QPoint at = bar->orientation() == Qt::Vertical
                        ? QPoint(bar->width() / 2, forward ? bar->height() - 5 : 5)
                        : QPoint(forward ? bar->width() - 5 : 5, bar->height() / 2);
  for (int i = 0; i < times; ++i) input::Click(bar, at);
}

void WheelDown(QWidget* widget, int notches) {
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  for (int i = 0; i < notches; ++i) {
    // An angle delta of -120 is one notch of the wheel turned down.
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
  }
}

// hide scrolls the bar or hides the editor; rowsScrolled and colsScrolled are the bar values after
// the key brings the new cell into view.
struct HideCase {
  const char* name;
  std::pair<int, int> from;
  std::function<void(Grid&)> hide;
  Qt::Key key;
  std::pair<int, int> to;
  int rowsScrolled;
  int colsScrolled;
};

// A cell scrolled off before the screen becomes the first visible one: row 3 gives bar 2, column 2
// gives bar 1. Left from (2, 1) wraps to (1, 40), and 40 - 9 = 31.
TEST(GridEditingTest, KeysStayInTheGridWhenItHidesItsFocusedEditor) {
  const HideCase cases[] = {
      {"down arrow of the vertical bar, Down", {2, 2},
       [](Grid& g) { ClickScrollArrow(g.vsb1, true, 15); }, Qt::Key_Down, {3, 2}, 2, 0},
      {"right arrow of the horizontal bar, Right", {2, 2},
       [](Grid& g) { ClickScrollArrow(g.hsb1, true, 5); }, Qt::Key_Right, {2, 3}, 0, 2},
      {"both bars, Enter", {2, 2},
       [](Grid& g) {
         ClickScrollArrow(g.vsb1, true, 20);
         ClickScrollArrow(g.hsb1, true, 8);
       },
       Qt::Key_Return, {3, 2}, 2, 1},
      {"the wheel over the vertical bar, Up", {2, 2}, [](Grid& g) { WheelDown(g.vsb1, 2); },
       Qt::Key_Up, {1, 2}, 0, 0},
      {"the wheel, then Left from the first column", {2, 1},
       [](Grid& g) { WheelDown(g.vsb1, 2); }, Qt::Key_Left, {1, 40}, 0, 31},
      {"HideSelection, Down", {2, 2}, [](Grid& g) { g.HideSelection(); }, Qt::Key_Down, {3, 2},
       0, 0},
  };
  for (const HideCase& c : cases) {
    SCOPED_TRACE(c.name);
    GridBeforeOptions w;
    ASSERT_TRUE(w.active);
    Grid& g = *w.h.grid;
    w.h.Select(c.from.first, c.from.second);
    ASSERT_EQ(QApplication::focusWidget(), g.txt1);
    input::Type(g.txt1, "1");

    c.hide(g);
    ASSERT_TRUE(g.txt1->isHidden());
    // The hidden editor gives the focus to the grid itself, not to the next option in the tab
    // order.
    EXPECT_EQ(QApplication::focusWidget(), &g);

    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // Sent to whatever has the focus, so the grid, not the hidden editor, must handle the key.
    input::Key(QApplication::focusWidget(), c.key);
    EXPECT_TRUE(w.ChoiceUnchanged());
    // The key moved the edit cell from where it was and scrolled it back into
    // view, the editor over it with the focus; the text typed went to its cell.
    EXPECT_EQ(EditCell(g), c.to);
    EXPECT_EQ(g.vsb1->value(), c.rowsScrolled);
    EXPECT_EQ(g.hsb1->value(), c.colsScrolled);
    EXPECT_FALSE(g.txt1->isHidden());
    EXPECT_EQ(g.txt1->pos(), QPoint((c.to.second - c.colsScrolled) * 60 + 2,
                                    (c.to.first - c.rowsScrolled) * 20 + 2));
    EXPECT_EQ(QApplication::focusWidget(), g.txt1);
    // The "1" typed before hiding was stored in the start cell when the key moved on.
    EXPECT_EQ(g.GetText(c.from.first, c.from.second), "1");
  }
}

TEST(GridEditingTest, TheEditorTakesTheFocusBackWhenItsCellScrollsIntoView) {
  GridBeforeOptions w;
  ASSERT_TRUE(w.active);
  Grid& g = *w.h.grid;
  w.h.Select(2, 2);
  g.vsb1->setValue(5);
  ASSERT_EQ(QApplication::focusWidget(), &g);
  g.vsb1->setValue(0);
  ASSERT_EQ(QApplication::focusWidget(), g.txt1);
  input::Type(QApplication::focusWidget(), "typed");
  // Only the end is checked: the editor's earlier text may still stand before the typed text.
  EXPECT_TRUE(g.txt1->text().endsWith("typed"));
  // Placed past the window's end, the editor keeps the focus.
  w.h.Select(15, 2);
  g.vsb1->setValue(0);
  ASSERT_FALSE(g.txt1->isHidden());
  ASSERT_EQ(QApplication::focusWidget(), g.txt1);
  input::Key(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_TRUE(w.ChoiceUnchanged());
  EXPECT_EQ(EditCell(g), std::make_pair(16, 2));
}

// A wheel turned over an inactive window still hides the editor; once the window is active again
// the grid holds the focus and Down moves on from (2, 2).
TEST(GridEditingTest, TheGridHasTheKeysWhenItsWindowComesBackAfterTheEditorWasHidden) {
  GridBeforeOptions w;
  ASSERT_TRUE(w.active);
  Grid& g = *w.h.grid;
  w.h.Select(2, 2);
  ASSERT_EQ(QApplication::focusWidget(), g.txt1);
  // The wheel scrolls the grid of a window that is not the active one.
  QWidget other;
  other.resize(100, 100);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  WheelDown(g.vsb1, 5);
  ASSERT_TRUE(g.txt1->isHidden());
  w.h.host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.h.host));
  ASSERT_EQ(QApplication::focusWidget(), &g);
  input::Key(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_TRUE(w.ChoiceUnchanged());
  EXPECT_EQ(EditCell(g), std::make_pair(3, 2));
}

TEST(GridEditingTest, LockingMovesTheEditCellOffTheHeaders) {
  // Locking moves a header row cell to row 1 and a header column cell to column 1, so the corner
  // goes to (1, 1); a data cell stays.
  const std::pair<std::pair<int, int>, std::pair<int, int>> cases[] = {
      {{0, 7}, {1, 7}}, {{0, 0}, {1, 1}}, {{4, 0}, {4, 1}}, {{4, 7}, {4, 7}}};
  for (const auto& [from, to] : cases) {
    SCOPED_TRACE(testing::Message() << from.first << "," << from.second);
    GridHarness h(20, 20);
    h.grid->EditHeaders(1);
    h.Select(from.first, from.second);
    input::Type(h.grid->txt1, "name");
    h.grid->EditHeaders(0);
    EXPECT_EQ(EditCell(*h.grid), to);
    // The text typed in the header is stored there before the edit cell leaves it.
    EXPECT_EQ(h.grid->GetText(from.first, from.second), "name");
    EXPECT_EQ(h.grid->GetEdit(), 0);
    // Unlocking leaves the edit cell where it is.
    h.grid->EditHeaders(1);
    EXPECT_EQ(EditCell(*h.grid), to);
  }
}

// The relayout moves the edit cell to (1, 1); the text typed elsewhere must still reach its own
// cell and leave the earlier "stored" at (1, 1) as it is.
TEST(GridEditingTest, RelayoutKeepsTypedTextInItsOwnCell) {
  for (const auto& [row, col] : {std::make_pair(5, 5), std::make_pair(1, 1)}) {
    SCOPED_TRACE(testing::Message() << "typed in " << row << "," << col);
    GridHarness h(20, 20);
    h.Select(1, 1);
    input::Type(h.grid->txt1, "stored");
    h.Select(3, 3);
    h.Select(row, col);
    input::Type(h.grid->txt1, "typed");
    h.grid->SetCellHeight(20);  // a relayout moves the edit cell to (1, 1)
    EXPECT_EQ(EditCell(*h.grid), std::make_pair(1, 1));
    h.Select(2, 2);
    EXPECT_EQ(h.grid->GetText(row, col).toStdString(), "typed");
    if (row != 1 || col != 1) {
      EXPECT_EQ(h.grid->GetText(1, 1).toStdString(), "stored");
    }
  }
}

TEST(GridEditingTest, MaxLengthLimitsTyping) {
  GridHarness h(20, 20);
  // Only the first three characters are kept; a length of 0 lifts the limit, and "def" follows at
  // the end of "abc".
  h.grid->SetMaxLength(3);
  h.Select(1, 1);
  input::Type(h.grid->txt1, "abcdef");
  EXPECT_EQ(h.grid->txt1->text(), "abc");
  h.grid->SetMaxLength(0);
  input::Type(h.grid->txt1, "def");
  EXPECT_EQ(h.grid->txt1->text(), "abcdef");
}

}  // namespace
}  // namespace veltu::test
