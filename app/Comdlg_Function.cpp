#include "Comdlg_Function.h"

#include <QDir>
#include <QFileInfo>

#include "platform/Platform.h"

namespace veltu {

namespace {

QString TrimBlanks(const QString& text) {
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text[first] == u' ') ++first;
  while (last > first && text[last - 1] == u' ') --last;
  return text.mid(first, last - first);
}

}  // namespace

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
