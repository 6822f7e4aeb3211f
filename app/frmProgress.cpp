#include "frmProgress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPainter>
#include <QPushButton>

#include "ProgramState.h"
#include "UpdateProgress_Procedures.h"

namespace veltu {

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr QColor kStripBackColor{128, 64, 64};
constexpr QColor kBarBackColor{207, 205, 199};

}  // namespace

ProgressPictureBox::ProgressPictureBox(QWidget* parent, const QRect& outer, const QColor& backColor,
                                       const QString& picture, const QColor& foreColor,
                                       int borderWidth)
    : QWidget(parent),
      mBackColor(backColor),
      mForeColor(foreColor),
      mPicture(picture.isEmpty() ? QPixmap() : QPixmap(picture)),
      mBorder(borderWidth) {
  setGeometry(outer);
  // The box paints all of itself, so the window need not be repainted
  // underneath it at every refresh.
  setAttribute(Qt::WA_OpaquePaintEvent);
  const QRect inner = Inner();
  mScaleWidth = static_cast<float>(inner.width() * kTwipsPerPixel);
  mScaleHeight = static_cast<float>(inner.height() * kTwipsPerPixel);
  mCanvas = QPixmap(inner.size());
}

QRect ProgressPictureBox::Inner() const {
  return rect().adjusted(mBorder, mBorder, -mBorder, -mBorder);
}

void ProgressPictureBox::Cls() {
  mDrawing = Drawing{};
  mFilledTo = 0.0;
}

void ProgressPictureBox::Print(const QString& text) { mDrawing.Text += text; }

void ProgressPictureBox::FillBox(double x1, double y1, double x2, double y2, const QColor& color) {
  const double sx = mCanvas.width() / static_cast<double>(mScaleWidth);
  const double sy = mCanvas.height() / static_cast<double>(mScaleHeight);
  const QRectF box(QPointF(x1 * sx, y1 * sy), QPointF(x2 * sx, y2 * sy));
  mDrawing.Fill = box.normalized().toRect();
  mDrawing.FillColor = color;
  mFilledTo = x2;
}

void ProgressPictureBox::RemovePicture() {
  mPicture = QPixmap();
  mCanvasValid = false;
  update();
}

void ProgressPictureBox::Refresh() {
  if (!mCanvasValid || mDrawing != mShown) update();
}

void ProgressPictureBox::Render() {
  mCanvas.fill(mBackColor);
  QPainter painter(&mCanvas);
  if (!mPicture.isNull()) painter.drawPixmap(0, 0, mPicture);
  if (!mDrawing.Fill.isEmpty()) painter.fillRect(mDrawing.Fill, mDrawing.FillColor);
  if (!mDrawing.Text.isEmpty()) {
    painter.setPen(mForeColor);
    painter.setFont(font());
    painter.drawText(mCanvas.rect().adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     mDrawing.Text);
  }
  mShown = mDrawing;
  mCanvasValid = true;
}

void ProgressPictureBox::paintEvent(QPaintEvent*) {
  if (!mCanvasValid || mDrawing != mShown) Render();
  QPainter painter(this);
  if (mBorder > 0) {
    painter.fillRect(rect(), QColor(128, 128, 128));
    painter.fillRect(rect().adjusted(mBorder, mBorder, 0, 0), Qt::white);
  }
  painter.drawPixmap(Inner().topLeft(), mCanvas);
}

frmProgress::frmProgress(ProgramState& state, const Clock& clock)
    : QDialog(nullptr), mState(state), mClock(clock), mPicture(":/pictures/progress.png") {
  setWindowTitle("Veltu Progress...");
  setFixedSize(kDesignWidth, kDesignHeight);
  setModal(false);

  pbx2 = new ProgressPictureBox(this, QRect(16, 16, 337, 17), kStripBackColor,
                                ":/pictures/progress_status.png", Qt::white, 0);
  pbxProgressBar =
      new ProgressPictureBox(this, QRect(16, 40, 337, 23), kBarBackColor, QString(), Qt::black, 1);
  pbx1 = new ProgressPictureBox(this, QRect(16, 72, 249, 17), kStripBackColor,
                                ":/pictures/progress_time.png", Qt::white, 0);
  cmdCancel = new QPushButton("Cancel", this);
  cmdCancel->setGeometry(264, 96, 81, 25);
  cmdCancel->setDefault(true);
  cmdCancel->setAutoDefault(true);
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

  Form_Load();
}

void frmProgress::Form_Load() {
  if (width() != kDesignWidth) {
    mPicture = QPixmap();
    pbx1->RemovePicture();
    pbx2->RemovePicture();
  }
}

const RunSettings& frmProgress::Settings() const { return mState.Settings; }

void frmProgress::UpdateProgress() {
  veltu::UpdateProgress(*this, mState.Settings, mClock.SecondsSinceMidnight());
  mSinceEvents.start();
}

bool frmProgress::KeepResponsive() {
  constexpr qint64 kEventIntervalMs = 100;
  // A click taken in a refresh or a repaint ends the Run at the next slice.
  if (mTag == "Cancel") return true;
  if (mSinceEvents.isValid() && mSinceEvents.elapsed() < kEventIntervalMs) return false;
  QCoreApplication::processEvents();
  mSinceEvents.start();
  return mTag == "Cancel";
}

void frmProgress::RefreshPictures() {
  pbx1->Refresh();
  pbx2->Refresh();
  pbxProgressBar->Refresh();
}

void frmProgress::Form_Paint() {
  if (mState.Settings.ProgressCount < 1) {
    setWindowTitle("Veltu Progress... P-Value");
    pbx2->Cls();
    pbx2->Print("Calculating-P-Value...");
    RefreshPictures();
    QCoreApplication::processEvents();
    // A repaint that arrives while a Cancel click is being handled must not
    // offer the button again: once clicked, Cancel stays disabled.
    if (!mCancelling) cmdCancel->setEnabled(true);
  } else {
    UpdateProgress();
  }
}

void frmProgress::cmdCancel_Click() {
  mCancelling = true;
  cmdCancel->setEnabled(false);
  pbx1->Cls();
  pbx1->Print(kEndingSimulation);
  RefreshPictures();
  QCoreApplication::processEvents();
  mTag = "Cancel";
}

void frmProgress::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (mPicture.isNull()) {
    painter.fillRect(rect(), palette().window());
  } else {
    painter.drawPixmap(0, 0, mPicture);
  }
  // The refresh lets events run, which must not happen inside a paint, so the
  // window's repaint handler runs just after it.
  if (!mPaintQueued) {
    mPaintQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          mPaintQueued = false;
          // An error here (an overflowing count) must not cross the event
          // loop; the engine's own next refresh meets it and ends the Run.
          try {
            Form_Paint();
          } catch (...) {
          }
        },
        Qt::QueuedConnection);
  }
}

void frmProgress::closeEvent(QCloseEvent* event) {
  // The user cannot close the window. The Run controller unloads it by
  // deleting it, which raises no close event, so every close request is the
  // user's (the window system does not mark them all as spontaneous).
  event->ignore();
}

}  // namespace veltu
