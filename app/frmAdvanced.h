#pragma once

#include <QDialog>
#include <QPixmap>
#include <cstdint>
#include <optional>

#include "RunSettings.h"
#include "platform/Platform.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace veltu {

// The options dialog: the number of simulated matrices per distribution and
// its seed, the iterations of the hypothesis test and its seed. The
// iterations shown are ten times the stored TestIterations.
class frmAdvanced : public QDialog {
  Q_OBJECT

 public:
  // Loads the dialog and shows it modal over owner (centred on it), and
  // returns at once; the dialog deletes itself when it is unloaded. While a
  // dialog left open without owner by a rejected entry is still open, that
  // one is brought to the front instead of loading another. Returns the
  // dialog shown.
  static frmAdvanced* ShowModal(RunSettings& settings, Platform platform, QWidget* owner);

  void Form_Load();
  void cmdOK_Click();
  void cmdCancel_Click();

  bool HasBackgroundPicture() const { return !mPicture.isNull(); }

  static constexpr int kDesignWidth = 270;
  static constexpr int kDesignHeight = 250;

  QLabel* lbl4;
  QFrame* Frame1;
  QLabel* lbl5;
  QLineEdit* txt3;
  QLabel* lbl6;
  QLineEdit* txt4;
  QLabel* lbl3;
  QFrame* fra1;
  QLabel* lbl1;
  QLineEdit* txt1;
  QLabel* lbl2;
  QLineEdit* txt2;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  frmAdvanced(RunSettings& settings, Platform platform, QWidget* owner);

  // The checks of OK in their order; false when an entry is rejected.
  bool EntriesPass();
  bool ShowError(const QString& text);
  bool AskToContinue(const QString& text);
  void ComeBackModeless();
  void Unload();

  RunSettings& mSettings;
  Platform mPlatform;
  QPixmap mPicture;
  bool mUnloaded = false;
};

// The options dialog's conversion of an entry to a setting: the number,
// halves to the even neighbour, or nothing when it does not fit in 32 bits.
std::optional<std::int32_t> OptionValue(double number);

// The stored tenth of an iterations entry, halves to the even neighbour
// (25 -> 2, 35 -> 4).
std::int32_t TenthOfIterations(std::int32_t iterations);

// The largest iterations entry whose stored tenth, shown again times ten,
// still fits in 32 bits.
inline constexpr std::int32_t kMaxIterationsEntry = 2147483645;

}  // namespace veltu
