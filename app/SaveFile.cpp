#include "SaveFile.h"

#include <QDir>
#include <QSaveFile>

namespace veltu {

bool CommitSave(QSaveFile& out) {
  // commit() does not report a failed flush of the file's own write buffer:
  // a short file whose write failed at the disk (full, or over a size limit)
  // would still replace the target, cut. So the buffer is flushed and checked
  // first.
  if (!out.flush() || out.error() != QFileDevice::NoError) {
    out.cancelWriting();
    return false;
  }
  return out.commit();
}

QString TxtTakenOutOfFileName(const QString& path) {
  // The folders are the ones the user chose: taking ".txt" out of one named
  // "proj.txt.d" would write into another folder, or fail.
  const qsizetype nameStart = QDir::fromNativeSeparators(path).lastIndexOf(u'/') + 1;
  return path.left(nameStart) + path.mid(nameStart).remove(QStringLiteral(".txt"));
}

}  // namespace veltu
