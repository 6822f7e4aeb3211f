#pragma once

#include "PropertyStore.h"
#include "platform/Platform.h"

#include <QFileDialog>
#include <QHash>
#include <QString>
#include <QStringList>

namespace veltu {

// Message boxes shown with QMessageBox, without an icon.
class QtMessageBoxes : public MessageBoxes {
 public:
  Answer Show(QWidget* owner, const QString& text, const QString& title,
              Buttons buttons) override;
};

// The open and save dialogs: no overwrite prompt and no check that the file
// exists, so both behave like the platform's dialogs run without flags.
class QtFileDialogs : public FileDialogs {
 public:
  QString GetOpenFileName(QWidget* owner, const QString& title, const QString& initialDir,
                          const QString& defaultName, const QStringList& filters) override;
  QString GetSaveFileName(QWidget* owner, const QString& title, const QString& initialDir,
                          const QString& defaultName, const QStringList& filters) override;
};

// Sets up a dialog as QtFileDialogs shows it. filters holds description,
// pattern pairs ("All Files (*.*)", "*.*"): the description is what the
// dialog shows, the pattern (";" between several) what it lists, "*.*" every
// file.
void SetUpFileDialog(QFileDialog& dialog, const QString& defaultName, const QStringList& filters,
                     QFileDialog::AcceptMode mode);

// The local time of day in seconds.
class SystemClock : public Clock {
 public:
  double SecondsSinceMidnight() const override;
};

// The primary screen's height in twips (pixels times twips per pixel).
class QtScreenInfo : public ScreenInfo {
 public:
  int HeightInTwips() const override;
  // 1440 twips to the inch over the screen's logical dots per inch (15 at 96 dpi).
  static int TwipsPerPixelY();
};

// A window's saved design of a control, held in memory.
class MemoryPropertyStore : public PropertyStore {
 public:
  MemoryPropertyStore() = default;
  explicit MemoryPropertyStore(QHash<QString, QString> values) : mValues(std::move(values)) {}
  QString ReadProperty(const QString& key, const QString& defaultValue) const override;
  void WriteProperty(const QString& key, const QString& value,
                     const QString& defaultValue) override;

 private:
  QHash<QString, QString> mValues;
};

}  // namespace veltu
