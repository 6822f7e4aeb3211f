#pragma once

#include <QColor>
#include <QDialog>
#include <QElapsedTimer>
#include <QPixmap>
#include <QString>
#include <string>

#include "RunSettings.h"

class QPushButton;

namespace veltu {

struct ProgramState;

// A picture box with retained drawing: Cls restores the background picture (or
// the background colour), Print writes a line of text, FillBox fills a
// rectangle given in the box's own horizontal scale. The drawing is kept as a
// small description and rendered only when it differs from what the box last
// showed, so a refresh that draws the same again costs nothing on screen.
class ProgressPictureBox : public QWidget {
 public:
  // borderWidth is the sunken edge in pixels; the scale starts as the inner
  // size in twips (15 per pixel).
  ProgressPictureBox(QWidget* parent, const QRect& outer, const QColor& backColor,
                     const QString& picture, const QColor& foreColor, int borderWidth);

  void Cls();
  void Print(const QString& text);
  void FillBox(double x1, double y1, double x2, double y2, const QColor& color);
  void RemovePicture();
  // Schedules a repaint when the drawing has changed since it was last shown.
  void Refresh();

  float ScaleWidth() const { return mScaleWidth; }
  float ScaleHeight() const { return mScaleHeight; }
  void SetScaleWidth(float width) { mScaleWidth = width; }

  // What the box shows now, for the window's own tests.
  const QString& PrintedText() const { return mDrawing.Text; }
  double FilledTo() const { return mFilledTo; }
  bool HasPicture() const { return !mPicture.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Drawing {
    QString Text;
    QRect Fill;  // pixels of the inner area; empty for none
    QColor FillColor;
    bool operator==(const Drawing&) const = default;
  };

  QRect Inner() const;
  void Render();

  QColor mBackColor;
  QColor mForeColor;
  QPixmap mPicture;
  QPixmap mCanvas;
  int mBorder;
  float mScaleWidth;
  float mScaleHeight;
  Drawing mDrawing;
  Drawing mShown;
  bool mCanvasValid = false;
  double mFilledTo = 0.0;
};

// The progress window of a Run: status line, bar, time remaining, per cent in
// the caption and the Run's only Cancel. It is the engine's progress display:
// the engine calls UpdateProgress before every simulated matrix and reads the
// cancel mark (the window's tag) after each matrix's test.
class frmProgress : public QDialog, public RunProgress {
 public:
  static constexpr int kDesignWidth = 370;
  static constexpr int kDesignHeight = 130;

  frmProgress(ProgramState& state, const Clock& clock);

  void UpdateProgress() override;
  std::string Tag() const override { return mTag.toStdString(); }
  // Lets pending events run when a tenth of a second has passed since they
  // last ran, so that the window repaints and Cancel works during long work;
  // true once Cancel has been clicked.
  bool KeepResponsive() override;
  const QString& TagText() const { return mTag; }
  // The run settings the window shows.
  const RunSettings& Settings() const;

  // The window needs repainting: before the first step of a Run it shows the
  // p-value texts, afterwards the current counts.
  void Form_Paint();
  void cmdCancel_Click();
  // From the Cancel click until the Run ends the time line reads
  // kEndingSimulation, through every refresh and repaint.
  bool Cancelling() const { return mCancelling; }
  static constexpr const char* kEndingSimulation = "Ending Simulation...";
  // Shows what the picture boxes hold now; called before events run.
  void RefreshPictures();

  ProgressPictureBox* pbx2;
  ProgressPictureBox* pbxProgressBar;
  ProgressPictureBox* pbx1;
  QPushButton* cmdCancel;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Escape would hide a dialog; the progress window stays until the Run ends.
  void reject() override {}

 private:
  void Form_Load();

  ProgramState& mState;
  const Clock& mClock;
  QPixmap mPicture;
  QString mTag;
  bool mCancelling = false;  // set by the first Cancel click
  bool mPaintQueued = false;
  QElapsedTimer mSinceEvents;  // since pending events last ran
};

}  // namespace veltu
