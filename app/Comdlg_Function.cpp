/*
 * Runs the platform's open or save file dialog, starting in the current folder, with filter pairs
 * built from the file type, and cleans the name it returns. A non-empty result also makes the
 * chosen file's folder current, so the next call to Comdlg starts there.
 */
#include "Comdlg_Function.h"

#include <QDir>
#include <QFileInfo>

#include "NumberText.h"
#include "platform/Platform.h"

namespace veltu {

QStringList ComdlgFilters(const QString& fileType) {
  if (fileType.isEmpty()) {
    return {QStringLiteral("Text Files (*.txt)"), QStringLiteral("*.txt"),
            QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")};
  }
  if (fileType == QLatin1String(".bmp")) {
    return {QStringLiteral("Bitmap Files (*.bmp)"), QStringLiteral("*.bmp"),
            QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")};
  }
  return {};
}

QString Comdlg(FileDialogs& dialogs, QWidget* owner, const QString& defaultName,
               const QString& mode, const QString& fileType) {
  const bool open = mode == QLatin1String("Open");
  const bool save = mode == QLatin1String("Save");
  if (!open && !save) return {};

  const QString initialDir = QDir::currentPath();
  const QStringList filters = ComdlgFilters(fileType);
  QString chosen = open ? dialogs.GetOpenFileName(owner, mode, initialDir, defaultName, filters)
                        : dialogs.GetSaveFileName(owner, mode, initialDir, defaultName, filters);

  // Everything from the first NUL character on is dropped before trimming, and a name of only
  // blanks then counts as a cancel.
  const qsizetype nul = chosen.indexOf(QChar(0));
  if (nul >= 0) chosen.truncate(nul);
  chosen = TrimBlanks(chosen);
  if (chosen.isEmpty()) return {};

  MakeChosenFolderCurrent(chosen);
  return chosen;
}

void MakeChosenFolderCurrent(const QString& chosen) {
  QDir::setCurrent(QFileInfo(chosen).absolutePath());
}

}  // namespace veltu
