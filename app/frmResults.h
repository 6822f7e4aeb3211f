#pragma once

#include "platform/Platform.h"

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QString>

class QPlainTextEdit;
class QPushButton;

namespace veltu {

// The results window: the report of one Run, read-only, with Save, Close and
// Help. It has no owner and deletes itself when closed; closing it shows the
// main window again.
class frmResults : public QDialog {
 public:
  static constexpr int kDesignWidth = 936;
  static constexpr int kDesignHeight = 461;

  frmResults(Platform platform, QWidget* mainWindow);

  // The report exactly as built (CR LF line ends), which is what saving writes.
  void SetReport(const QString& text);
  const QString& Text() const { return mText; }

  void cmdSave_Click();
  void cmdClose_Click();
  void cmdHelp_Click();

  QPlainTextEdit* txt1;
  QPushButton* cmdSave;
  QPushButton* cmdClose;
  QPushButton* cmdHelp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Escape would only hide the window and leave the main window hidden with it.
  void reject() override {}

 private:
  void Form_Load();
  void Form_Unload();

  Platform mPlatform;
  QPointer<QWidget> mMainWindow;
  QPixmap mPicture;
  QString mText;
};

}  // namespace veltu
