/*
 * Builds and drives the main window, where a presence-absence matrix is entered, a null hypothesis
 * and its assumptions are chosen, and a Run is started. The constructor lays the controls on a
 * FormSurface that paints the background picture, builds the menus and has the grid read its
 * design values. Form_Load then clears the matrix, shows the window and sets the start-up choices.
 * The hypothesis options enable and clear the assumption boxes that would contradict them, and
 * ReadHypothesisChoices collects the result. Every close request passes through Form_QueryUnload
 * and one reused frmConfirmExit window, and mExitConfirmed prevents a second ask once Yes has been
 * given.
 */
#include "frmMain.h"

#include "CheckedMath.h"
#include "Grid.h"
#include "Help_Procedures.h"
#include "MatrixFile_Procedures.h"
#include "NumberText.h"
#include "RunController.h"
#include "SparseArray.h"
#include "VeltuError.h"
#include "WindowLook.h"
#include "frmAbout.h"
#include "frmAdvanced.h"
#include "frmConfirmExit.h"
#include "frmResizeMatrix.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace veltu {

namespace {

const QColor kControlColor(207, 205, 199);
const QColor kShapeColor(64, 64, 64);

const QString kNullTip = QStringLiteral("Enter the null hypothesis of that you would like to test.");
const QString kAlternativeTip =
    QStringLiteral("The alternative hypothesis is the complement of the null hypothesis.");
const QString kAssumptionTip =
    QStringLiteral("Check the assumptions that are appropriate for data set being analyzed.");
const QString kRunTip = QStringLiteral(
    "Click Run to measure error rates, robustness, and bias.   Click Advanced Options for "
    "additional options.");


// The window's inner area: paints the background picture until it is removed.
class FormSurface : public QWidget {
 public:
  // Loads the background picture at construction; RemovePicture drops it for good and repaints.
  explicit FormSurface(QWidget* parent)
      : QWidget(parent), mPicture(QStringLiteral(":/pictures/main.png")) {}
  void RemovePicture() {
    mPicture = QPixmap();
    update();
  }
  bool HasPicture() const { return !mPicture.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    // With no picture nothing is drawn here; the surface does not fill itself otherwise.
    if (mPicture.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, mPicture);
  }

 private:
  QPixmap mPicture;
};

// An option button that can be left with none of its group selected.
void Deselect(QRadioButton* option) {
  if (!option->isChecked()) return;
  // A checked auto-exclusive button cannot be unchecked directly. Exclusivity is lifted for the
  // change and then restored, so user clicks stay exclusive; an unchecked button is left alone.
  option->setAutoExclusive(false);
  option->setChecked(false);
  option->setAutoExclusive(true);
}

void Paint(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  // Both the Window and the Button roles get the colour, and autoFillBackground makes the widget
  // paint it.
  palette.setColor(QPalette::Button, color);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}


QFrame* Group(QWidget* parent, const QRect& rect, const QString& tip) {
  auto* frame = new QFrame(parent);
  frame->setFrameShape(QFrame::NoFrame);
  frame->setGeometry(rect);
  Paint(frame, kControlColor);
  frame->setToolTip(tip);
  return frame;
}

// A decorative outline that takes no mouse input.
QFrame* Outline(QWidget* parent, const QRect& rect, const QColor& color) {
  auto* shape = new QFrame(parent);
  shape->setFrameShape(QFrame::Box);
  shape->setFrameShadow(QFrame::Plain);
  shape->setLineWidth(1);
  QPalette palette = shape->palette();
  palette.setColor(QPalette::WindowText, color);
  shape->setPalette(palette);
  shape->setGeometry(rect);
  shape->setAttribute(Qt::WA_TransparentForMouseEvents);
  return shape;
}

// Grows the rectangle by one pixel on every side: nullRect (32, 311, 289, 103) becomes (31, 310,
// 291, 105), so the outline frames the group without covering it.
QRect Around(const QRect& rect) { return rect.adjusted(-1, -1, 1, 1); }

}  // namespace

frmMain::frmMain(ProgramState& state, Platform platform, QWidget* parent)
    : QMainWindow(parent),
      mState(state),
      mPlatform(platform),
      mGridDesign({{QStringLiteral("GridRows"), QStringLiteral("21")},
                   {QStringLiteral("GridCols"), QStringLiteral("21")}}) {
  setWindowTitle(QStringLiteral("Veltu"));
  setWindowIcon(QIcon(QStringLiteral(":/pictures/veltu_icon.png")));

  auto* surface = new FormSurface(this);
  surface->setFixedSize(kDesignWidth, kDesignHeight);
  setCentralWidget(surface);
  // mGridDesign holds the property values the grid reads. ReadProperties needs grd1, so it comes
  // after BuildControls.
  BuildControls(surface);
  BuildMenus();

  // The window is loaded: the grid reads its saved design.
  grd1->ReadProperties(mGridDesign);

  // The window's size is settled before centring, because the centre depends on rect().
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

frmMain::~frmMain() = default;

void frmMain::BuildControls(QWidget* surface) {
  // Stacking follows creation: the dimension boxes lie under the grid.
  txtRows = new QLineEdit(QStringLiteral("20"), surface);
  // The boxes keep the dimensions as text. GridResize compares them with the grid's size, and
  // SetRunVariables takes NumSpecies and NumSites from them.
  txtRows->setGeometry(400, 95, 25, 19);
  txtCols = new QLineEdit(QStringLiteral("20"), surface);
  txtCols->setGeometry(440, 95, 25, 19);
  // Storage only: never shown, not even beside a grid too small to cover
  // them, and out of the keyboard's reach.
  for (QLineEdit* box : {txtRows, txtCols}) {
    box->setFocusPolicy(Qt::NoFocus);
    box->setVisible(false);
  }

  // shp1 frames the grid at design size; GridFrameResize later moves it to one pixel around the
  // grid's printed area.
  shp1 = Outline(surface, QRect(31, 38, 618, 238), Qt::black);
  const QRect nullRect(32, 311, 289, 103);
  const QRect alternativeRect(32, 455, 289, 41);
  const QRect testRect(32, 535, 289, 41);
  const QRect assumptionRect(360, 311, 289, 185);
  const QRect analysisRect(360, 535, 289, 41);
  shp2 = Outline(surface, Around(nullRect), kShapeColor);
  shp3 = Outline(surface, Around(alternativeRect), kShapeColor);
  shp4 = Outline(surface, Around(testRect), kShapeColor);
  shp5 = Outline(surface, Around(assumptionRect), kShapeColor);
  shp6 = Outline(surface, Around(analysisRect), kShapeColor);
  shp7 = Outline(surface, QRect(16, 8, 646, 592), kShapeColor);
  // lin1 is a one-pixel line painted in the control colour; like the outlines, it lets mouse input
  // through.
  lin1 = new QFrame(surface);
  lin1->setGeometry(32, 283, 617, 1);
  Paint(lin1, kControlColor);
  lin1->setAttribute(Qt::WA_TransparentForMouseEvents);

  fra1 = new QFrame(surface);
  fra1->setFrameShape(QFrame::NoFrame);
  // fra1 is created before the grid, so it lies under it and fills the control colour behind it;
  // GridFrameResize sizes it to the printed grid.
  fra1->setGeometry(32, 39, 616, 236);
  Paint(fra1, kControlColor);

  grd1 = new Grid(surface);
  grd1->setGeometry(32, 39, 617, 237);
  // Mouse moves over the grid set its tooltip by region, in grd1_MouseMove.
  connect(grd1, &Grid::MouseMove, this, &frmMain::grd1_MouseMove);

  lbl1 = new QLabel(QStringLiteral("Presence-Absence Matrix"), surface);
  {
    QPalette palette = lbl1->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    lbl1->setPalette(palette);
    QFont font = lbl1->font();
    font.setBold(true);
    lbl1->setFont(font);
  }
  lbl1->setGeometry(40, 15, 609, 25);
  lbl1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  lbl2 = WhiteHeading(QStringLiteral("Null Hypothesis"), surface, 40, 291);
  lbl3 = WhiteHeading(QStringLiteral("Alternative Hypothesis"), surface, 40, 435);
  lbl6 = WhiteHeading(QStringLiteral("Hypothesis Test"), surface, 41, 515);
  lbl4 = WhiteHeading(QStringLiteral("Assumptions"), surface, 368, 291);
  lbl5 = WhiteHeading(QStringLiteral("Analysis"), surface, 368, 515);

  fra2 = Group(surface, nullRect, kNullTip);
  // Radio buttons are auto-exclusive within their parent. optH01 to optH03 in fra2 form one group,
  // and the three proportions in fra6 form another.
  auto option = [](QWidget* parent, const QString& text, const QRect& rect, const QString& tip) {
    auto* button = new QRadioButton(text, parent);
    button->setGeometry(rect);
    button->setToolTip(tip);
    return button;
  };
  optH01 = option(fra2, QStringLiteral("No Interactions Between Species"), QRect(16, 16, 257, 20),
                  kNullTip);
  optH02 = option(fra2, QStringLiteral("Sites Equivalent"), QRect(16, 40, 257, 20), kNullTip);
  optH03 = option(fra2, QStringLiteral("Species Equivalent"), QRect(16, 64, 257, 20), kNullTip);
  connect(optH01, &QRadioButton::clicked, this, [this] { optH01_Click(); });
  connect(optH02, &QRadioButton::clicked, this, [this] { optH02_Click(); });
  connect(optH03, &QRadioButton::clicked, this, [this] { optH03_Click(); });

  fra3 = Group(surface, alternativeRect, kAlternativeTip);
  txtHA = new QLineEdit(fra3);
  // Read-only: the alternative hypothesis is written by the null-hypothesis handlers.
  txtHA->setReadOnly(true);
  txtHA->setGeometry(16, 10, 257, 21);
  txtHA->setToolTip(kAlternativeTip);

  fra7 = Group(surface, testRect, kRunTip);
  lblStatistic = new QLabel(QStringLiteral("Statistic:"), fra7);
  lblStatistic->setAutoFillBackground(true);
  lblStatistic->setGeometry(16, 10, 64, 21);
  cboStatistic = new QComboBox(fra7);
  cboStatistic->addItems({QStringLiteral("C-Score"), QStringLiteral("Number of Checkerboards"),
                          QStringLiteral("Number of Combinations"), QStringLiteral("V-Ratio")});
  cboStatistic->setCurrentIndex(-1);  // start-up selects "C-Score"
  cboStatistic->setGeometry(88, 9, 185, 23);
  // Neither shows its frame's tooltip.
  lblStatistic->installEventFilter(this);
  cboStatistic->installEventFilter(this);

  fra4 = Group(surface, assumptionRect, kAssumptionTip);
  auto box = [](QWidget* parent, const QString& text, const QRect& rect) {
    auto* check = new QCheckBox(text, parent);
    check->setGeometry(rect);
    check->setToolTip(kAssumptionTip);
    // Every assumption box starts disabled; choosing a null hypothesis enables those that fit it.
    check->setEnabled(false);
    return check;
  };
  chkAIn = box(fra4, QStringLiteral("Interactions Between Species:"), QRect(16, 16, 257, 20));
  fra6 = new QGroupBox(QStringLiteral("Proportion of Species Interacting"), fra4);
  fra6->setGeometry(32, 47, 225, 57);
  fra6->setToolTip(kAssumptionTip);
  fra6->setEnabled(false);
  optAIn0 = option(fra6, QStringLiteral("0%"), QRect(16, 26, 60, 20), kAssumptionTip);
  optAIn50 = option(fra6, QStringLiteral("50%"), QRect(80, 26, 60, 20), kAssumptionTip);
  optAIn100 = option(fra6, QStringLiteral("100%"), QRect(144, 26, 70, 20), kAssumptionTip);
  // The proportion options stay disabled until chkAIn is checked, in chkAIn_Click.
  for (QRadioButton* proportion : {optAIn0, optAIn50, optAIn100}) proportion->setEnabled(false);
  chkASiEq = box(fra4, QStringLiteral("Sites Equivalent"), QRect(16, 112, 257, 20));
  // Because chkAIn is connected through toggled, optH01_Click's setChecked(false) also runs
  // chkAIn_Click when the box was checked.
  chkASpEq = box(fra4, QStringLiteral("Species Equivalent"), QRect(16, 144, 257, 20));
  // Runs on every change of the value, by the user or by code.
  connect(chkAIn, &QCheckBox::toggled, this, [this] { chkAIn_Click(); });

  fra5 = Group(surface, analysisRect, kRunTip);
  cmdRun = new QPushButton(QStringLiteral("Run"), fra5);
  cmdRun->setGeometry(40, 8, 81, 25);
  cmdRun->setToolTip(kRunTip);
  cmdOptions = new QPushButton(QStringLiteral("Advanced Options..."), fra5);
  cmdOptions->setGeometry(152, 8, 121, 25);
  cmdOptions->setToolTip(kRunTip);
  connect(cmdRun, &QPushButton::clicked, this, [this] { cmdRun_Click(); });
  connect(cmdOptions, &QPushButton::clicked, this, [this] { cmdOptions_Click(); });
  // Enter presses the button that has the focus, as Space does; start-up
  // leaves the focus on Run.
  cmdRun->installEventFilter(this);
  cmdOptions->installEventFilter(this);
}

void frmMain::BuildMenus() {
  QMenuBar* bar = menuBar();

  mnuFile = bar->addMenu(QStringLiteral("&File"));
  mnuFileOpen = mnuFile->addAction(QStringLiteral("&Open Matrix..."));
  mnuFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  mnuFileSave = mnuFile->addAction(QStringLiteral("&Save Matrix..."));
  mnuFileSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  mnuMatrixDivider = mnuFile->addSeparator();
  mnuFileExit = mnuFile->addAction(QStringLiteral("E&xit"));
  connect(mnuFileOpen, &QAction::triggered, this, [this] { mnuFileOpen_Click(); });
  connect(mnuFileSave, &QAction::triggered, this, [this] { mnuFileSave_Click(); });
  connect(mnuFileExit, &QAction::triggered, this, [this] { mnuFileExit_Click(); });

  mnuMatrix = bar->addMenu(QStringLiteral("&Matrix"));
  mnuMatrixDimensions = mnuMatrix->addAction(QStringLiteral("Matrix Dimensions..."));
  mnuMatrixHeaders = mnuMatrix->addAction(QStringLiteral("Headers Locked for Editing"));
  mnuMatrixHeaders->setCheckable(true);
  // Checked at start: the headers start locked. mnuMatrixHeaders_Click flips this mark together
  // with the grid's header editing.
  mnuMatrixHeaders->setChecked(true);
  mnuMatrixClear = mnuMatrix->addAction(QStringLiteral("Clear All"));
  connect(mnuMatrixDimensions, &QAction::triggered, this, [this] { mnuMatrixDimensions_Click(); });
  // The handler toggles the mark itself, so the toolkit's own toggle is undone first.
  connect(mnuMatrixHeaders, &QAction::triggered, this, [this](bool checked) {
    mnuMatrixHeaders->setChecked(!checked);
    mnuMatrixHeaders_Click();
  });
  connect(mnuMatrixClear, &QAction::triggered, this, [this] { mnuMatrixClear_Click(); });

  mnuAnalysis = bar->addMenu(QStringLiteral("&Analysis"));
  mnuAnalysisOptions = mnuAnalysis->addAction(QStringLiteral("Advanced Options..."));
  mnuAnalysisDivider = mnuAnalysis->addSeparator();
  mnuAnalysisRun = mnuAnalysis->addAction(QStringLiteral("Run"));
  connect(mnuAnalysisOptions, &QAction::triggered, this, [this] { mnuAnalysisOptions_Click(); });
  connect(mnuAnalysisRun, &QAction::triggered, this, [this] { mnuAnalysisRun_Click(); });

  mnuHelp = bar->addMenu(QStringLiteral("&Help"));
  mnuHelpHelp = mnuHelp->addAction(QStringLiteral("Veltu &Help"));
  mnuHelpHelp->setShortcut(QKeySequence(Qt::Key_F1));
  mnuHelpDivider = mnuHelp->addSeparator();
  mnuHelpAbout = mnuHelp->addAction(QStringLiteral("&About Veltu"));
  connect(mnuHelpHelp, &QAction::triggered, this, [this] { mnuHelpHelp_Click(); });
  connect(mnuHelpAbout, &QAction::triggered, this, [this] { mnuHelpAbout_Click(); });
}

HypothesisChoices frmMain::ReadHypothesisChoices() const {
  HypothesisChoices choices;
  // Only the first checked option counts, in order 1 to 3; with none checked, NullHypothesisCode
  // keeps its default.
  if (optH01->isChecked()) {
    choices.NullHypothesisCode = 1;
  } else if (optH02->isChecked()) {
    choices.NullHypothesisCode = 2;
  } else if (optH03->isChecked()) {
    choices.NullHypothesisCode = 3;
  }
  choices.chkASiEq = chkASiEq->isChecked();
  choices.chkASpEq = chkASpEq->isChecked();
  choices.chkAIn = chkAIn->isChecked();
  // The proportions are read only while chkAIn is checked; otherwise they keep their defaults.
  if (choices.chkAIn) {
    choices.optAIn0 = optAIn0->isChecked();
    choices.optAIn50 = optAIn50->isChecked();
    choices.optAIn100 = optAIn100->isChecked();
  }
  return choices;
}

frmConfirmExit* frmMain::ConfirmExitWindow() const { return mConfirmExit; }

// The central widget is the FormSurface set in the constructor, which is what the static_cast
// relies on.
bool frmMain::HasBackgroundPicture() const {
  return static_cast<const FormSurface*>(centralWidget())->HasPicture();
}

void frmMain::Form_Load() {
  // Clearing first writes header names for the grid's current rows and columns before the window
  // appears.
  mnuMatrixClear_Click();
  show();
  // The focus starts on Run, where Enter presses it through eventFilter.
  cmdRun->setFocus();
  cboStatistic->setCurrentText(QStringLiteral("C-Score"));
  // Relative paths then resolve against the program's own folder.
  QDir::setCurrent(QCoreApplication::applicationDirPath());
  if (centralWidget()->width() != kDesignWidth) {
    static_cast<FormSurface*>(centralWidget())->RemovePicture();
  }
  // Below 9825 twips of screen height only a warning is shown, and loading goes on.
  if (mPlatform.Screen.HeightInTwips() < 9825) {
    mPlatform.Messages.Show(
        this,
        QStringLiteral(
            "Error 06: Increasing the resolution of your monitor may improve the display of Veltu."),
        QStringLiteral("Veltu Error"), MessageBoxes::Buttons::Ok);
  }
}

void frmMain::mnuMatrixClear_Click() {
  // Builds a fresh array holding only the headers: "Species" at (0, 0), "Sp1" to "SpN" down column
  // 0, and "Site1" to "SiteM" along row 0. Every data cell is left unstored, which counts as 0.
  // With 3 rows the names are Sp1, Sp2 and Sp3.
  setCursor(Qt::WaitCursor);
  SparseArray cells;
  cells.sValue(0, 0, QStringLiteral("Species"));
  const std::int32_t rows = grd1->Rows();
  for (std::int32_t i = 1; i <= rows; ++i) cells.sValue(i, 0, QStringLiteral("Sp%1").arg(i));
  const std::int32_t cols = grd1->Cols();
  for (std::int32_t j = 1; j <= cols; ++j) cells.sValue(0, j, QStringLiteral("Site%1").arg(j));
  grd1->SetMatrix(cells, 0, 0);
  unsetCursor();
}

void frmMain::optH01_Click() {
  // Testing for no interactions rules out assuming interactions: chkAIn is cleared and disabled,
  // and the site and species assumptions are enabled.
  txtHA->setText(QStringLiteral("Interactions Between Species"));
  chkASiEq->setEnabled(true);
  chkASpEq->setEnabled(true);
  chkAIn->setEnabled(false);
  chkAIn->setChecked(false);
  // The proportions are cleared here even when chkAIn was already unchecked; in that case no
  // toggled signal ran chkAIn_Click.
  Deselect(optAIn0);
  Deselect(optAIn100);
  Deselect(optAIn50);
}

void frmMain::optH02_Click() {
  // Taking sites equivalent as the null rules out assuming it: chkASiEq is disabled and cleared,
  // while chkAIn keeps its state.
  txtHA->setText(QStringLiteral("Sites Non-equivalent"));
  chkASpEq->setEnabled(true);
  chkAIn->setEnabled(true);
  chkASiEq->setEnabled(false);
  chkASiEq->setChecked(false);
}

void frmMain::optH03_Click() {
  // The mirror of optH02_Click, for species.
  txtHA->setText(QStringLiteral("Species Non-equivalent"));
  chkASiEq->setEnabled(true);
  chkAIn->setEnabled(true);
  chkASpEq->setEnabled(false);
  chkASpEq->setChecked(false);
}

void frmMain::chkAIn_Click() {
  // Checking selects 0% as the starting proportion; unchecking clears all three and disables them
  // with their group.
  if (chkAIn->isChecked()) {
    fra6->setEnabled(true);
    optAIn100->setEnabled(true);
    optAIn50->setEnabled(true);
    optAIn0->setEnabled(true);
    optAIn0->setChecked(true);
  } else {
    fra6->setEnabled(false);
    Deselect(optAIn100);
    Deselect(optAIn50);
    Deselect(optAIn0);
    optAIn100->setEnabled(false);
    optAIn50->setEnabled(false);
    optAIn0->setEnabled(false);
  }
}

void frmMain::mnuMatrixHeaders_Click() {
  // The mark is flipped by hand here: a set mark is removed and EditHeaders receives 1, and a
  // removed mark is set and EditHeaders receives 0.
  if (mnuMatrixHeaders->isChecked()) {
    mnuMatrixHeaders->setChecked(false);
    grd1->EditHeaders(static_cast<std::int16_t>(1));
  } else {
    mnuMatrixHeaders->setChecked(true);
    grd1->EditHeaders(static_cast<std::int16_t>(0));
  }
}

void frmMain::grd1_MouseMove(float x, float y) {
  // Fixed thresholds: 20 is the header row's default height; 70 and 140 are
  // the positions the hints have always used, not column borders.
  if (y < 20) {
    // In the header row, x 100 clears the tip and x 200 shows the site hint; below it, x 50 shows
    // the species hint.
    grd1->SetGridToolTipText(x > 140 ? QStringLiteral("Enter names of sites here.") : QString());
  } else if (x <= 70) {
    grd1->SetGridToolTipText(QStringLiteral("Enter names of species here."));
  } else {
    grd1->SetGridToolTipText(
        QStringLiteral("Enter ones where species are present and zeroes where they are absent."));
  }
}

void frmMain::GridFrameResize() {
  // The printed size comes from the grid. For example, 400 x 200 at the grid's (32, 39) puts fra1
  // there and shp1 at (31, 38, 402, 202).
  const int width = grd1->PrintedWidth();
  const int height = grd1->PrintedHeight();
  fra1->setGeometry(grd1->x(), grd1->y(), width, height);
  shp1->setGeometry(grd1->x() - 1, grd1->y() - 1, width + 2, height + 2);
}

void frmMain::GridResize() {
  // Nothing is resized when the boxes already show the grid's size, but the caption below is
  // refreshed either way.
  if (txtRows->text() != QString::number(grd1->Rows()) ||
      txtCols->text() != QString::number(grd1->Cols())) {
    const std::int32_t oldRows = grd1->Rows();
    const std::int32_t oldCols = grd1->Cols();
    const std::int32_t rows = DimensionFromText(txtRows->text());
    const std::int32_t cols = DimensionFromText(txtCols->text());
    grd1->ResizeMatrix(rows, cols);
    SparseArray cells = grd1->GetMatrix();
    // The counts are read back from the grid after ResizeMatrix rather than taken from the boxes.
    // Names go only to rows and columns past the old counts, so existing names are kept: 20 rows
    // grown to 23 get Sp21, Sp22 and Sp23, and a shrink adds none.
    const std::int32_t newRows = grd1->Rows();
    for (std::int32_t i = oldRows + 1; i <= newRows; ++i) {
      cells.sValue(i, 0, QStringLiteral("Sp%1").arg(i));
    }
    const std::int32_t newCols = grd1->Cols();
    for (std::int32_t j = oldCols + 1; j <= newCols; ++j) {
      cells.sValue(0, j, QStringLiteral("Site%1").arg(j));
    }
    grd1->SetMatrix(cells, 0, 0);
  }
  const QString caption = lbl1->text();
  const qsizetype bracket = caption.indexOf(QLatin1Char('['));
  // Everything from the first '[' is replaced by the size, as in "Presence-Absence Matrix
  // [20,20]"; a caption with no '[' is left unchanged.
  if (bracket >= 0) {
    lbl1->setText(caption.left(bracket) + QStringLiteral("[%1,%2]").arg(grd1->Rows()).arg(grd1->Cols()));
  }
}

// The whole Run takes place inside RunFromMainWindow, which is handed this window.
void frmMain::cmdRun_Click() { RunFromMainWindow(*this); }

// Returns as soon as the dialog is shown; the dialog edits mState.Settings in place.
void frmMain::cmdOptions_Click() { frmAdvanced::ShowModal(mState.Settings, mPlatform, this); }

// The menu items go through the buttons' handlers.
void frmMain::mnuAnalysisOptions_Click() { cmdOptions_Click(); }

void frmMain::mnuAnalysisRun_Click() { cmdRun_Click(); }

void frmMain::mnuFileOpen_Click() { OpenMatrixFile(*this); }

void frmMain::mnuFileSave_Click() { SaveMatrixFile(*this); }

void frmMain::mnuMatrixDimensions_Click() { frmResizeMatrix::ShowModal(*this); }

void frmMain::mnuHelpAbout_Click() { frmAbout::ShowModal(this); }

void frmMain::mnuHelpHelp_Click() {
  ShowHelpTopic(mPlatform.Help, QStringLiteral("Veltu Help.chm"),
                QStringLiteral("Getting Started.htm"));
}

// close() raises closeEvent, so Exit asks for confirmation like any other close.
void frmMain::mnuFileExit_Click() { close(); }

void frmMain::Form_QueryUnload(std::int16_t& cancel, std::int16_t) {
  // One confirmation window is built on first need and then reused. exec blocks until a button
  // hides the window or it is closed.
  if (mConfirmExit == nullptr) mConfirmExit = new frmConfirmExit(this);
  mConfirmExit->exec();
  QString tag;
  // A window closed without a button is deleted and reads as an empty tag, so the exit is
  // cancelled.
  if (mConfirmExit->Unloaded()) {
    // Closed without a button: it is unloaded, and the tag of a fresh one is empty.
    mConfirmExit->deleteLater();
    mConfirmExit = nullptr;
  } else {
    tag = mConfirmExit->Tag();
  }
  // Only the text "Exit", set by Yes, lets the close proceed. The help windows are closed first,
  // and the flag prevents a second ask.
  if (tag == QStringLiteral("Exit")) {
    CloseAllHelp(mPlatform.Help);
    mExitConfirmed = true;
  } else {
    cancel = 1;
  }
}

void frmMain::closeEvent(QCloseEvent* event) {
  // After a confirmed exit, a repeated close event goes through without asking.
  if (!mExitConfirmed) {
    std::int16_t cancel = 0;
    Form_QueryUnload(cancel, 0);
    if (cancel != 0) {
      event->ignore();
      return;
    }
  }
  event->accept();
  // The main window's close goes ahead first; then the confirmation is unloaded.
  if (mConfirmExit != nullptr) {
    mConfirmExit->deleteLater();
    mConfirmExit = nullptr;
  }
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip && (watched == cboStatistic || watched == lblStatistic)) {
    // The tooltip event is consumed, so the frame's tooltip never appears over the statistic label
    // or list.
    return true;
  }
  if (event->type() == QEvent::KeyPress && (watched == cmdRun || watched == cmdOptions)) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter clicks the focused Run or Options button and is consumed; every other event goes to
      // the base filter.
      static_cast<QPushButton*>(watched)->click();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace veltu
