/*
 * Runs the options dialog, which edits four RunSettings values through four text boxes. ShowModal
 * shows it application-modal and returns at once. OK hides it and runs EntriesPass, which checks
 * the numbers in a fixed order and stops at the first refusal. On a pass, the values are converted
 * with OptionValue and written, the iterations as their tenth, and the dialog closes and deletes
 * itself. On a refusal, ComeBackModeless shows the dialog again without an owner, and
 * sModelessDialog points at it so that a later ShowModal raises it instead of building another.
 */
#include "frmAdvanced.h"

#include "CheckedMath.h"
#include "NumberText.h"
#include "VeltuError.h"
#include "WindowLook.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace veltu {

namespace {

const QString kTitle = QStringLiteral("Veltu Error");
const QString kError10 =
    QStringLiteral("Error 10: Number of iterations must be an integer greater than 0.");
const QString kWarning11 = QStringLiteral(
    "Warning: Simulating with fewer than 100 iterations may yield unreliable results. "
    "Continue? (Error 11)");
const QString kError12 = QStringLiteral("Error 12: Random seed must be an integer greater than 0");
const QString kWarning13 = QStringLiteral(
    "Warning: Fewer than 25000 iterations for the hypothesis test may yield unreliable "
    "results. Continue? (Error 13)");
const QString kError14PerDistribution =
    QStringLiteral("Error 14: Number per distribution cannot exceed 2147483647.");
const QString kError14Seed = QStringLiteral("Error 14: Random seed cannot exceed 2147483647.");
const QString kError14Iterations =
    QStringLiteral("Error 14: Number of iterations cannot exceed 2147483645.");

// The face colour behind the groups, the same as the main window's frames.
const QColor kFrameColour(207, 205, 199);
const QColor kShapeColour(64, 64, 64);
// The two outlines are one pixel larger on every side than the groups, which Group places at (16,
// 28) and (16, 128) with size 239 x 68.
const QRect kShape1(15, 27, 241, 70);
const QRect kShp1(15, 127, 241, 70);

// The only dialog left open without owner after a rejected entry, if any.
QPointer<frmAdvanced> sModelessDialog;


// A borderless group filled with the face colour; without autoFillBackground the palette's Window
// colour would not be painted.
QFrame* Group(QWidget* parent, int left, int top) {
  auto* frame = new QFrame(parent);
  frame->setFrameShape(QFrame::NoFrame);
  frame->setAutoFillBackground(true);
  QPalette palette = frame->palette();
  palette.setColor(QPalette::Window, kFrameColour);
  frame->setPalette(palette);
  frame->setGeometry(left, top, 239, 68);
  return frame;
}

QLabel* Caption(const QString& text, QWidget* parent, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->move(left, top);
  label->adjustSize();
  return label;
}

QLineEdit* Box(const QString& text, QWidget* parent, int left, int top) {
  auto* box = new QLineEdit(text, parent);
  box->setGeometry(left, top, 53, 19);
  return box;
}

}  // namespace

std::optional<std::int32_t> OptionValue(double number) {
  try {
    // ToInt32 raises VeltuError for a number outside 32 bits; that error alone becomes an empty
    // result, and any other exception passes on.
    return ToInt32(number);
  } catch (const VeltuError&) {
    return std::nullopt;
  }
}

std::int32_t TenthOfIterations(std::int32_t iterations) {
  std::int32_t tenth = iterations / 10;
  const std::int32_t rest = iterations % 10;
  // Integer division truncates toward zero, so rest has the sign of iterations. 26 gives 2 and 6,
  // raised to 3; -35 gives -3 and -5, and -3 is odd, so the result is -4.
  if (rest > 5 || (rest == 5 && tenth % 2 != 0)) ++tenth;
  if (rest < -5 || (rest == -5 && tenth % 2 != 0)) --tenth;
  return tenth;
}

frmAdvanced::frmAdvanced(RunSettings& settings, Platform platform, QWidget* owner)
    : QDialog(owner), mSettings(settings), mPlatform(platform) {
  setWindowTitle(QStringLiteral("Veltu -- Options"));
  setFixedSize(kDesignWidth, kDesignHeight);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSizeF(8.25);
  setFont(font);
  mPicture = QPixmap(QStringLiteral(":/pictures/advanced.png"));

  lbl4 = WhiteHeading(QStringLiteral("Hypothesis Test"), this, 24, 8);
  Frame1 = Group(this, 16, 28);
  lbl5 = Caption(QStringLiteral("Number of Iterations:"), Frame1, 16, 8);
  txt3 = Box(QStringLiteral("100000"), Frame1, 168, 8);
  lbl6 = Caption(QStringLiteral("Random Seed:"), Frame1, 16, 40);
  txt4 = Box(QStringLiteral("0"), Frame1, 168, 40);

  lbl3 = WhiteHeading(QStringLiteral("Simulated Matrices"), this, 24, 112);
  fra1 = Group(this, 16, 128);
  lbl1 = Caption(QStringLiteral("Number per Distribution:"), fra1, 16, 8);
  txt1 = Box(QStringLiteral("100"), fra1, 168, 8);
  lbl2 = Caption(QStringLiteral("Random Seed:"), fra1, 16, 40);
  txt2 = Box(QStringLiteral("0"), fra1, 168, 40);

  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setGeometry(88, 213, 73, 25);
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setGeometry(169, 213, 73, 25);

  // Tab order runs OK, Cancel, the two simulated-matrices boxes, then the test seed before the
  // test iterations.
  setTabOrder(cmdOK, cmdCancel);
  setTabOrder(cmdCancel, txt1);
  setTabOrder(txt1, txt2);
  setTabOrder(txt2, txt4);
  setTabOrder(txt4, txt3);
  cmdOK->setFocus();

  // Each box selects all its text when it gains focus, through eventFilter.
  for (QLineEdit* box : {txt1, txt2, txt3, txt4}) box->installEventFilter(this);
  connect(cmdOK, &QPushButton::clicked, this, &frmAdvanced::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmAdvanced::cmdCancel_Click);
}

frmAdvanced* frmAdvanced::ShowModal(RunSettings& settings, Platform platform, QWidget* owner) {
  // A visible dialog left open after a refusal is raised and returned instead of a second one
  // being built.
  if (!sModelessDialog.isNull() && sModelessDialog->isVisible()) {
    sModelessDialog->raise();
    sModelessDialog->activateWindow();
    return sModelessDialog.data();
  }
  auto* dialog = new frmAdvanced(settings, platform, owner);
  dialog->Form_Load();
  // show is used here, not exec: the dialog blocks the program's other windows while it is open,
  // yet this call returns at once.
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->show();
  return dialog;
}

void frmAdvanced::Form_Load() {
  // A zero setting means none was entered, and the box keeps the default text the constructor gave
  // it.
  if (mSettings.MatricesPerDistribution != 0) {
    txt1->setText(QString::number(mSettings.MatricesPerDistribution));
  }
  if (mSettings.SimulationSeed != 0) txt2->setText(QString::number(mSettings.SimulationSeed));
  if (mSettings.TestIterations != 0) {
    // Widened: a stored tenth above 214748364 would not fit again in 32 bits.
    txt3->setText(QString::number(std::int64_t{mSettings.TestIterations} * 10));
  }
  if (mSettings.TestSeed != 0) txt4->setText(QString::number(mSettings.TestSeed));
  if (width() != kDesignWidth) mPicture = QPixmap();
}

void frmAdvanced::cmdOK_Click() {
  // The dialog stays hidden while the checks run. A refusal shows it again through
  // ComeBackModeless; a pass closes it through Unload.
  hide();
  if (!EntriesPass()) {
    ComeBackModeless();
    return;
  }
  // The checks have made sure that every conversion fits.
  mSettings.MatricesPerDistribution = *OptionValue(LeadingNumber(txt1->text()));
  mSettings.SimulationSeed = *OptionValue(LeadingNumber(txt2->text()));
  // The iterations are stored as a tenth: an entry of 100000 is stored as 10000.
  mSettings.TestIterations = TenthOfIterations(*OptionValue(LeadingNumber(txt3->text())));
  mSettings.TestSeed = *OptionValue(LeadingNumber(txt4->text()));
  Unload();
}

void frmAdvanced::cmdCancel_Click() { Unload(); }

bool frmAdvanced::EntriesPass() {
  const double perDistribution = LeadingNumber(txt1->text());
  const double simulationSeed = LeadingNumber(txt2->text());
  const double iterations = LeadingNumber(txt3->text());
  const double testSeed = LeadingNumber(txt4->text());

  // The sign checks come first, then the size checks. 0 is refused for the two counts but allowed
  // for the seeds. A No to either warning refuses the entries without a further message.
  if (perDistribution <= 0) return ShowError(kError10);
  if (perDistribution < 100 && !AskToContinue(kWarning11)) return false;
  if (simulationSeed < 0) return ShowError(kError12);
  if (iterations <= 0) return ShowError(kError10);
  if (iterations < 25000 && !AskToContinue(kWarning13)) return false;
  if (testSeed < 0) return ShowError(kError12);

  // Entries too large to be stored are refused rather than left to fail at
  // the conversion; the iterations are also shown again times ten.
  if (!OptionValue(perDistribution)) return ShowError(kError14PerDistribution);
  if (!OptionValue(simulationSeed)) return ShowError(kError14Seed);
  const auto iterationsValue = OptionValue(iterations);
  // Worked limit: 2147483645 has tenth 214748364 (rest 5, tenth even), which shows again as
  // 2147483640. 2147483646 rounds up to 214748365, whose tenfold no longer fits in 32 bits.
  if (!iterationsValue || *iterationsValue > kMaxIterationsEntry) {
    return ShowError(kError14Iterations);
  }
  if (!OptionValue(testSeed)) return ShowError(kError14Seed);
  return true;
}

bool frmAdvanced::ShowError(const QString& text) {
  // Messages are owned by the parent widget: the main window at first, and no window once
  // ComeBackModeless has removed the owner.
  mPlatform.Messages.Show(parentWidget(), text, kTitle, MessageBoxes::Buttons::Ok);
  return false;
}

bool frmAdvanced::AskToContinue(const QString& text) {
  return mPlatform.Messages.Show(parentWidget(), text, kTitle, MessageBoxes::Buttons::YesNo) ==
         MessageBoxes::Answer::Yes;
}

void frmAdvanced::ComeBackModeless() {
  // Without owner the main window stays usable and can even close while the
  // entries are corrected; the dialog then keeps the program running.
  const QPoint where = pos();
  // The position is saved before the parent is removed and restored afterwards, so the dialog
  // stays where it was on screen. Delete-on-close frees it when it is finally closed, which also
  // empties the QPointer.
  setParent(nullptr, windowFlags());
  setWindowModality(Qt::NonModal);
  setAttribute(Qt::WA_DeleteOnClose);
  move(where);
  show();
  sModelessDialog = this;
}

void frmAdvanced::Unload() {
  // The flag stops a second Unload from closing the dialog again once it is on its way out.
  if (mUnloaded) return;
  mUnloaded = true;
  setAttribute(Qt::WA_DeleteOnClose);
  // A close, not a hide, so that the program ends if this was its last window.
  close();
}

void frmAdvanced::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!mPicture.isNull()) painter.drawPixmap(0, 0, mPicture);
  painter.setPen(kShapeColour);
  painter.drawRect(kShape1.adjusted(0, 0, -1, -1));
  painter.drawRect(kShp1.adjusted(0, 0, -1, -1));
}

void frmAdvanced::closeEvent(QCloseEvent* event) {
  // Closing the dialog any other way is Cancel.
  mUnloaded = true;
  // Every close is accepted and frees the dialog. Only OK writes the settings, so any other close
  // leaves them as they were.
  setAttribute(Qt::WA_DeleteOnClose);
  event->accept();
}

void frmAdvanced::keyPressEvent(QKeyEvent* event) {
  // No key is bound to Cancel.
  if (event->key() == Qt::Key_Escape) {
    // Escape is consumed here, so QDialog never turns it into reject.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Any reject goes the way of Cancel: Unload, with the settings left unchanged.
void frmAdvanced::reject() { cmdCancel_Click(); }

bool frmAdvanced::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // Only line edits react; the event is then handed to QDialog's own filter rather than consumed
    // here.
    if (auto* box = qobject_cast<QLineEdit*>(watched)) box->selectAll();
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace veltu
