#pragma once

class QSaveFile;

namespace veltu {

// Ends a save written through out, which was opened on the target's name:
// the target is replaced only when every byte has reached the disk. False
// when anything failed; the target is then left as it was and nothing of the
// new contents stays behind.
bool CommitSave(QSaveFile& out);

}  // namespace veltu
