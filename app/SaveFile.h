#pragma once

#include <QString>

class QSaveFile;

namespace veltu {

// Ends a save written through out, which was opened on the target's name:
// the target is replaced only when every byte has reached the disk. False
// when anything failed; the target is then left as it was and nothing of the
// new contents stays behind.
bool CommitSave(QSaveFile& out);

// The path with every ".txt" (compared case-sensitively) taken out of its
// file's own name; the folders stay as they are. The saves then put ".txt"
// back at the end, so that every saved file ends in it.
QString TxtTakenOutOfFileName(const QString& path);

}  // namespace veltu
