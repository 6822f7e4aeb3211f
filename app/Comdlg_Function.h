#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace veltu {

class FileDialogs;

// The filter list for a file type, as pairs of description and pattern:
// text files for the empty type, bitmaps for ".bmp", none for any other.
QStringList ComdlgFilters(const QString& fileType);

// Asks the user for a file name with the platform's open ("Open") or save
// ("Save") dialog, owned by owner, starting in the current folder with
// defaultName in the name box. Returns the chosen path without leading or
// trailing blanks, or the empty text when the user cancels or the mode is
// neither "Open" nor "Save" (compared exactly). The chosen file's folder
// becomes the current folder.
QString Comdlg(FileDialogs& dialogs, QWidget* owner, const QString& defaultName,
               const QString& mode, const QString& fileType);

// Makes the folder of a path chosen in a file dialog the current folder, as
// every file dialog of the program does: the next matrix dialog starts there.
void MakeChosenFolderCurrent(const QString& chosen);

}  // namespace veltu
