#pragma once

#include <QString>

class QWidget;

namespace veltu {

class FileDialogs;

// Asks the user for a file name with the platform's open ("Open") or save
// ("Save") dialog, starting in the current folder with defaultName in the
// name box. Returns the chosen path, or the empty text when the user cancels
// or the mode is neither "Open" nor "Save". The chosen file's folder becomes
// the current folder.
QString Comdlg(FileDialogs& dialogs, QWidget* owner, const QString& defaultName,
               const QString& mode, const QString& fileType);

}  // namespace veltu
