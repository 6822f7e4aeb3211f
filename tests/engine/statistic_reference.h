#pragma once

// Slow, obviously correct versions of the engine's statistics and swap step,
// straight from their definitions, for checking the fast paths against.

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>

#include "PresenceAbsenceMatrix.h"
#include "UniformGenerator.h"
#include "VeltuError.h"

namespace veltu::reference {

// The number of the engine error that call raises, or 0 when it raises none.
inline std::int64_t ErrorOf(auto&& call) {
  try {
    call();
  } catch (const VeltuError& e) {
    return e.Number();
  }
  return 0;
}

inline PresenceAbsenceMatrix MakeMatrix(std::initializer_list<std::initializer_list<int>> rows) {
  const auto n = static_cast<std::int32_t>(rows.size());
  const auto c = static_cast<std::int32_t>(rows.begin()->size());
  PresenceAbsenceMatrix m(n, c);
  std::int32_t i = 1;
  for (const auto& row : rows) {
    std::int32_t k = 1;
    for (int cell : row) m.Set(i, k++, static_cast<std::uint8_t>(cell));
    ++i;
  }
  return m;
}

// Each cell is 1 with probability `fill`; uses its own generator.
inline PresenceAbsenceMatrix RandomMatrix(std::int32_t n, std::int32_t c, double fill,
                                          std::int32_t seed) {
  UniformGenerator g;
  g.Reset(seed);
  PresenceAbsenceMatrix m(n, c);
  for (std::int32_t i = 1; i <= n; ++i)
    for (std::int32_t k = 1; k <= c; ++k) m.Set(i, k, g.Next() < fill ? 1 : 0);
  return m;
}

inline std::int64_t RowTotal(const PresenceAbsenceMatrix& m, std::int32_t i) {
  std::int64_t r = 0;
  for (std::int32_t k = 1; k <= m.Cols(); ++k) r += m.At(i, k);
  return r;
}

inline std::int64_t Shared(const PresenceAbsenceMatrix& m, std::int32_t i, std::int32_t j) {
  std::int64_t s = 0;
  for (std::int32_t k = 1; k <= m.Cols(); ++k) s += m.At(i, k) & m.At(j, k);
  return s;
}

inline std::int64_t Distance(const PresenceAbsenceMatrix& m, std::int32_t k, std::int32_t l) {
  std::int64_t d = 0;
  for (std::int32_t i = 1; i <= m.Rows(); ++i) d += m.At(i, k) ^ m.At(i, l);
  return d;
}

inline std::int64_t CScore(const PresenceAbsenceMatrix& m) {
  std::int64_t total = 0;
  for (std::int32_t i = 1; i <= m.Rows(); ++i)
    for (std::int32_t j = i + 1; j <= m.Rows(); ++j) {
      const std::int64_t s = Shared(m, i, j);
      total += (RowTotal(m, i) - s) * (RowTotal(m, j) - s);
    }
  return total;
}

inline std::int64_t Checkerboards(const PresenceAbsenceMatrix& m) {
  std::int64_t count = 0;
  for (std::int32_t i = 1; i <= m.Rows(); ++i)
    for (std::int32_t j = i + 1; j <= m.Rows(); ++j) count += Shared(m, i, j) == 0 ? 1 : 0;
  return count;
}

inline std::int64_t Combinations(const PresenceAbsenceMatrix& m) {
  std::set<std::string> compositions;
  for (std::int32_t k = 1; k <= m.Cols(); ++k) {
    std::string column;
    for (std::int32_t i = 1; i <= m.Rows(); ++i)
      column.push_back(static_cast<char>('0' + m.At(i, k)));
    compositions.insert(column);
  }
  return static_cast<std::int64_t>(compositions.size());
}

inline std::int64_t Statistic(std::uint8_t code, const PresenceAbsenceMatrix& m) {
  switch (code) {
    case 1:
      return CScore(m);
    case 2:
      return Checkerboards(m);
    case 3:
      return Combinations(m);
    default:
      return 0;
  }
}

// One swap step: two rows, the second redrawn until it differs from the
// first, then two columns the same way; the four cells are flipped when they
// form a checkerboard. Returns whether they were.
inline bool SwapStep(UniformGenerator& g, PresenceAbsenceMatrix& m) {
  auto index = [&](std::int32_t n) {
    return static_cast<std::int32_t>(static_cast<double>(g.Next()) * n) + 1;
  };
  const std::int32_t r1 = index(m.Rows());
  std::int32_t r2 = index(m.Rows());
  while (r2 == r1) r2 = index(m.Rows());
  const std::int32_t c1 = index(m.Cols());
  std::int32_t c2 = index(m.Cols());
  while (c2 == c1) c2 = index(m.Cols());
  const int a = m.At(r1, c1) + m.At(r2, c2);
  const int b = m.At(r1, c2) + m.At(r2, c1);
  if ((a ^ b) != 2) return false;
  for (auto [i, k] : {std::pair{r1, c1}, {r2, c2}, {r1, c2}, {r2, c1}})
    m.Set(i, k, static_cast<std::uint8_t>(1 - m.At(i, k)));
  return true;
}

}  // namespace veltu::reference
