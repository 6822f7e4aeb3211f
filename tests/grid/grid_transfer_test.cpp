/*
 * Checks how the grid moves cell texts to and from a SparseArray. GetMatrix commits the editor's
 * text before copying, and SetMatrix replaces or shifts cells and reloads the editor. ResizeMatrix
 * drops cells beyond the new size and moves the editor to cell (1, 1), while HideSelection commits
 * and hides the editor. Key order is checked often: a commit rewrites its cell, which moves that
 * cell's key to the end.
 */
#include "Grid.h"

#include "GridHarness.h"

#include <gtest/gtest.h>

namespace veltu::test {
namespace {

using Kind = RecordingCanvas::Kind;

// The main window's default matrix: names in the headers, data cells empty.
SparseArray DefaultMatrix(int rows, int cols) {
  // The corner is stored first, then column 0 downwards with species names, then row 0 across with
  // site names; the tests rely on this key order.
  SparseArray sry;
  sry.sValue(0, 0, "Species");
  for (int i = 1; i <= rows; ++i) sry.sValue(i, 0, QString("Sp%1").arg(i));
  for (int j = 1; j <= cols; ++j) sry.sValue(0, j, QString("Site%1").arg(j));
  return sry;
}

TEST(GridTransferTest, GetMatrixCommitsTheEditor) {
  struct Case {
    const char* name;
    QString typed;
    bool stored;
  };
  // The text "0" is the store's empty value, so typing it removes the cell, while empty text is
  // kept as a cell of its own.
  const Case cases[] = {{"typed text", "1", true}, {"the text 0", "0", false}, {"empty text", "", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridHarness h(20, 20);
    h.grid->SetMatrix(DefaultMatrix(20, 20), 0, 0);
    h.Select(2, 3);
    h.grid->txt1->setText(c.typed);
    const SparseArray got = h.grid->GetMatrix();
    EXPECT_EQ(got.sKeys().contains("2,3"), c.stored);
    if (c.stored) {
      EXPECT_EQ(got.sValue(2, 3), c.typed);
      // Committing rewrites (2, 3), so its key comes last.
      EXPECT_EQ(got.sKeys().last(), "2,3");
      EXPECT_EQ(h.grid->GetText(2, 3), c.typed);
    }
    EXPECT_EQ(got.sValue(0, 0), "Species");
  }
}

TEST(GridTransferTest, GetMatrixWithinALastRowAndColumnCommitsTheEditorAndLeavesOutTheRest) {
  GridHarness h(4, 4);
  SparseArray sry = DefaultMatrix(4, 6);
  sry.sValue(1, 6, "1");
  sry.sValue(5, 0, "Sp5");
  sry.sValue(4, 4, "x");
  h.grid->SetMatrix(sry, 0, 0);
  h.Select(2, 3);
  h.grid->txt1->setText("1");
  const SparseArray got = h.grid->GetMatrix(4, 4);
  // Keys keep the loaded order within rows 0 to 4 and columns 0 to 4. Cells (0, 5), (0, 6), (1, 6)
  // and (5, 0) fall outside, and the committed (2, 3) comes last.
  EXPECT_EQ(got.sKeys(), (QStringList{"0,0", "1,0", "2,0", "3,0", "4,0", "0,1", "0,2", "0,3", "0,4",
                                      "4,4", "2,3"}));
  EXPECT_EQ(got.sValue(4, 4), "x");
  // The grid keeps what it stores beyond.
  EXPECT_EQ(h.grid->GetText(1, 6), "1");
  // 15 = corner, 4 species, 6 sites, (1, 6), (5, 0), (4, 4) and (2, 3).
  EXPECT_EQ(h.grid->GetMatrix().sKeys().size(), 15);
}

TEST(GridTransferTest, ALongCellTextSurvivesTheEditorWithoutALengthLimit) {
  GridHarness h(20, 20);
  SparseArray sry = DefaultMatrix(20, 20);
  // 40000 characters is more than a 16-bit limit can hold. The text reaches the editor whole and
  // comes back whole, even after MaxLength is set to 0 and the cell is left and entered again.
  const QString longText(40000, QLatin1Char('x'));
  sry.sValue(1, 1, longText);
  h.grid->SetMatrix(sry, 0, 0);  // loads cell (1, 1) into the editor and commits it again
  EXPECT_EQ(h.grid->txt1->text().size(), longText.size());
  EXPECT_EQ(h.grid->GetMatrix().sValue(1, 1), longText);
  h.grid->SetMaxLength(0);
  h.Select(2, 2);
  h.Select(1, 1);
  EXPECT_EQ(h.grid->GetMatrix().sValue(1, 1), longText);
}

TEST(GridTransferTest, ReturnedMatrixIsTheCallersOwn) {
  GridHarness h(20, 20);
  h.grid->SetMatrix(DefaultMatrix(20, 20), 0, 0);
  SparseArray got = h.grid->GetMatrix();
  // Writes to the returned copy never reach the grid: (0, 0) keeps its name and (5, 5) still reads
  // as empty.
  got.sValue(0, 0, "Changed");
  got.sValue(5, 5, "1");
  EXPECT_EQ(h.grid->GetText(0, 0), "Species");
  EXPECT_EQ(h.grid->GetText(5, 5), "0");
}

TEST(GridTransferTest, SetMatrixReplacesCellsInTheLoadedOrder) {
  GridHarness h(20, 20);
  h.grid->SetMatrix(DefaultMatrix(20, 20), 0, 0);
  SparseArray load;
  load.sValue(3, 3, "1");
  load.sValue(1, 1, "x");
  load.sValue(0, 1, "Alpha");
  // Text in the editor before SetMatrix is lost, because the editor is reloaded from the new
  // matrix.
  h.grid->txt1->setText("not committed");
  h.grid->SetMatrix(load, 0, 0);
  // The edit cell (1, 1), stored, is committed again and so comes last.
  EXPECT_EQ(h.grid->GetMatrix().sKeys(), (QStringList{"3,3", "0,1", "1,1"}));
  EXPECT_EQ(h.grid->txt1->text(), "x");
  EXPECT_EQ(h.grid->GetText(2, 0), "0");

  // An empty matrix leaves no keys at all, headers included.
  h.grid->SetMatrix(SparseArray(), 0, 0);
  EXPECT_TRUE(h.grid->GetMatrix().sKeys().isEmpty());
  EXPECT_EQ(h.grid->txt1->text(), "0");
  // Every visible cell, headers included, shows 0.
  for (const auto& op : h.canvas->Of(h.canvas->Foreground, Kind::Text)) EXPECT_EQ(op.Text, "0");
}

TEST(GridTransferTest, SetMatrixWithOffsetsKeepsTheHeaders) {
  GridHarness h(20, 20);
  SparseArray start = DefaultMatrix(20, 20);
  start.sValue(4, 4, "1");
  start.sValue(-1, 3, "outside");
  h.grid->SetMatrix(start, 0, 0);
  SparseArray data;
  data.sValue(0, 0, "1");
  data.sValue(2, 5, "1");
  // Shifting by (1, 1) moves (0, 0) to (1, 1) and (2, 5) to (3, 6). Cells in row 0, in column 0
  // and in row -1 stay, while the old data cell (4, 4) goes.
  h.grid->SetMatrix(data, 1, 1);
  EXPECT_EQ(h.grid->GetText(0, 3), "Site3");
  EXPECT_EQ(h.grid->GetText(7, 0), "Sp7");
  EXPECT_EQ(h.grid->GetText(-1, 3), "outside");
  EXPECT_EQ(h.grid->GetText(4, 4), "0");
  EXPECT_EQ(h.grid->GetText(1, 1), "1");
  EXPECT_EQ(h.grid->GetText(3, 6), "1");
}

TEST(GridTransferTest, ResizeMatrixDropsCellsBeyondTheNewSize) {
  GridHarness h(20, 20);
  SparseArray start = DefaultMatrix(20, 20);
  start.sValue(3, 3, "1");
  start.sValue(15, 2, "1");
  start.sValue(25, 1, "beyond");  // stored, though never shown
  h.grid->SetMatrix(start, 0, 0);
  h.Select(4, 4);
  // Types into the editor the way a user would, so that the text is only committed by a later
  // step.
  input::Type(h.grid->txt1, "typed");

  // Even at the same size, ResizeMatrix drops (25, 1), which lies past row 20. It keeps the typed
  // (4, 4) and puts the editor back on (1, 1).
  h.grid->ResizeMatrix(20, 20);  // same size
  EXPECT_EQ(h.grid->GetText(25, 1), "0");
  EXPECT_EQ(h.grid->GetText(15, 2), "1");
  EXPECT_EQ(h.grid->GetText(4, 4), "typed");
  EXPECT_EQ(h.grid->TextRow(), 1);
  EXPECT_EQ(h.grid->TextCol(), 1);
  EXPECT_EQ(h.grid->txt1->text(), "0");

  h.grid->ResizeMatrix(10, 20);
  EXPECT_EQ(h.grid->Rows(), 10);
  EXPECT_EQ(h.grid->Cols(), 20);
  EXPECT_EQ(h.grid->GetText(15, 2), "0");
  EXPECT_EQ(h.grid->GetText(15, 0), "0");  // species names beyond go too
  EXPECT_EQ(h.grid->GetText(10, 0), "Sp10");
  EXPECT_EQ(h.grid->GetText(0, 20), "Site20");
  // Ten data rows plus the header make 11 rows of 20, which fill the 220-pixel surface, so the
  // vertical bar has nothing to scroll.
  EXPECT_EQ(h.grid->vsb1->maximum(), 0);
  EXPECT_FALSE(h.grid->vsb1->isEnabled());

  const QStringList before = h.grid->GetMatrix().sKeys();
  // Growing removes nothing and stores nothing new: the key count is unchanged and (30, 30) reads
  // as empty.
  h.grid->ResizeMatrix(30, 30);
  EXPECT_EQ(h.grid->GetMatrix().sKeys().size(), before.size());
  EXPECT_EQ(h.grid->GetText(30, 30), "0");
  EXPECT_EQ(h.grid->Rows(), 30);
}

TEST(GridTransferTest, ResizeMatrixKeepsTheKeyOrderOfTheCellsItKeeps) {
  GridHarness h(20, 20);
  SparseArray start;
  start.sValue(5, 5, "a");
  start.sValue(1, 1, "1");
  start.sValue(30, 2, "beyond");
  start.sValue(0, 3, "Site3");
  start.sValue(2, 40, "beyond");
  start.sValue(4, 0, "Sp4");
  start.sValue(5, 5, "b");  // rewritten: moves to the end
  h.grid->SetMatrix(start, 0, 0);
  // (5, 5) moved to the end when it was rewritten, and (1, 1) moved after it when SetMatrix
  // committed the editor cell.
  EXPECT_EQ(h.grid->GetMatrix().sKeys(), (QStringList{"30,2", "0,3", "2,40", "4,0", "5,5", "1,1"}));

  h.grid->ResizeMatrix(10, 10);
  // Cell (1, 1) becomes the edit cell and, stored, is committed again last.
  EXPECT_EQ(h.grid->GetMatrix().sKeys(), (QStringList{"0,3", "4,0", "5,5", "1,1"}));
  EXPECT_EQ(h.grid->GetText(5, 5), "b");
}

TEST(GridTransferTest, ResizeMatrixLoadsTheEditorWithCellOneOne) {
  GridHarness h(20, 20);
  SparseArray start = DefaultMatrix(20, 20);
  start.sValue(1, 1, "first");
  start.sValue(6, 6, "sixth");
  h.grid->SetMatrix(start, 0, 0);
  // Selecting (6, 6) loads its text into the editor; ResizeMatrix replaces that with the text of
  // (1, 1) and leaves (6, 6) unchanged.
  h.Select(6, 6);
  EXPECT_EQ(h.grid->txt1->text(), "sixth");
  h.grid->ResizeMatrix(8, 8);
  EXPECT_EQ(h.grid->txt1->text(), "first");
  EXPECT_EQ(h.grid->GetText(6, 6), "sixth");
}

TEST(GridTransferTest, RowsWriteKeepsCellsBeyondTheCount) {
  GridHarness h(20, 20);
  SparseArray start = DefaultMatrix(20, 20);
  start.sValue(8, 2, "1");
  h.grid->SetMatrix(start, 0, 0);
  // SetRows changes only the shown count; cells past row 5 stay in the matrix.
  h.grid->SetRows(5);
  EXPECT_EQ(h.grid->Rows(), 5);
  const SparseArray got = h.grid->GetMatrix();
  EXPECT_EQ(got.sValue(8, 2), "1");
  EXPECT_EQ(got.sValue(20, 0), "Sp20");
}

TEST(GridTransferTest, HideSelectionKeepsTheEditAndDrawsNoFrame) {
  GridHarness h(20, 20);
  h.grid->SetMatrix(DefaultMatrix(20, 20), 0, 0);
  h.Select(3, 2);
  input::Type(h.grid->txt1, "1");
  // HideSelection commits the typed 1, hides the editor and draws no selection box, yet TextRow
  // stays 3.
  h.grid->HideSelection();
  EXPECT_EQ(h.grid->GetText(3, 2), "1");
  EXPECT_TRUE(h.grid->txt1->isHidden());
  EXPECT_TRUE(h.canvas->Of(h.canvas->Foreground, Kind::Box).empty());
  EXPECT_EQ(h.grid->TextRow(), 3);
  // A click brings the editor back.
  h.Select(1, 1);
  EXPECT_FALSE(h.grid->txt1->isHidden());
}

TEST(GridTransferTest, HostLoadingWhileHiddenKeepsTheDrawnCells) {
  // The main window reads the design, sizes the grid and loads its matrix
  // before it shows itself.
  QWidget host;
  auto recording = std::make_unique<RecordingCanvas>();
  RecordingCanvas* canvas = recording.get();
  // This constructor takes ownership of the canvas, so the test keeps a raw pointer to read it
  // afterwards.
  auto* grid = new Grid(std::move(recording), &host);
  MemoryPropertyStore design;
  // Stored counts of 21 mean 20 data rows and 20 data columns.
  design.Values["GridRows"] = "21";
  design.Values["GridCols"] = "21";
  grid->ReadProperties(design);
  grid->setGeometry(32, 39, 617, 237);
  grid->SetMatrix(DefaultMatrix(20, 20), 0, 0);
  grid->EditHeaders(0);
  host.show();
  EXPECT_EQ(grid->size(), QSize(617, 237));
  // The species name of row 1, drawn while the host was still hidden, is found at its text
  // position after the host is shown.
  EXPECT_EQ(canvas->TextAt({static_cast<float>(2 + 2.0 / 3), static_cast<float>(22 + 2.0 / 3)}),
            "Sp1");
  EXPECT_EQ(grid->PrintedWidth(), 616);
  EXPECT_EQ(grid->PrintedHeight(), 236);
}

}  // namespace
}  // namespace veltu::test
