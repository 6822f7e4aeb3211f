/*
 * Tests the main window. The fixture builds frmMain over a ProgramState and a fake platform, then
 * runs Form_Load. The fake platform records message boxes, file-dialog calls, help calls and
 * screen size, so the tests read those records back. Tests drive the window by clicks, menu
 * triggers, key events and emitted grid signals, and they read the grid through GetMatrix. There,
 * row 0 holds site names, column 0 holds species names, and the other cells hold presence values.
 * Modal dialogs are answered from zero-delay timers, which run inside the dialog's own event loop.
 */
#include "frmMain.h"

#include "FakePlatform.h"
#include "Grid.h"
#include "SparseArray.h"
#include "VeltuError.h"
#include "frmAbout.h"
#include "frmAdvanced.h"
#include "frmConfirmExit.h"
#include "frmResizeMatrix.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <QKeyEvent>

#include <functional>
#include <memory>

namespace veltu {
namespace {

class frmMainTest : public ::testing::Test {
 protected:
  // Every test starts from a window that has both been constructed and been through Form_Load; the
  // start-state test checks exactly that pair.
  void SetUp() override { Load(); }

  void Load() {
    // main is declared after fake and state, so it is destroyed before them, while the objects it
    // was built over still exist.
    main = std::make_unique<frmMain>(state, fake.Get());
    main->Form_Load();
  }

  QString Cell(std::int32_t row, std::int32_t col) { return main->grd1->GetMatrix().sValue(row, col); }

  // Puts a close request to the main window and answers the confirmation
  // from inside its modal display. Returns whether the confirmation was shown.
  bool RequestClose(std::function<void(frmConfirmExit&)> answer,
                    std::function<void()> request = {}) {
    bool shown = false;
    // The timer is queued before the request so that it fires inside the confirmation's modal
    // loop. If no confirmation is visible then, it returns without answering and shown stays
    // false.
    QTimer::singleShot(0, main.get(), [&] {
      frmConfirmExit* window = main->ConfirmExitWindow();
      if (window == nullptr || !window->isVisible()) return;
      shown = true;
      answer(*window);
    });
    if (request) {
      request();
    } else {
      // With no request given, the close comes from the window's own close(), as a window-manager
      // close would.
      main->close();
    }
    QCoreApplication::processEvents();  // a timer that found nothing to answer is spent
    return shown;
  }

  test::FakePlatform fake;
  ProgramState state;
  std::unique_ptr<frmMain> main;
};

TEST_F(frmMainTest, StartState) {
  EXPECT_EQ(main->windowTitle(), "Veltu");
  // Only the central widget's size is fixed; the frame and menu bar add to the outer size.
  EXPECT_EQ(main->centralWidget()->size(), QSize(678, 608));
  EXPECT_TRUE(main->HasBackgroundPicture());
  EXPECT_TRUE(main->isVisible());

  EXPECT_EQ(Cell(0, 0), "Species");
  const SparseArray cells = main->grd1->GetMatrix();
  // Start-up fills a 20 x 20 matrix: Sp1..Sp20 down column 0, Site1..Site20 along row 0, "0" in
  // every cell, with "Species" at the corner.
  for (int i = 1; i <= 20; ++i) {
    EXPECT_EQ(cells.sValue(i, 0), QString("Sp%1").arg(i));
    EXPECT_EQ(cells.sValue(0, i), QString("Site%1").arg(i));
    for (int j = 1; j <= 20; ++j) EXPECT_EQ(cells.sValue(i, j), "0");
  }
  EXPECT_EQ(cells.Rows(), 20);
  EXPECT_EQ(cells.Cols(), 20);
  EXPECT_EQ(main->grd1->Rows(), 20);
  EXPECT_EQ(main->grd1->Cols(), 20);

  EXPECT_EQ(main->txtRows->text(), "20");
  EXPECT_EQ(main->txtCols->text(), "20");
  EXPECT_EQ(main->lbl1->text(), "Presence-Absence Matrix");
  EXPECT_EQ(main->cboStatistic->currentText(), "C-Score");
  EXPECT_EQ(main->cboStatistic->currentIndex(), 0);
  // Focus is checked twice: as the window's focus widget, and again after activation, once the
  // application has processed events.
  EXPECT_EQ(main->focusWidget(), main->cmdRun);
  main->activateWindow();
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), main->cmdRun);
  EXPECT_TRUE(main->mnuMatrixHeaders->isChecked());
  // Edit mode 0 goes with the checked "Headers Locked" item; HeaderLockToggles shows that
  // unchecking it gives 1.
  EXPECT_EQ(main->grd1->GetEdit(), 0);
  // Form_Load makes the application's folder the working folder.
  EXPECT_EQ(QDir::currentPath(), QDir(QCoreApplication::applicationDirPath()).absolutePath());

  // The null-hypothesis options start enabled and unchosen, while every assumption control starts
  // disabled until a null hypothesis is picked.
  for (QRadioButton* option : {main->optH01, main->optH02, main->optH03}) {
    EXPECT_TRUE(option->isEnabled());
    EXPECT_FALSE(option->isChecked());
  }
  EXPECT_TRUE(main->txtHA->text().isEmpty());
  for (QCheckBox* box : {main->chkAIn, main->chkASiEq, main->chkASpEq}) {
    EXPECT_FALSE(box->isEnabled()) << box->text().toStdString();
    EXPECT_FALSE(box->isChecked()) << box->text().toStdString();
  }
  EXPECT_FALSE(main->fra6->isEnabled());
  for (QRadioButton* option : {main->optAIn0, main->optAIn50, main->optAIn100}) {
    EXPECT_FALSE(option->isEnabled());
    EXPECT_FALSE(option->isChecked());
  }
  const HypothesisChoices choices = main->ReadHypothesisChoices();
  // Code 0 means no null hypothesis chosen; the options optH01..optH03 give 1..3, as the next
  // tests trace.
  EXPECT_EQ(choices.NullHypothesisCode, 0);
  EXPECT_FALSE(choices.chkAIn || choices.chkASiEq || choices.chkASpEq);

  EXPECT_TRUE(fake.Messages.Calls.empty());
  EXPECT_TRUE(state.Settings.MatrixName.empty());
}

TEST_F(frmMainTest, ControlsCarryTheirCaptionsTooltipsAndPlaces) {
  // Tooltips are compared verbatim, so these strings must match the window's text character for
  // character, spacing included.
  const QString nullTip = "Enter the null hypothesis of that you would like to test.";
  const QString alternativeTip =
      "The alternative hypothesis is the complement of the null hypothesis.";
  const QString assumptionTip =
      "Check the assumptions that are appropriate for data set being analyzed.";
  const QString runTip =
      "Click Run to measure error rates, robustness, and bias.   Click Advanced Options for "
      "additional options.";
  struct Row {
    QWidget* Control;
    QString Caption;
    QString Tip;
  };
  // An empty caption means the control shows no caption; an empty tip means it has no tooltip.
  const Row rows[] = {
      {main->optH01, "No Interactions Between Species", nullTip},
      {main->optH02, "Sites Equivalent", nullTip},
      {main->optH03, "Species Equivalent", nullTip},
      {main->fra2, {}, nullTip},
      {main->fra3, {}, alternativeTip},
      {main->txtHA, {}, alternativeTip},
      {main->fra4, {}, assumptionTip},
      {main->chkAIn, "Interactions Between Species:", assumptionTip},
      {main->fra6, "Proportion of Species Interacting", assumptionTip},
      {main->optAIn0, "0%", assumptionTip},
      {main->optAIn50, "50%", assumptionTip},
      {main->optAIn100, "100%", assumptionTip},
      {main->chkASiEq, "Sites Equivalent", assumptionTip},
      {main->chkASpEq, "Species Equivalent", assumptionTip},
      {main->fra5, {}, runTip},
      {main->fra7, {}, runTip},
      {main->cmdRun, "Run", runTip},
      {main->cmdOptions, "Advanced Options...", runTip},
      {main->lblStatistic, "Statistic:", {}},
      {main->cboStatistic, {}, {}},
      {main->txtRows, {}, {}},
      {main->lbl2, "Null Hypothesis", {}},
      {main->lbl3, "Alternative Hypothesis", {}},
      {main->lbl4, "Assumptions", {}},
      {main->lbl5, "Analysis", {}},
      {main->lbl6, "Hypothesis Test", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Control->objectName().toStdString() + " " + row.Caption.toStdString());
    EXPECT_EQ(row.Control->toolTip(), row.Tip);
    QString caption;
    // The caption is read from whichever of the three widget kinds the control is; any other kind
    // leaves it empty, matching the {} captions.
    if (auto* button = qobject_cast<QAbstractButton*>(row.Control)) caption = button->text();
    if (auto* label = qobject_cast<QLabel*>(row.Control)) caption = label->text();
    if (auto* group = qobject_cast<QGroupBox*>(row.Control)) caption = group->title();
    EXPECT_EQ(caption, row.Caption);
  }

  // Qt geometry is in parent coordinates, so each rectangle is relative to the widget's container.
  EXPECT_EQ(main->lbl1->geometry(), QRect(40, 15, 609, 25));
  EXPECT_EQ(main->fra1->geometry(), QRect(32, 39, 616, 236));
  // shp1 is fra1 grown by one pixel on every side: (32,39,616,236) becomes (31,38,618,238),
  // drawing a border around the grid's frame.
  EXPECT_EQ(main->shp1->geometry(), QRect(31, 38, 618, 238));
  EXPECT_EQ(main->fra2->geometry(), QRect(32, 311, 289, 103));
  EXPECT_EQ(main->fra3->geometry(), QRect(32, 455, 289, 41));
  EXPECT_EQ(main->fra7->geometry(), QRect(32, 535, 289, 41));
  EXPECT_EQ(main->fra4->geometry(), QRect(360, 311, 289, 185));
  EXPECT_EQ(main->fra5->geometry(), QRect(360, 535, 289, 41));
  EXPECT_EQ(main->fra6->geometry(), QRect(32, 47, 225, 57));
  EXPECT_EQ(main->cmdRun->geometry(), QRect(40, 8, 81, 25));
  EXPECT_EQ(main->cmdOptions->geometry(), QRect(152, 8, 121, 25));
  EXPECT_EQ(main->txtRows->geometry(), QRect(400, 95, 25, 19));
  EXPECT_EQ(main->txtCols->geometry(), QRect(440, 95, 25, 19));
  // The grid sits at the frame's own origin, (32,39).
  EXPECT_EQ(main->grd1->pos(), QPoint(32, 39));
  EXPECT_EQ(main->lbl2->pos(), QPoint(40, 291));
  EXPECT_EQ(main->lbl6->pos(), QPoint(41, 515));
  EXPECT_EQ(main->lbl4->pos(), QPoint(368, 291));
  EXPECT_TRUE(main->txtHA->isReadOnly());

  QStringList items;
  for (int i = 0; i < main->cboStatistic->count(); ++i) items << main->cboStatistic->itemText(i);
  // The order matters: index 0, "C-Score", is the one selected at start.
  EXPECT_EQ(items, QStringList({"C-Score", "Number of Checkerboards", "Number of Combinations",
                                "V-Ratio"}));
  EXPECT_FALSE(main->cboStatistic->isEditable());
}

TEST_F(frmMainTest, MenusCarryTheirCaptionsAndShortcuts) {
  EXPECT_EQ(main->mnuFile->title(), "&File");
  EXPECT_EQ(main->mnuMatrix->title(), "&Matrix");
  EXPECT_EQ(main->mnuAnalysis->title(), "&Analysis");
  EXPECT_EQ(main->mnuHelp->title(), "&Help");
  struct Row {
    QMenu* Menu;
    QAction* Item;
    QString Caption;
    QKeySequence Shortcut;
  };
  // Separator rows have an empty caption and no shortcut; the loop below ties "is separator" to
  // "caption is empty".
  const Row rows[] = {
      {main->mnuFile, main->mnuFileOpen, "&Open Matrix...", QKeySequence("Ctrl+O")},
      {main->mnuFile, main->mnuFileSave, "&Save Matrix...", QKeySequence("Ctrl+S")},
      {main->mnuFile, main->mnuMatrixDivider, {}, {}},
      {main->mnuFile, main->mnuFileExit, "E&xit", {}},
      {main->mnuMatrix, main->mnuMatrixDimensions, "Matrix Dimensions...", {}},
      {main->mnuMatrix, main->mnuMatrixHeaders, "Headers Locked for Editing", {}},
      {main->mnuMatrix, main->mnuMatrixClear, "Clear All", {}},
      {main->mnuAnalysis, main->mnuAnalysisOptions, "Advanced Options...", {}},
      {main->mnuAnalysis, main->mnuAnalysisDivider, {}, {}},
      {main->mnuAnalysis, main->mnuAnalysisRun, "Run", {}},
      {main->mnuHelp, main->mnuHelpHelp, "Veltu &Help", QKeySequence("F1")},
      {main->mnuHelp, main->mnuHelpDivider, {}, {}},
      {main->mnuHelp, main->mnuHelpAbout, "&About Veltu", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Caption.toStdString());
    EXPECT_TRUE(row.Menu->actions().contains(row.Item));
    EXPECT_EQ(row.Item->isSeparator(), row.Caption.isEmpty());
    if (!row.Item->isSeparator()) {
      EXPECT_EQ(row.Item->text(), row.Caption);
    }
    EXPECT_EQ(row.Item->shortcut(), row.Shortcut);
    // Of all these items, only the header-lock item may be checkable.
    EXPECT_EQ(row.Item->isCheckable(), row.Item == main->mnuMatrixHeaders);
  }
}

// Choosing a null hypothesis sets the alternative's text and disables the assumption that matches
// the choice. With optH03, Species Equivalent is disabled, while Sites Equivalent and Interactions
// are enabled.
TEST_F(frmMainTest, NullHypothesisChoicesEnableAndClearTheAssumptions) {
  main->optH03->click();
  EXPECT_EQ(main->txtHA->text(), "Species Non-equivalent");
  EXPECT_TRUE(main->chkASiEq->isEnabled());
  EXPECT_TRUE(main->chkAIn->isEnabled());
  EXPECT_FALSE(main->chkASpEq->isEnabled());
  EXPECT_FALSE(main->fra6->isEnabled());

  main->chkASiEq->click();
  main->chkAIn->click();
  EXPECT_TRUE(main->fra6->isEnabled());
  EXPECT_TRUE(main->optAIn0->isChecked());
  main->optAIn50->click();
  // optH03 gives code 3.
  EXPECT_EQ(main->ReadHypothesisChoices().NullHypothesisCode, 3);

  // Switching to optH02 disables and unchecks Sites Equivalent. The interactions check and its 50%
  // choice carry over untouched.
  main->optH02->click();
  EXPECT_EQ(main->txtHA->text(), "Sites Non-equivalent");
  EXPECT_TRUE(main->chkAIn->isChecked());
  EXPECT_TRUE(main->chkAIn->isEnabled());
  EXPECT_TRUE(main->optAIn50->isChecked());
  EXPECT_TRUE(main->optAIn50->isEnabled());
  EXPECT_FALSE(main->chkASiEq->isEnabled());
  EXPECT_FALSE(main->chkASiEq->isChecked());
  EXPECT_TRUE(main->chkASpEq->isEnabled());
  EXPECT_FALSE(main->chkASpEq->isChecked());
  HypothesisChoices choices = main->ReadHypothesisChoices();
  EXPECT_EQ(choices.NullHypothesisCode, 2);
  EXPECT_TRUE(choices.chkAIn);
  EXPECT_TRUE(choices.optAIn50);
  EXPECT_FALSE(choices.optAIn0 || choices.optAIn100 || choices.chkASiEq || choices.chkASpEq);

  main->chkASpEq->click();
  // Switching to optH01 disables and clears the interactions check together with all three
  // percentage options; the Species Equivalent check made just before survives.
  main->optH01->click();
  EXPECT_EQ(main->txtHA->text(), "Interactions Between Species");
  EXPECT_FALSE(main->chkAIn->isChecked());
  EXPECT_FALSE(main->chkAIn->isEnabled());
  EXPECT_FALSE(main->fra6->isEnabled());
  for (QRadioButton* option : {main->optAIn0, main->optAIn50, main->optAIn100}) {
    EXPECT_FALSE(option->isEnabled());
    EXPECT_FALSE(option->isChecked());
  }
  EXPECT_TRUE(main->chkASiEq->isEnabled());
  EXPECT_FALSE(main->chkASiEq->isChecked());
  EXPECT_TRUE(main->chkASpEq->isEnabled());
  EXPECT_TRUE(main->chkASpEq->isChecked());
  choices = main->ReadHypothesisChoices();
  EXPECT_EQ(choices.NullHypothesisCode, 1);
  EXPECT_TRUE(choices.chkASpEq);
  EXPECT_FALSE(choices.chkAIn || choices.optAIn0 || choices.optAIn50 || choices.optAIn100);
}

// Unchecking interactions clears and disables the percentages. Checking it again selects 0% rather
// than the earlier 50%.
TEST_F(frmMainTest, CheckingInteractionsAgainSelectsZeroPercent) {
  main->optH02->click();
  main->chkAIn->click();
  main->optAIn50->click();
  main->chkAIn->click();
  EXPECT_FALSE(main->fra6->isEnabled());
  for (QRadioButton* option : {main->optAIn0, main->optAIn50, main->optAIn100}) {
    EXPECT_FALSE(option->isChecked());
    EXPECT_FALSE(option->isEnabled());
  }
  main->chkAIn->click();
  EXPECT_TRUE(main->optAIn0->isChecked());
  EXPECT_FALSE(main->optAIn50->isChecked());
  for (QRadioButton* option : {main->optAIn0, main->optAIn50, main->optAIn100}) {
    EXPECT_TRUE(option->isEnabled());
  }
}

// Clear All resets names and cells to the start pattern at the current size, here 5 x 3. The
// label, the dimension boxes and the stored matrix name stay as they were.
TEST_F(frmMainTest, ClearAllResetsNamesAndCellsButKeepsSizeAndTitle) {
  main->txtRows->setText("5");
  main->txtCols->setText("3");
  main->GridResize();
  SparseArray file;
  file.sValue(0, 0, "Taxon");
  file.sValue(2, 0, "Owl");
  file.sValue(0, 3, "Marsh");
  file.sValue(1, 1, "1");
  // A "1" in the far corner, (5,3), checks that the reset reaches the last cell.
  file.sValue(5, 3, "1");
  main->grd1->SetMatrix(file, 0, 0);
  main->lbl1->setText("Presence-Absence Matrix: Data [5x3]");
  state.Settings.MatrixName = "Data";

  main->mnuMatrixClear->trigger();

  const SparseArray cells = main->grd1->GetMatrix();
  EXPECT_EQ(cells.sValue(0, 0), "Species");
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(cells.sValue(i, 0), QString("Sp%1").arg(i));
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(cells.sValue(i, j), "0");
  }
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(cells.sValue(0, j), QString("Site%1").arg(j));
  EXPECT_EQ(cells.Rows(), 5);
  EXPECT_EQ(cells.Cols(), 3);
  EXPECT_EQ(main->lbl1->text(), "Presence-Absence Matrix: Data [5x3]");
  EXPECT_EQ(main->txtRows->text(), "5");
  EXPECT_EQ(main->txtCols->text(), "3");
  EXPECT_EQ(state.Settings.MatrixName, "Data");
  // The cursor is back to the arrow once Clear All returns.
  EXPECT_EQ(main->cursor().shape(), Qt::ArrowCursor);
}

// Each move replaces the grid's tooltip by the region under the pointer. The points sit just
// either side of the limits: 70 against 70.5 across, 19.5 against 20 down, 140 against 140.5. Half
// a unit changes the tip. The "stale" text and the empty results check that a tip is overwritten,
// not kept.
TEST_F(frmMainTest, GridTooltipFollowsThePointer) {
  struct Row {
    float X, Y;
    QString Tip;
  };
  const Row rows[] = {
      {70, 20, "Enter names of species here."},
      {70.5f, 20, "Enter ones where species are present and zeroes where they are absent."},
      {140, 19.5f, ""},
      {140.5f, 0, "Enter names of sites here."},
      {0, 0, ""},
      {500, 200, "Enter ones where species are present and zeroes where they are absent."},
  };
  main->grd1->SetGridToolTipText("stale");
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.X << ", " << row.Y);
    emit main->grd1->MouseMove(row.X, row.Y);
    EXPECT_EQ(main->grd1->GridToolTipText(), row.Tip);
  }
}

TEST_F(frmMainTest, HeaderLockToggles) {
  main->mnuMatrixHeaders->trigger();
  EXPECT_FALSE(main->mnuMatrixHeaders->isChecked());
  EXPECT_EQ(main->grd1->GetEdit(), 1);
  main->mnuMatrixHeaders->trigger();
  EXPECT_TRUE(main->mnuMatrixHeaders->isChecked());
  EXPECT_EQ(main->grd1->GetEdit(), 0);
  main->mnuMatrixHeaders_Click();
  EXPECT_FALSE(main->mnuMatrixHeaders->isChecked());
  EXPECT_EQ(main->grd1->GetEdit(), 1);
}

// Growing from 20 to 25 sites keeps the existing names and cells, and names the new sites
// Site21..Site25. A cell outside the grid, (0,26), reads "0".
TEST_F(frmMainTest, GridResizeNamesNewSpeciesAndSitesAndRewritesTheLabel) {
  SparseArray names = main->grd1->GetMatrix();
  names.sValue(0, 20, "Marsh");
  names.sValue(20, 0, "Owl");
  names.sValue(20, 20, "1");
  main->grd1->SetMatrix(names, 0, 0);
  main->lbl1->setText("Presence-Absence Matrix: Data [20x20]");

  main->txtCols->setText("25");
  main->GridResize();
  SparseArray cells = main->grd1->GetMatrix();
  EXPECT_EQ(main->grd1->Cols(), 25);
  EXPECT_EQ(cells.sValue(0, 20), "Marsh");
  EXPECT_EQ(cells.sValue(20, 20), "1");
  for (int j = 21; j <= 25; ++j) EXPECT_EQ(cells.sValue(0, j), QString("Site%1").arg(j));
  EXPECT_EQ(cells.sValue(0, 26), "0");
  // The label's size tag is rewritten in the form "[rows,cols]": "[20x20]" becomes "[20,25]".
  EXPECT_EQ(main->lbl1->text(), "Presence-Absence Matrix: Data [20,25]");

  // Shrinking to 15 rows drops rows 16..20, so row 20 reads "0" afterwards.
  main->txtRows->setText("15");
  main->GridResize();
  EXPECT_EQ(main->grd1->Rows(), 15);
  cells = main->grd1->GetMatrix();
  EXPECT_EQ(cells.sValue(20, 0), "0");
  EXPECT_EQ(cells.sValue(20, 20), "0");
  EXPECT_EQ(main->lbl1->text(), "Presence-Absence Matrix: Data [15,25]");

  // Growing back to 20 does not bring the dropped rows back. Rows 16..20 get fresh names
  // Sp16..Sp20 and zero cells.
  main->txtRows->setText("20");
  main->GridResize();
  cells = main->grd1->GetMatrix();
  for (int i = 16; i <= 20; ++i) {
    EXPECT_EQ(cells.sValue(i, 0), QString("Sp%1").arg(i));
    EXPECT_EQ(cells.sValue(i, 20), "0");
  }
  EXPECT_EQ(cells.sValue(15, 0), "Sp15");
}

// With unchanged numbers the cells are not touched. A label without "[" is left as it is.
TEST_F(frmMainTest, GridResizeWithUnchangedNumbersLeavesTheGridAlone) {
  SparseArray cells = main->grd1->GetMatrix();
  cells.sValue(3, 4, "1");
  main->grd1->SetMatrix(cells, 0, 0);
  const QStringList before = main->grd1->GetMatrix().sKeys();

  main->lbl1->setText("Presence-Absence Matrix");
  main->GridResize();
  EXPECT_EQ(main->lbl1->text(), "Presence-Absence Matrix");
  EXPECT_EQ(main->grd1->GetMatrix().sKeys(), before);

  // The label is rewritten from its first "[" on: "a[1] [20x20]" becomes "a[20,20]", even though
  // the grid did not change.
  main->lbl1->setText("Presence-Absence Matrix: a[1] [20x20]");
  main->GridResize();
  EXPECT_EQ(main->lbl1->text(), "Presence-Absence Matrix: a[20,20]");
  EXPECT_EQ(main->grd1->GetMatrix().sKeys(), before);
}

TEST_F(frmMainTest, GridResizeTakesHalvesToEven) {
  struct Row {
    QString Text;
    std::int32_t Rows;
  };
  // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  const Row rows[] = {{"2.5", 2}, {"3.5", 4}, {"7", 7}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Text.toStdString());
    main->txtRows->setText(row.Text);
    main->GridResize();
    EXPECT_EQ(main->grd1->Rows(), row.Rows);
    EXPECT_EQ(main->grd1->GetMatrix().sValue(row.Rows, 0), QString("Sp%1").arg(row.Rows));
  }
}

TEST_F(frmMainTest, GridResizeRefusesATextThatIsNoNumber) {
  // 3000000000 is beyond the 32-bit range, and "abc" is no number. Both throw VeltuError, and the
  // grid keeps its 20 rows.
  main->txtRows->setText("3000000000");
  EXPECT_THROW(main->GridResize(), VeltuError);
  main->txtRows->setText("abc");
  EXPECT_THROW(main->GridResize(), VeltuError);
  EXPECT_EQ(main->grd1->Rows(), 20);
}

TEST_F(frmMainTest, FrameFitsTheGrid) {
  main->txtRows->setText("5");
  main->txtCols->setText("3");
  main->GridResize();
  main->GridFrameResize();
  // The frame takes the grid's position and its printed size, and shp1 stays one pixel larger on
  // each side.
  const QRect grid(main->grd1->pos(),
                   QSize(main->grd1->PrintedWidth(), main->grd1->PrintedHeight()));
  EXPECT_EQ(main->fra1->geometry(), grid);
  EXPECT_EQ(main->shp1->geometry(), grid.adjusted(-1, -1, 1, 1));
}

// The dimension boxes are storage: a grid too small to cover them must not
// uncover them, whether it got its size from a file, the dimensions dialog or
// a change of the window's size.
TEST_F(frmMainTest, TheDimensionBoxesNeverShow) {
  auto expectHidden = [&](const char* after) {
    SCOPED_TRACE(after);
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(main->txtRows->isVisible());
    EXPECT_FALSE(main->txtCols->isVisible());
  };
  expectHidden("start-up");

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = QDir::currentPath();
  QFile file(dir.filePath("Small.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // A header line and two species lines with CRLF endings: a 2 x 3 matrix. The closing blank line
  // adds no row.
  file.write("Species A B C\r\nSp1 1 0 1\r\nSp2 0 1 1\r\n\r\n");
  file.close();
  // The fake file dialog returns this path when the open asks for one.
  fake.Files.Paths.push_back(file.fileName());
  main->mnuFileOpen_Click();
  // The working folder is put back to what it was before the open.
  QDir::setCurrent(folder);
  ASSERT_EQ(main->grd1->Rows(), 2);
  ASSERT_EQ(main->grd1->Cols(), 3);
  expectHidden("opening a 2 x 3 matrix");

  // Growing to 20 x 20 first gives the dimensions dialog a real change to make.
  main->txtRows->setText("20");
  main->txtCols->setText("20");
  main->GridResize();
  // Answers the dimensions dialog from inside its modal loop. With no such dialog active, it does
  // nothing and the ASSERT below fails.
  QTimer::singleShot(0, main.get(), [] {
    auto* dialog = qobject_cast<frmResizeMatrix*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    dialog->txtRows->setText("2");
    dialog->txtCols->setText("3");
    dialog->cmdOK->click();
  });
  main->mnuMatrixDimensions_Click();
  ASSERT_EQ(main->grd1->Rows(), 2);
  expectHidden("the dimensions dialog making it 2 x 3");

  // Resizing, then hiding and showing, makes the window lay itself out again with the small grid.
  main->resize(main->width() + 40, main->height() + 30);
  main->hide();
  main->show();
  QCoreApplication::processEvents();
  expectHidden("a new window size, hidden and shown again");
}

TEST_F(frmMainTest, HelpShowsGettingStarted) {
  main->mnuHelpHelp->trigger();
  // F1 help asks the platform for the help file and its Getting Started topic, once.
  ASSERT_EQ(fake.Help.Shown.size(), 1u);
  EXPECT_EQ(fake.Help.Shown[0].first, "Veltu Help.chm");
  EXPECT_EQ(fake.Help.Shown[0].second, "Getting Started.htm");
}

TEST_F(frmMainTest, ModalLaunchersOpenTheirDialogsOverTheMainWindow) {
  struct Row {
    const char* Name;
    QAction* Item;
    std::function<bool(QWidget*)> IsExpected;
  };
  const Row rows[] = {
      {"dimensions", main->mnuMatrixDimensions,
       [](QWidget* w) { return qobject_cast<frmResizeMatrix*>(w) != nullptr; }},
      {"about", main->mnuHelpAbout,
       [](QWidget* w) { return qobject_cast<frmAbout*>(w) != nullptr; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    bool expected = false;
    QWidget* owner = nullptr;
    // The timer runs inside the dialog's modal loop. It records the dialog's kind and parent
    // before closing it, so that trigger() returns.
    QTimer::singleShot(0, main.get(), [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      expected = row.IsExpected(modal);
      owner = modal->parentWidget();
      modal->close();
    });
    row.Item->trigger();
    EXPECT_TRUE(expected);
    EXPECT_EQ(owner, main.get());
  }
}

// Advanced Options is shown modal without blocking, so each call returns with the dialog visible.
// Flushing deferred deletes after Cancel removes it, and the second opener again finds exactly one
// frmAdvanced child.
TEST_F(frmMainTest, OptionsOpenFromTheButtonAndTheMenu) {
  for (auto open : {std::function<void()>([&] { main->cmdOptions->click(); }),
                    std::function<void()>([&] { main->mnuAnalysisOptions->trigger(); })}) {
    open();
    const auto dialogs = main->findChildren<frmAdvanced*>();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0]->isVisible());
    EXPECT_TRUE(dialogs[0]->isModal());
    dialogs[0]->cmdCancel_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(frmMainTest, EnterPressesTheFocusedButton) {
  // Both the main Return key and the keypad Enter key press the focused button.
  for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(main->cmdOptions, &press);
    const auto dialogs = main->findChildren<frmAdvanced*>();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0]->isVisible());
    dialogs[0]->cmdCancel_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // On Run, Enter starts a Run: a non-binary cell shows its message.
  SparseArray cells = main->grd1->GetMatrix();
  // "x" is not a 0 or 1, so the Run stops at once with an "Error 05" message and no analysis.
  cells.sValue(1, 1, "x");
  main->grd1->SetMatrix(cells, 0, 0);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(main->cmdRun, &press);
  ASSERT_EQ(fake.Messages.Calls.size(), 1u);
  EXPECT_TRUE(fake.Messages.Calls[0].Text.startsWith("Error 05"));
}

TEST_F(frmMainTest, RunAndFileCommandsReachTheirModules) {
  // A non-binary cell ends the Run at once with its message.
  SparseArray cells = main->grd1->GetMatrix();
  cells.sValue(2, 3, "x");
  main->grd1->SetMatrix(cells, 0, 0);
  main->mnuAnalysisRun->trigger();
  ASSERT_EQ(fake.Messages.Calls.size(), 1u);
  EXPECT_TRUE(fake.Messages.Calls[0].Text.startsWith("Error 05"));
  EXPECT_TRUE(main->isVisible());

  main->mnuFileOpen->trigger();
  main->mnuFileSave->trigger();
  // Open and Save each reach the platform's file dialog once, in that order, and only the second
  // call is marked Save.
  ASSERT_EQ(fake.Files.Calls.size(), 2u);
  EXPECT_FALSE(fake.Files.Calls[0].Save);
  EXPECT_TRUE(fake.Files.Calls[1].Save);
}

// No leaves the main window running. It keeps the confirmation object, hidden, and does not close
// the help, so the next close request asks again.
TEST_F(frmMainTest, ExitAnsweredNoKeepsRunningAndAsksAgain) {
  EXPECT_TRUE(RequestClose([](frmConfirmExit& w) { w.cmdNo->click(); },
                           [&] { main->mnuFileExit->trigger(); }));
  EXPECT_TRUE(main->isVisible());
  ASSERT_NE(main->ConfirmExitWindow(), nullptr);
  EXPECT_FALSE(main->ConfirmExitWindow()->isVisible());
  EXPECT_EQ(fake.Help.CloseAllCount, 0);

  EXPECT_TRUE(RequestClose([](frmConfirmExit& w) { w.cmdNo->click(); }));
  EXPECT_TRUE(main->isVisible());
}

// Closing the confirmation without an answer is taken as No, and its object is gone. A later Yes
// still works, so a new confirmation is made for it.
TEST_F(frmMainTest, ClosingTheConfirmationCountsAsNo) {
  EXPECT_TRUE(RequestClose([](frmConfirmExit& w) { w.close(); }));
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(main->ConfirmExitWindow(), nullptr);
  EXPECT_EQ(fake.Help.CloseAllCount, 0);

  EXPECT_TRUE(RequestClose([](frmConfirmExit& w) { w.cmdYes->click(); }));
  EXPECT_FALSE(main->isVisible());
}

// Yes hides the main window and closes every help window once. After deferred deletes the
// confirmation object is gone too.
TEST_F(frmMainTest, ExitAnsweredYesClosesOnceAndClosesTheHelp) {
  EXPECT_TRUE(RequestClose([](frmConfirmExit& w) { w.cmdYes->click(); },
                           [&] { main->mnuFileExit->trigger(); }));
  EXPECT_FALSE(main->isVisible());
  EXPECT_EQ(fake.Help.CloseAllCount, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(main->ConfirmExitWindow(), nullptr);

  // A later close request is not asked again.
  EXPECT_FALSE(RequestClose([](frmConfirmExit& w) { w.cmdNo->click(); }));
  EXPECT_EQ(fake.Help.CloseAllCount, 1);
}

// A screen height in twips, and whether start-up should warn about it.
struct ScreenCase {
  int Twips;
  bool Warned;
};

class frmMainScreenTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(frmMainScreenTest, SmallScreensAreWarnedAndStartUpGoesOn) {
  test::FakePlatform fake;
  fake.Screen.Twips = GetParam().Twips;
  ProgramState state;
  frmMain main(state, fake.Get());
  main.Form_Load();
  // A warning is exactly one OK message with the error title. Either way start-up carries on to a
  // visible window with C-Score selected.
  if (GetParam().Warned) {
    ASSERT_EQ(fake.Messages.Calls.size(), 1u);
    EXPECT_EQ(fake.Messages.Calls[0].Text,
              "Error 06: Increasing the resolution of your monitor may improve the display of "
              "Veltu.");
    EXPECT_EQ(fake.Messages.Calls[0].Title, "Veltu Error");
    EXPECT_EQ(fake.Messages.Calls[0].Kind, MessageBoxes::Buttons::Ok);
  } else {
    EXPECT_TRUE(fake.Messages.Calls.empty());
  }
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(main.cboStatistic->currentText(), "C-Score");
}

// 9810 and 9824 twips are warned and 9825 is not, so the limit lies between 9824 and 9825.
INSTANTIATE_TEST_SUITE_P(ScreenHeights, frmMainScreenTest,
                         ::testing::Values(ScreenCase{9810, true}, ScreenCase{9825, false},
                                           ScreenCase{9824, true}));

}  // namespace
}  // namespace veltu
