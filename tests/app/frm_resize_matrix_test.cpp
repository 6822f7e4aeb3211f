/*
 * Checks the Dimensions dialog: how CheckDimensionEntries parses, validates and rewrites the row
 * and column texts, and how the dialog built on it behaves when opened from the main window. The
 * fixture's WhileShown opens the dialog through frmResizeMatrix::ShowModal and runs a test's
 * actions from a timer that fires inside the dialog's modal loop, so each action sees the live
 * modal dialog. After each action the tests read back the main window's boxes, its grid's size,
 * and the message boxes recorded by the fake platform.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

#include "FakePlatform.h"
#include "Grid.h"
#include "ProgramState.h"
#include "QStringPrinter.h"
#include "frmMain.h"
#include "frmResizeMatrix.h"

namespace veltu {
namespace {

// The rejection tests compare each expected text exactly against CheckDimensionEntries' result and
// against the text passed to the fake message box.
const QString kError01 = "Error 01: Number of rows must be greater than 0";
const QString kError02 = "Error 02: Number of rows cannot exceed 32767";
const QString kError03 = "Error 03: Number of columns must be greater than 0";
const QString kError04 = "Error 04: Number of columns cannot exceed 32767";

// One row of the table: the two texts typed in, the texts the boxes should hold afterwards, and
// the expected error, where an empty QString means the entries passed.
struct CheckCase {
  const char* rows;
  const char* cols;
  const char* rowsAfter;
  const char* colsAfter;
  QString error;
};

TEST(CheckDimensionEntriesTest, ChecksRowsThenColumnsAndRewritesEachBoxOnceItPasses) {
  // Rows are judged first, so "0","0" reports only Error 01. Limits apply to the parsed value
  // before it is rounded: "0.99" fails with Error 01 and "32767.5" with Error 02. A leading number
  // is read and the rest ignored ("12abc" gives 12, " 7" gives 7, "1e1" gives 10). Halves round to
  // the even integer (2.5 gives 2, 3.5 gives 4, 10.5 gives 10). A box that passes is rewritten
  // even if the other box then fails ("12abc","0" leaves "12","0").
  const CheckCase cases[] = {
      {"0", "20", "0", "20", kError01},
      {"-3", "20", "-3", "20", kError01},
      {"abc", "20", "abc", "20", kError01},
      {"", "20", "", "20", kError01},
      {"0.99", "20", "0.99", "20", kError01},
      {"0", "0", "0", "0", kError01},
      {"32768", "20", "32768", "20", kError02},
      {"32767.5", "20", "32767.5", "20", kError02},
      {"1e5", "0", "1e5", "0", kError02},
      {"1", "1", "1", "1", {}},
      {"32767", "32767", "32767", "32767", {}},
      {"12abc", "20", "12", "20", {}},
      {"007", "007", "7", "7", {}},
      {"2.5", "3.5", "2", "4", {}},
      {"10.5", "6.4", "10", "6", {}},
      {"1.49", "6.51", "1", "7", {}},
      {"4.5abc", "1e1", "4", "10", {}},
      {" 7", "8 sites", "7", "8", {}},
      {"32767.0", "1.0", "32767", "1", {}},
      {"12abc", "0", "12", "0", kError03},
      {"2.5", "0", "2", "0", kError03},
      {"007", "abc", "7", "abc", kError03},
      {"5", "-1", "5", "-1", kError03},
      {"5", "32768", "5", "32768", kError04},
  };
  for (const auto& c : cases) {
    // The trace names the failing case, because one loop runs every row of the table.
    SCOPED_TRACE(std::string(c.rows) + " x " + c.cols);
    const DimensionEntries result = CheckDimensionEntries(c.rows, c.cols);
    EXPECT_EQ(result.Rows, c.rowsAfter);
    EXPECT_EQ(result.Cols, c.colsAfter);
    EXPECT_EQ(result.Error, c.error);
  }
}

// Sends a press and then a release straight to the widget without the event loop, so each handler
// has run by the time this returns.
void PressKey(QWidget* widget, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

// mFake and mState are declared before mMain, so they are destroyed after it and are still alive
// while frmMain, which is built from them, goes away.
class frmResizeMatrixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mMain = std::make_unique<frmMain>(mState, mFake.Get());
    mMain->show();
  }

  // Opens the dialog the way the menu item does, runs what while it is shown
  // modal, and returns whether that unloaded it (if not, it is closed so that
  // the test goes on).
  bool WhileShown(const std::function<void(frmResizeMatrix*)>& what) {
    bool unloaded = false;
    // The zero-delay timer is started before ShowModal but can only fire once ShowModal's modal
    // loop runs, so at that point activeModalWidget() is the dialog.
    QTimer act;
    act.setSingleShot(true);
    QObject::connect(&act, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<frmResizeMatrix*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      what(dialog);
      // A dialog that unloaded itself during what is no longer visible, so its visibility is the
      // result.
      unloaded = !dialog->isVisible();
      // Rejecting ends the modal loop, so ShowModal returns and the test goes on instead of
      // waiting for a user.
      if (!unloaded) dialog->done(QDialog::Rejected);
    });
    act.start(0);
    frmResizeMatrix::ShowModal(*mMain);
    return unloaded;
  }

  test::FakePlatform mFake;
  ProgramState mState;
  std::unique_ptr<frmMain> mMain;
};

TEST_F(frmResizeMatrixTest, TheWindowIsLaidOutAsDesignedAndOpensWithTheMainWindowsTexts) {
  mMain->txtRows->setText("7");
  mMain->txtCols->setText("9abc");
  // Form_Load is called directly on a dialog that is never shown, so the texts copied in are
  // checked verbatim, including "9abc", which no check has been applied to.
  frmResizeMatrix dialog(*mMain);
  dialog.Form_Load();
  EXPECT_EQ(dialog.windowTitle(), "Veltu -- Dimensions");
  EXPECT_EQ(dialog.size(), QSize(221, 148));
  EXPECT_TRUE(dialog.HasBackgroundPicture());
  EXPECT_EQ(dialog.parentWidget(), mMain.get());
  EXPECT_EQ(dialog.txtRows->text(), "7");
  EXPECT_EQ(dialog.txtCols->text(), "9abc");

  struct Place {
    QWidget* widget;
    QWidget* parent;
    QRect rect;
  };
  // Each expected rectangle is relative to the expected parent, so the boxes and labels are placed
  // inside fra1.
  const Place places[] = {
      {dialog.cmdOK, &dialog, {39, 111, 65, 25}},
      {dialog.fra1, &dialog, {16, 16, 185, 79}},
      {dialog.txtCols, dialog.fra1, {128, 44, 37, 24}},
      {dialog.txtRows, dialog.fra1, {128, 10, 37, 24}},
      {dialog.lbl2, dialog.fra1, {16, 50, 113, 17}},
      {dialog.lbl1, dialog.fra1, {16, 16, 129, 17}},
      {dialog.cmdCancel, &dialog, {112, 111, 65, 25}},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.widget->metaObject()->className());
    EXPECT_EQ(p.widget->parentWidget(), p.parent);
    EXPECT_EQ(p.widget->geometry(), p.rect);
  }
  EXPECT_EQ(dialog.lbl1->text(), "Rows (Species):");
  EXPECT_EQ(dialog.lbl2->text(), "Columns (Sites):");
  EXPECT_EQ(dialog.cmdOK->text(), "OK");
  EXPECT_EQ(dialog.cmdCancel->text(), "Cancel");
  EXPECT_TRUE(dialog.cmdOK->isDefault());
  EXPECT_FALSE(dialog.cmdCancel->isDefault());

  EXPECT_EQ(dialog.focusWidget(), dialog.cmdOK);
  const QWidget* expected[] = {dialog.txtCols, dialog.txtRows, dialog.cmdCancel};
  QWidget* w = dialog.cmdOK;
  for (const QWidget* next : expected) {
    // Labels and the frame have Qt::NoFocus and are skipped, so from cmdOK the Tab order must
    // reach txtCols, then txtRows, then cmdCancel.
    do {
      w = w->nextInFocusChain();
    } while (w->focusPolicy() == Qt::NoFocus);
    EXPECT_EQ(w, next);
  }
}

TEST_F(frmResizeMatrixTest, ABoxThatGetsTheFocusSelectsItsWholeText) {
  frmResizeMatrix dialog(*mMain);
  dialog.Form_Load();
  for (QLineEdit* box : {dialog.txtRows, dialog.txtCols}) {
    box->setText("1234");
    // Putting the cursor in the middle first means the full selection can only come from the
    // dialog's focus-in handling.
    box->setCursorPosition(2);
    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(box, &focusIn);
    EXPECT_EQ(box->selectedText(), "1234");
  }
}

TEST_F(frmResizeMatrixTest, OkWritesTheMainWindowsBoxesResizesTheGridAndUnloads) {
  struct Case {
    const char* rows;
    const char* cols;
    const char* mainRows;
    const char* mainCols;
    int gridRows;
    int gridCols;
  };
  // The main window's boxes get the rewritten texts, not the typed ones, and the grid gets the
  // same numbers, so "2.5","3.5" gives a 2 by 4 grid.
  const Case cases[] = {
      {"25", "15", "25", "15", 25, 15},
      {"12abc", "007", "12", "7", 12, 7},
      {"2.5", "3.5", "2", "4", 2, 4},
      {"1", "1", "1", "1", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rows) + " x " + c.cols);
    const bool unloaded = WhileShown([&](frmResizeMatrix* dialog) {
      dialog->txtRows->setText(c.rows);
      dialog->txtCols->setText(c.cols);
      dialog->cmdOK->click();
    });
    EXPECT_TRUE(unloaded);
    EXPECT_TRUE(mFake.Messages.Calls.empty());
    EXPECT_EQ(mMain->txtRows->text(), c.mainRows);
    EXPECT_EQ(mMain->txtCols->text(), c.mainCols);
    EXPECT_EQ(mMain->grd1->Rows(), c.gridRows);
    EXPECT_EQ(mMain->grd1->Cols(), c.gridCols);
  }
}

TEST_F(frmResizeMatrixTest, ARejectedEntryKeepsTheDialogOpenAndTheMainWindowUnchanged) {
  struct Case {
    const char* rows;
    const char* cols;
    QString error;
    const char* rowsAfter;
  };
  // rowsAfter is what the rows box holds after the click: rewritten when rows passed ("007" gives
  // "7"), left as typed when rows failed.
  const Case cases[] = {
      {"0", "20", kError01, "0"},         {"-3", "20", kError01, "-3"},
      {"abc", "20", kError01, "abc"},     {"", "20", kError01, ""},
      {"32768", "20", kError02, "32768"}, {"12abc", "0", kError03, "12"},
      {"007", "32768", kError04, "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rows) + " x " + c.cols);
    // Calls accumulate across the loop, so they are cleared to hold only this case's message.
    mFake.Messages.Calls.clear();
    QString rowsAfter;
    const bool unloaded = WhileShown([&](frmResizeMatrix* dialog) {
      dialog->txtRows->setText(c.rows);
      dialog->txtCols->setText(c.cols);
      dialog->cmdOK->click();
      rowsAfter = dialog->txtRows->text();
    });
    ASSERT_EQ(mFake.Messages.Calls.size(), 1u);
    EXPECT_EQ(mFake.Messages.Calls[0].Text, c.error);
    EXPECT_EQ(mFake.Messages.Calls[0].Title, "Veltu Error");
    EXPECT_EQ(mFake.Messages.Calls[0].Kind, MessageBoxes::Buttons::Ok);
    EXPECT_FALSE(unloaded);
    EXPECT_EQ(rowsAfter, c.rowsAfter);
    // The main window starts at 20 by 20, and these checks expect it to stay there after a
    // rejected OK.
    EXPECT_EQ(mMain->txtRows->text(), "20");
    EXPECT_EQ(mMain->txtCols->text(), "20");
    EXPECT_EQ(mMain->grd1->Rows(), 20);
  }
}

TEST_F(frmResizeMatrixTest, TheUserCanCorrectARejectedEntryAndPressOkAgain) {
  const bool unloaded = WhileShown([&](frmResizeMatrix* dialog) {
    dialog->txtRows->setText("8");
    dialog->txtCols->setText("0");
    dialog->cmdOK->click();
    dialog->txtCols->setText("6");
    dialog->cmdOK->click();
  });
  EXPECT_TRUE(unloaded);
  // Only the first click shows a message; the second passes and resizes the grid to 8 by 6.
  EXPECT_EQ(mFake.Messages.Texts(), QStringList{kError03});
  EXPECT_EQ(mMain->grd1->Rows(), 8);
  EXPECT_EQ(mMain->grd1->Cols(), 6);
}

TEST_F(frmResizeMatrixTest, CancelOrClosingChangesNothingAndEscapeDoesNotCancel) {
  // Way 0 presses Cancel and way 1 closes the window; both press Escape first, which must leave
  // the dialog open.
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way);
    bool openAfterEscape = false;
    const bool unloaded = WhileShown([&](frmResizeMatrix* dialog) {
      dialog->txtRows->setText("5");
      dialog->txtCols->setText("6");
      PressKey(dialog, Qt::Key_Escape);
      openAfterEscape = dialog->isVisible();
      if (way == 0) dialog->cmdCancel->click();
      if (way == 1) dialog->close();
    });
    EXPECT_TRUE(unloaded);
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(mMain->txtRows->text(), "20");
    EXPECT_EQ(mMain->txtCols->text(), "20");
    EXPECT_EQ(mMain->grd1->Rows(), 20);
    EXPECT_EQ(mMain->grd1->Cols(), 20);
  }
}

TEST_F(frmResizeMatrixTest, EnterRightAfterOpeningPressesOkWithTheCurrentNumbers) {
  // With no typing, the dialog opens with the main window's texts, so Enter on the default OK
  // button accepts those numbers unchanged.
  mMain->txtRows->setText("20");
  const bool unloaded =
      WhileShown([&](frmResizeMatrix* dialog) { PressKey(dialog->cmdOK, Qt::Key_Return); });
  EXPECT_TRUE(unloaded);
  EXPECT_TRUE(mFake.Messages.Calls.empty());
  EXPECT_EQ(mMain->grd1->Rows(), 20);
}

}  // namespace
}  // namespace veltu
