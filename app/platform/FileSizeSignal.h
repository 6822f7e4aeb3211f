#pragma once

namespace veltu {

// Makes the process ignore SIGXFSZ, which a write past the file size limit
// (ulimit -f) raises and which would otherwise end the program with the
// user's unsaved work. The write then fails with EFBIG and the save reports
// its error, as for a full disk. The program calls this first thing.
void IgnoreFileSizeSignal();

}  // namespace veltu
