#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace veltu {

class frmMain;

// The two box texts after the checks of the dimensions dialog's OK, and the
// message of the first check that failed (empty when all passed). A box is
// rewritten as the whole number that the grid takes from it (halves to the
// even neighbour: 2.5 gives 2, 3.5 gives 4) once its own checks pass, so
// after a failed column check the rows box already reads its number.
struct DimensionEntries {
  QString Rows;
  QString Cols;
  QString Error;
};
DimensionEntries CheckDimensionEntries(const QString& rows, const QString& cols);

// The matrix dimensions dialog: the number of species (rows) and sites
// (columns), written to the main window's dimension boxes on OK, after which
// the main window resizes its grid.
class frmResizeMatrix : public QDialog {
  Q_OBJECT

 public:
  explicit frmResizeMatrix(frmMain& main);

  // Loads the dialog and shows it modal over the main window, centred on it;
  // returns once it is unloaded.
  static void ShowModal(frmMain& main);

  void Form_Load();
  void cmdOK_Click();
  void cmdCancel_Click();

  bool HasBackgroundPicture() const { return !mPicture.isNull(); }

  static constexpr int kDesignWidth = 221;
  static constexpr int kDesignHeight = 148;

  QPushButton* cmdOK;
  QFrame* fra1;
  QLineEdit* txtCols;
  QLineEdit* txtRows;
  QLabel* lbl2;
  QLabel* lbl1;
  QPushButton* cmdCancel;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  static void SelectAllText(QLineEdit* box);
  void Unload();

  frmMain& mMain;
  QPixmap mPicture;
};

}  // namespace veltu
