#pragma once

// A progress display for the engine's long work: counts the calls between
// slices, and asks to end the Run at the endAt-th (never when 0).
#include <string>

#include "RunSettings.h"

namespace veltu::test {

class CountingProgress : public RunProgress {
 public:
  explicit CountingProgress(int endAt = 0) : mEndAt(endAt) {}
  void UpdateProgress() override {}
  std::string Tag() const override { return {}; }
  bool KeepResponsive() override { return ++Yields == mEndAt; }
  int Yields = 0;

 private:
  int mEndAt;
};

}  // namespace veltu::test
