#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

class QLabel;
class QPushButton;

namespace veltu {

// "Exit Veltu?": asked modally by the main window on every close request.
// The answer travels in the tag text: "Exit" after Yes, otherwise unchanged.
class frmConfirmExit : public QDialog {
  Q_OBJECT

 public:
  explicit frmConfirmExit(QWidget* owner = nullptr);

  void Form_Load();
  void cmdYes_Click();
  void cmdNo_Click();

  const QString& Tag() const { return mTag; }
  void SetTag(const QString& tag) { mTag = tag; }
  // True once the window was closed by other means than its buttons; the
  // owner then discards it, as a closed window is unloaded.
  bool Unloaded() const { return mUnloaded; }
  bool HasBackgroundPicture() const { return !mPicture.isNull(); }

  QLabel* lbl1;
  QPushButton* cmdYes;
  QPushButton* cmdNo;

  static constexpr int kDesignWidth = 185;
  static constexpr int kDesignHeight = 90;

 public slots:
  // Escape and the close box: counts as No, and the window is unloaded.
  void reject() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString mTag;
  QPixmap mPicture;
  bool mUnloaded = false;
};

}  // namespace veltu
