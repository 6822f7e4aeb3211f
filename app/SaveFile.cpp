#include "SaveFile.h"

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

}  // namespace veltu
