/*
 * Runs the dimensions dialog that edits the row and column counts held in the main window's two
 * boxes. ShowModal builds the dialog, lets Form_Load copy the main window's box texts into it, and
 * blocks until the dialog is done. On OK, cmdOK_Click passes both texts through
 * CheckDimensionEntries and writes the rewritten texts back into the dialog's boxes. It then
 * either shows the first error and stays open, or copies the texts to the main window and calls
 * GridResize and then GridFrameResize. Cancel, the window's close and a successful OK all end
 * through Unload.
 */
#include "frmResizeMatrix.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <exception>

#include "NumberText.h"
#include "frmMain.h"

namespace veltu {

namespace {

const QString kTitle = QStringLiteral("Veltu Error");
// Kept as a double so it compares directly with the parsed count; a count equal to it passes.
constexpr double kMaxDimension = 32767;

const QColor kFrameColour(207, 205, 199);
const QColor kShapeColour(64, 64, 64);

// The design positions are in twips, 15 to the pixel.
constexpr int Px(int twips) { return twips / 15; }

// Each value is divided on its own and truncated: 585 and 1665 twips give 39 and 111 pixels.
QRect TwipRect(int left, int top, int width, int height) {
  return {Px(left), Px(top), Px(width), Px(height)};
}

// The whole number that the grid, a save and a Run count from a box that
// holds the default text of number (halves go to the even neighbour), as
// text; number lies within 1 to 32767.
QString CountText(double number) {
  return QString::number(DimensionFromText(DefaultNumberText(number)));
}

}  // namespace

// Rows are checked before columns, and the result is returned at the first failure. For example,
// rows "0" give Error 01, with both boxes left exactly as typed.
DimensionEntries CheckDimensionEntries(const QString& rows, const QString& cols) {
  DimensionEntries result{rows, cols, {}};
  const double rowCount = LeadingNumber(rows);
  // Catches zero, negatives and fractions below one, such as 0.5.
  if (rowCount < 1) {
    result.Error = QStringLiteral("Error 01: Number of rows must be greater than 0");
    return result;
  }
  if (rowCount > kMaxDimension) {
    result.Error = QStringLiteral("Error 02: Number of rows cannot exceed 32767");
    return result;
  }
  result.Rows = CountText(rowCount);
  const double colCount = LeadingNumber(cols);
  if (colCount < 1) {
    result.Error = QStringLiteral("Error 03: Number of columns must be greater than 0");
    return result;
  }
  if (colCount > kMaxDimension) {
    result.Error = QStringLiteral("Error 04: Number of columns cannot exceed 32767");
    return result;
  }
  result.Cols = CountText(colCount);
  return result;
}

// The main window is the parent, so the dialog is shown over it; the window size is fixed to the
// design size.
frmResizeMatrix::frmResizeMatrix(frmMain& main) : QDialog(&main), mMain(main) {
  setWindowTitle(QStringLiteral("Veltu -- Dimensions"));
  setFixedSize(kDesignWidth, kDesignHeight);
  mPicture = QPixmap(QStringLiteral(":/pictures/resize_matrix.png"));

  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSizeF(9.75);

  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setGeometry(TwipRect(585, 1665, 975, 375));
  // As the default button, OK is pressed by Enter even while a box has the focus.
  cmdOK->setDefault(true);

  fra1 = new QFrame(this);
  fra1->setFrameShape(QFrame::NoFrame);
  fra1->setAutoFillBackground(true);
  QPalette palette = fra1->palette();
  palette.setColor(QPalette::Window, kFrameColour);
  fra1->setPalette(palette);
  fra1->setGeometry(TwipRect(240, 240, 2775, 1185));

  // The labels lie under the boxes, as the wider rows label reaches into its box.
  lbl2 = new QLabel(QStringLiteral("Columns (Sites):"), fra1);
  lbl2->setGeometry(TwipRect(240, 750, 1695, 255));
  lbl1 = new QLabel(QStringLiteral("Rows (Species):"), fra1);
  lbl1->setGeometry(TwipRect(240, 240, 1935, 255));
  txtCols = new QLineEdit(QStringLiteral("20"), fra1);
  txtCols->setGeometry(TwipRect(1920, 665, 555, 360));
  txtRows = new QLineEdit(QStringLiteral("20"), fra1);
  txtRows->setGeometry(TwipRect(1920, 150, 555, 360));
  // Only the labels and boxes take this font; the buttons keep the default font.
  for (QWidget* w : std::initializer_list<QWidget*>{lbl1, lbl2, txtRows, txtCols}) w->setFont(font);

  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setGeometry(TwipRect(1680, 1665, 975, 375));

  setTabOrder(cmdOK, txtCols);
  setTabOrder(txtCols, txtRows);
  setTabOrder(txtRows, cmdCancel);
  // With OK focused first, neither box has its text selected until the user moves into it.
  cmdOK->setFocus();

  // Lets eventFilter see each box's FocusIn, so that it can select the box's text.
  txtRows->installEventFilter(this);
  txtCols->installEventFilter(this);
  connect(cmdOK, &QPushButton::clicked, this, &frmResizeMatrix::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmResizeMatrix::cmdCancel_Click);
}

// Form_Load runs before exec, so the boxes already hold the main window's texts when the dialog
// appears.
void frmResizeMatrix::ShowModal(frmMain& main) {
  frmResizeMatrix dialog(main);
  dialog.Form_Load();
  dialog.exec();
}

void frmResizeMatrix::Form_Load() {
  txtRows->setText(mMain.txtRows->text());
  txtCols->setText(mMain.txtCols->text());
  // When the window did not keep its design width, the picture is dropped, and paintEvent draws
  // only the outline.
  if (width() != kDesignWidth) mPicture = QPixmap();
}

void frmResizeMatrix::cmdOK_Click() {
  const DimensionEntries checked = CheckDimensionEntries(txtRows->text(), txtCols->text());
  // A box is set only when its text differs, so a box that is already correct is left untouched.
  if (txtRows->text() != checked.Rows) txtRows->setText(checked.Rows);
  if (txtCols->text() != checked.Cols) txtCols->setText(checked.Cols);
  // On a failed check the dialog stays open, with the boxes showing whatever the check rewrote.
  if (!checked.Error.isEmpty()) {
    mMain.GetPlatform().Messages.Show(this, checked.Error, kTitle, MessageBoxes::Buttons::Ok);
    return;
  }

  setCursor(Qt::WaitCursor);
  mMain.txtRows->setText(txtRows->text());
  mMain.txtCols->setText(txtCols->text());
  try {
    // If GridResize throws, GridFrameResize is skipped. The main window's boxes already hold the
    // new texts either way.
    mMain.GridResize();
    mMain.GridFrameResize();
  } catch (const std::exception& error) {
    // A failure must not escape into the event loop; the user can try again.
    unsetCursor();
    mMain.GetPlatform().Messages.Show(
        this, QStringLiteral("The matrix could not be resized: ") + QString::fromUtf8(error.what()),
        kTitle, MessageBoxes::Buttons::Ok);
    return;
  }
  unsetCursor();
  // Even a successful OK ends as Rejected, so the result of exec never tells OK from Cancel.
  Unload();
}

void frmResizeMatrix::cmdCancel_Click() { Unload(); }

void frmResizeMatrix::Unload() { done(QDialog::Rejected); }

void frmResizeMatrix::SelectAllText(QLineEdit* box) { box->setSelection(0, box->text().size()); }

void frmResizeMatrix::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!mPicture.isNull()) painter.drawPixmap(0, 0, mPicture);
  painter.setPen(kShapeColour);
  // 225 twips is 15 px, one pixel outside fra1 at 16 px. Adjusting the 187-by-81 px rect down by
  // one keeps the outline one pixel around the frame on every side, since QPainter's one-pixel
  // outline spans width plus one.
  painter.drawRect(TwipRect(225, 225, 2805, 1215).adjusted(0, 0, -1, -1));
}

void frmResizeMatrix::keyPressEvent(QKeyEvent* event) {
  // No key is bound to Cancel.
  if (event->key() == Qt::Key_Escape) {
    // Returning here keeps Escape from QDialog's handler, which would call reject() and so cancel.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool frmResizeMatrix::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // Selects a box's whole text on any focus-in, whether by Tab or by a click.
    if (auto* box = qobject_cast<QLineEdit*>(watched)) SelectAllText(box);
  }
  // The event is passed on, so the box still receives its focus.
  return QDialog::eventFilter(watched, event);
}

// Closing the dialog any other way is Cancel.
void frmResizeMatrix::reject() { cmdCancel_Click(); }

}  // namespace veltu
