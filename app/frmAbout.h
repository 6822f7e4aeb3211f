#pragma once

#include <QDialog>
#include <QPixmap>

class QLabel;
class QPushButton;

namespace veltu {

// The About box: the program's name, its version and a picture.
class frmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit frmAbout(QWidget* owner);

  // Loads the About box and shows it modal over owner, centred on it;
  // returns once it is unloaded (Close, or closing it any other way).
  static void ShowModal(QWidget* owner);

  void Form_Load();
  void cmdClose_Click();

  bool HasBackgroundPicture() const { return !mPicture.isNull(); }
  bool HasSquarePicture() const { return !mSquare.isNull(); }

  static constexpr int kDesignWidth = 370;
  static constexpr int kDesignHeight = 185;
  static constexpr QRect kSquare{16, 16, 153, 153};

  QLabel* lblName;
  QLabel* lblVersion;
  QPushButton* cmdClose;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap mPicture;
  QPixmap mSquare;
};

}  // namespace veltu
