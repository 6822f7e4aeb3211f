#pragma once

#include <sys/resource.h>

#include <csignal>

namespace veltu::test {

// Lowers this process's file size limit while it lives, as `ulimit -f` does
// for a shell, with SIGXFSZ ignored so that a write past the limit fails with
// EFBIG instead of ending the process: a disk that fills up in the middle of a
// save. A test of how the program itself treats the signal leaves it as it
// is. Nothing should print while it lives (stdout may be a file too).
class FileSizeLimit {
 public:
  enum class Signal { kIgnore, kAsItIs };

  explicit FileSizeLimit(rlim_t bytes, Signal signal = Signal::kIgnore) {
    if (signal == Signal::kIgnore) {
      mPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
      mSignalSet = true;
    }
    if (getrlimit(RLIMIT_FSIZE, &mSaved) != 0) return;
    rlimit lowered = mSaved;
    lowered.rlim_cur = bytes;
    mActive = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    if (mActive) setrlimit(RLIMIT_FSIZE, &mSaved);
    if (mSignalSet) std::signal(SIGXFSZ, mPreviousHandler);
  }

  bool Active() const { return mActive; }

 private:
  rlimit mSaved{};
  void (*mPreviousHandler)(int) = SIG_DFL;
  bool mSignalSet = false;
  bool mActive = false;
};

}  // namespace veltu::test
