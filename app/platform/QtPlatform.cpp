#include "platform/QtPlatform.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTime>

#include <cmath>

namespace veltu {

MessageBoxes::Answer QtMessageBoxes::Show(QWidget* owner, const QString& text,
                                          const QString& title, Buttons buttons) {
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, owner);
  if (buttons == Buttons::YesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
  }
  const int result = box.exec();
  if (buttons == Buttons::Ok) return Answer::Ok;
  return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

namespace {

// A pattern as the dialog's own filters read it: "*.*" there matches every
// name, an extension or none, where Qt's "*.*" would want a dot. Patterns in
// a list are parted by ";".
QString QtPatterns(const QString& patterns) {
  QStringList qt = patterns.split(u';', Qt::SkipEmptyParts);
  for (QString& pattern : qt) {
    pattern = pattern.trimmed();
    if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
  }
  return qt.join(u' ');
}

QString RunFileDialog(QWidget* owner, const QString& title, const QString& initialDir,
                      const QString& defaultName, const QStringList& filters,
                      QFileDialog::AcceptMode mode) {
  QFileDialog dialog(owner, title, initialDir);
  SetUpFileDialog(dialog, defaultName, filters, mode);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.front();
}

}  // namespace

void SetUpFileDialog(QFileDialog& dialog, const QString& defaultName, const QStringList& filters,
                     QFileDialog::AcceptMode mode) {
  // Qt's own dialog on every desktop, so that the filters read as given.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(mode);
  // AnyFile: an open dialog that names a missing file still returns it.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  // The filters come as description, pattern pairs. Each description is
  // shown as it stands (it names its pattern in brackets already), while the
  // dialog filters by the pattern: Qt reads a filter's last bracket as its
  // patterns and, with the details hidden, shows the text before it.
  QStringList nameFilters;
  for (qsizetype i = 0; i + 1 < filters.size(); i += 2)
    nameFilters << filters.at(i) + QStringLiteral(" (") + QtPatterns(filters.at(i + 1)) + u')';
  if (!nameFilters.isEmpty()) {
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(nameFilters);
  }
  if (!defaultName.isEmpty()) dialog.selectFile(defaultName);
}

QString QtFileDialogs::GetOpenFileName(QWidget* owner, const QString& title,
                                       const QString& initialDir, const QString& defaultName,
                                       const QStringList& filters) {
  return RunFileDialog(owner, title, initialDir, defaultName, filters, QFileDialog::AcceptOpen);
}

QString QtFileDialogs::GetSaveFileName(QWidget* owner, const QString& title,
                                       const QString& initialDir, const QString& defaultName,
                                       const QStringList& filters) {
  return RunFileDialog(owner, title, initialDir, defaultName, filters, QFileDialog::AcceptSave);
}

double SystemClock::SecondsSinceMidnight() const {
  return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

int QtScreenInfo::TwipsPerPixelY() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
  if (dpi <= 0.0) return 15;
  return static_cast<int>(std::lround(1440.0 / dpi));
}

int QtScreenInfo::HeightInTwips() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 0;
  return screen->geometry().height() * TwipsPerPixelY();
}

QString MemoryPropertyStore::ReadProperty(const QString& key,
                                          const QString& defaultValue) const {
  return mValues.value(key, defaultValue);
}

void MemoryPropertyStore::WriteProperty(const QString& key, const QString& value,
                                        const QString&) {
  mValues.insert(key, value);
}

}  // namespace veltu
