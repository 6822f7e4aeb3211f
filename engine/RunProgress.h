#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "VeltuError.h"

namespace veltu {

// What the Run's progress display offers the engine.
class RunProgress {
 public:
  virtual ~RunProgress() = default;
  // Redraws the progress display from the run settings (it may lower
  // ProgressCount to the bar's scale) and lets pending window events run once.
  virtual void UpdateProgress() = 0;
  // The cancel mark: the progress window's tag text, "Cancel" after Cancel.
  virtual std::string Tag() const = 0;
  // Long work (a start matrix, a chain, a statistic from scratch, a scenario
  // matrix's draw) calls this between slices of its work, so that a Run never
  // goes long without letting window events run. Returns true when the Run is
  // to end (Cancel clicked). Draws nothing and changes no run setting; the
  // default never interrupts.
  virtual bool KeepResponsive() { return false; }
};

// The steps of a swap chain or a start matrix between two calls of
// RunProgress::KeepResponsive: well under a millisecond on small matrices, a
// few on the largest.
inline constexpr std::int32_t kWorkSlice = 1 << 16;

// The work of a pass over a matrix or a table between two calls of
// RunProgress::KeepResponsive, counted in cells, table entries or words of 64
// cells: a millisecond or a few, whatever the matrix's size.
inline constexpr std::int64_t kCellSlice = std::int64_t{1} << 20;

// Between two slices of long work: lets window events run and raises the
// cancel error when the Run is to end. Without a progress display (null)
// nothing happens.
inline void YieldBetweenSlices(RunProgress* progress) {
  if (progress != nullptr && progress->KeepResponsive()) RaiseError(kErrCancel);
}

// Calls body(first, last) on consecutive blocks [first, last) of the items
// [begin, end), each block holding about kCellSlice / itemCost items (at
// least one), and yields to progress between two blocks. Without a progress
// display the whole range is one block.
template <typename Body>
void ForEachBlock(std::int64_t begin, std::int64_t end, std::int64_t itemCost,
                  RunProgress* progress, Body&& body) {
  if (begin >= end) return;
  if (progress == nullptr) {
    body(begin, end);
    return;
  }
  const std::int64_t items =
      std::max<std::int64_t>(1, kCellSlice / std::max<std::int64_t>(1, itemCost));
  for (std::int64_t first = begin; first < end; first += items) {
    if (first != begin) YieldBetweenSlices(progress);
    body(first, std::min(end, first + items));
  }
}

}  // namespace veltu
