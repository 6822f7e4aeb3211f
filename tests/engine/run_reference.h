#pragma once

// A whole Run written out plainly: the scenario chances, the simulated
// matrices drawn one cell after another, the start matrix placed from plain
// pools and reduced move by move, the swap chain with every statistic
// recomputed from scratch, the ten p-value runs and the bootstrap. It shares
// nothing with the engine's computations (only the generator, the matrix type
// and, for a reduction's log, the length of the engine's work slices), so a
// whole Run of the engine can be checked against it value for value, down to
// where the random stream stands afterwards.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "PresenceAbsenceMatrix.h"
#include "RunSettings.h"
#include "UniformGenerator.h"
#include "statistic_reference.h"

namespace veltu::reference {

// An index from 1 to n: the integer part of u x n, plus 1, u widened first.
inline std::int32_t DrawIndex(UniformGenerator& g, std::int32_t n) {
  const double u = g.Next();
  return static_cast<std::int32_t>(u * static_cast<double>(n)) + 1;
}

// ---- Start matrix -------------------------------------------------------------

// Whole-number working matrix: cell (i, k) is cells[i - 1][k - 1].
using Counts = std::vector<std::vector<std::int64_t>>;

// Units placed one at a time at a row and a column still below their totals,
// picked by position in pools that send a row or column that has just taken a
// unit to the back.
inline Counts PlaceUnits(UniformGenerator& g, const std::vector<std::int32_t>& rowTotals,
                         const std::vector<std::int32_t>& colTotals) {
  struct Item {
    std::int32_t number;
    std::int32_t placed;
  };
  std::vector<Item> rowPool;
  std::vector<Item> colPool;
  std::int32_t grand = 0;
  for (std::size_t i = 0; i < rowTotals.size(); ++i) {
    if (rowTotals[i] != 0) rowPool.push_back({static_cast<std::int32_t>(i + 1), 0});
    grand += rowTotals[i];
  }
  for (std::size_t j = 0; j < colTotals.size(); ++j)
    if (colTotals[j] != 0) colPool.push_back({static_cast<std::int32_t>(j + 1), 0});

  auto pick = [&](const std::vector<Item>& pool) {
    return pool[static_cast<std::size_t>(DrawIndex(g, static_cast<std::int32_t>(pool.size())) - 1)]
        .number;
  };
  auto advance = [](std::vector<Item>& pool, std::int32_t number, std::int32_t total) {
    auto it = std::find_if(pool.begin(), pool.end(),
                           [&](const Item& item) { return item.number == number; });
    const std::int32_t placed = it->placed + 1;
    pool.erase(it);
    if (placed < total) pool.push_back({number, placed});
  };

  Counts w(rowTotals.size(), std::vector<std::int64_t>(colTotals.size(), 0));
  for (std::int32_t unit = 0; unit < grand; ++unit) {
    const std::int32_t r = pick(rowPool);
    const std::int32_t c = pick(colPool);
    ++w[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
    advance(rowPool, r, rowTotals[static_cast<std::size_t>(r - 1)]);
    advance(colPool, c, colTotals[static_cast<std::size_t>(c - 1)]);
  }
  return w;
}

// What a reduction went through: its passes, the first pass that changed a
// cell (-1 for none), and where the stream stood at each point where the
// engine's reduction yields, before pass kWorkSlice and every kWorkSlice
// passes.
struct PassLog {
  std::int64_t passes = 0;
  std::int64_t firstChange = -1;
  std::vector<std::uint64_t> yieldStates;
};

// Two-by-two moves that keep the totals and never raise the sum of squares,
// until every cell is 0 or 1; what it went through goes to *log when given.
inline void ReduceToBinary(UniformGenerator& g, Counts& w, PassLog* log = nullptr) {
  const auto rows = static_cast<std::int32_t>(w.size());
  const auto cols = static_cast<std::int32_t>(w[0].size());
  auto at = [&](std::int32_t i, std::int32_t k) -> std::int64_t& {
    return w[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k - 1)];
  };
  std::int64_t sum = 0;
  std::int64_t squares = 0;
  for (std::int32_t i = 1; i <= rows; ++i)
    for (std::int32_t k = 1; k <= cols; ++k) {
      sum += at(i, k);
      squares += at(i, k) * at(i, k);
    }
  PassLog unused;
  PassLog& out = log != nullptr ? *log : unused;
  while (squares != sum) {
    if ((out.passes + 1) % kWorkSlice == 0) out.yieldStates.push_back(g.State());
    const std::int32_t r1 = DrawIndex(g, rows - 1);
    std::int32_t r2 = DrawIndex(g, rows);
    if (r2 == r1) r2 = r1 + 1;
    const std::int32_t c1 = DrawIndex(g, cols - 1);
    std::int32_t c2 = DrawIndex(g, cols);
    if (c2 == c1) c2 = c1 + 1;
    const std::int64_t w11Before = at(r1, c1);  // every move changes it
    if (at(r1, c1) > 0 && at(r2, c2) > 0) {
      const std::int64_t d = at(r1, c1) + at(r2, c2) - at(r1, c2) - at(r2, c1);
      if (d >= 2) {
        squares -= 2 * (d - 2);
        --at(r1, c1);
        --at(r2, c2);
        ++at(r2, c1);
        ++at(r1, c2);
      }
    }
    if (at(r1, c2) > 0 && at(r2, c1) > 0) {
      const std::int64_t d = at(r1, c2) + at(r2, c1) - at(r1, c1) - at(r2, c2);
      if (d >= 2) {
        squares -= 2 * (d - 2);
        ++at(r1, c1);
        ++at(r2, c2);
        --at(r2, c1);
        --at(r1, c2);
      }
    }
    if (out.firstChange < 0 && at(r1, c1) != w11Before) out.firstChange = out.passes;
    ++out.passes;
  }
}

// A random 0/1 matrix with the row and column totals of m.
inline PresenceAbsenceMatrix StartMatrix(UniformGenerator& g, const PresenceAbsenceMatrix& m) {
  std::vector<std::int32_t> rowTotals(static_cast<std::size_t>(m.Rows()), 0);
  std::vector<std::int32_t> colTotals(static_cast<std::size_t>(m.Cols()), 0);
  for (std::int32_t i = 1; i <= m.Rows(); ++i)
    for (std::int32_t k = 1; k <= m.Cols(); ++k) {
      rowTotals[static_cast<std::size_t>(i - 1)] += m.At(i, k);
      colTotals[static_cast<std::size_t>(k - 1)] += m.At(i, k);
    }
  Counts w = PlaceUnits(g, rowTotals, colTotals);
  ReduceToBinary(g, w);
  PresenceAbsenceMatrix start(m.Rows(), m.Cols());
  for (std::int32_t i = 1; i <= m.Rows(); ++i)
    for (std::int32_t k = 1; k <= m.Cols(); ++k)
      start.Set(i, k,
                static_cast<std::uint8_t>(
                    w[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k - 1)]));
  return start;
}

// ---- One p-value run --------------------------------------------------------------

struct PValueRun {
  double p = 0;
  double less = 0;
  double equal = 0;
};

// The chain's statistic, counted against the observed one: first on the
// matrix as given, then after each of iterations - 1 swap steps, which leave
// `chain` where the last one put it.
inline PValueRun PValueOfChain(UniformGenerator& g, PresenceAbsenceMatrix& chain,
                               const PresenceAbsenceMatrix& observed, std::uint8_t code,
                               std::int32_t iterations) {
  const std::int64_t target = Statistic(code, observed);
  std::int64_t s = Statistic(code, chain);
  std::int32_t less = 0;
  std::int32_t equal = 0;
  for (std::int32_t k = 1; k <= iterations; ++k) {
    if (k > 1 && SwapStep(g, chain)) s = Statistic(code, chain);
    if (s == target)
      ++equal;
    else if (s < target)
      ++less;
  }
  // Few combinations mean species that avoid each other; many C-Score units
  // or checkerboards do.
  const double p = code == 3 ? static_cast<double>(less + equal) / iterations
                             : static_cast<double>(iterations - less) / iterations;
  return {p, static_cast<double>(less), static_cast<double>(equal)};
}

// One p-value run: a start matrix, then its chain.
inline PValueRun PValueOf(UniformGenerator& g, const PresenceAbsenceMatrix& observed,
                          std::uint8_t code, std::int32_t iterations) {
  if (code == 4) return {1.0, 0.0, static_cast<double>(iterations)};
  PresenceAbsenceMatrix chain = StartMatrix(g, observed);
  return PValueOfChain(g, chain, observed, code, iterations);
}

// ---- Scenarios -------------------------------------------------------------------

// Chances by species and site: cell (i, j) is chances[i - 1][j - 1].
using Chances = std::vector<std::vector<double>>;

inline Chances OccurrencePattern(std::int32_t distribution, std::int32_t species,
                                 std::int32_t sites) {
  // Top-left, top-right, bottom-left, bottom-right.
  static const double kQuadrants[12][4] = {
      {0.1, 0.1, 0.1, 0.1}, {0.5, 0.5, 0.5, 0.5}, {0.9, 0.9, 0.9, 0.9}, {0.1, 0.3, 0.1, 0.3},
      {0.2, 0.8, 0.2, 0.8}, {0.1, 0.1, 0.3, 0.3}, {0.2, 0.2, 0.8, 0.8}, {0.8, 0.8, 0.2, 0.8},
      {0.9, 0.9, 0.1, 0.9}, {0.2, 0.8, 0.8, 0.2}, {0.1, 0.9, 0.9, 0.1}, {0.2, 0.8, 0.8, 0.9},
  };
  Chances p(static_cast<std::size_t>(species),
            std::vector<double>(static_cast<std::size_t>(sites)));
  for (std::int32_t i = 1; i <= species; ++i)
    for (std::int32_t j = 1; j <= sites; ++j) {
      const bool top = i <= species / 2;
      const bool left = j <= sites / 2;
      p[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)] =
          kQuadrants[distribution - 1][(top ? 0 : 2) + (left ? 0 : 1)];
    }
  return p;
}

// A dependent species' chances where its partner occurs (present) and where
// it does not (absent); filled for every even species.
struct Conditional {
  Chances present;
  Chances absent;
};

inline Conditional InteractionChances(const Chances& p, double d) {
  Conditional c{Chances(p.size(), std::vector<double>(p[0].size(), 0.0)),
                Chances(p.size(), std::vector<double>(p[0].size(), 0.0))};
  for (std::size_t i = 2; i <= p.size(); i += 2)
    for (std::size_t j = 1; j <= p[0].size(); ++j) {
      const double a = p[i - 1][j - 1];
      const double b = p[i - 2][j - 1];
      double present = a / ((1 - b) * d + b);
      double absent = present * d;
      if (!(present <= 1 && absent <= 1)) {
        double r = std::fabs((a - b) / (1 - b));
        const double s = b / (b + a - 1);
        if (r > s) r = s;
        present = a / ((1 - b) * r + b);
        absent = r * present;
      }
      c.present[i - 1][j - 1] = present;
      c.absent[i - 1][j - 1] = absent;
    }
  return c;
}

// A simulated matrix drawn cell after cell: species i from 1, site j from 1
// within it, one number each; an even species up to lastDependent from its
// conditional chances given its partner's cell just drawn.
inline PresenceAbsenceMatrix DrawScenario(UniformGenerator& g, const Chances& p,
                                          const Conditional& c, std::int32_t lastDependent,
                                          std::int32_t species, std::int32_t sites) {
  PresenceAbsenceMatrix x(species, sites);
  for (std::int32_t i = 1; i <= species; ++i)
    for (std::int32_t j = 1; j <= sites; ++j) {
      const auto si = static_cast<std::size_t>(i - 1);
      const auto sj = static_cast<std::size_t>(j - 1);
      double q = p[si][sj];
      if (i % 2 == 0 && i <= lastDependent)
        q = x.At(i - 1, j) == 1 ? c.present[si][sj] : c.absent[si][sj];
      const float u = g.Next();
      x.Set(i, j, static_cast<float>(q) > u ? 1 : 0);
    }
  return x;
}

// "No Interactions Between Species" holds where no species is dependent.
inline bool NullHoldsFor(std::int32_t hypothesis, std::int32_t lastDependent, const Chances& p) {
  if (hypothesis == 1 && lastDependent >= 2) return false;
  if (hypothesis == 2) {
    for (const auto& species : p)
      for (double chance : species)
        if (chance != species[0]) return false;
  }
  if (hypothesis == 3) {
    for (const auto& species : p)
      for (std::size_t j = 0; j < species.size(); ++j)
        if (species[j] != p[0][j]) return false;
  }
  return true;
}

// ---- The whole Run ----------------------------------------------------------------

struct RunInputs {
  std::int32_t species = 0;     // NumSpecies
  std::int32_t sites = 0;       // NumSites
  std::uint8_t code = 1;        // StatisticCode
  std::int32_t matrices = 0;    // MatricesPerDistribution
  std::int32_t iterations = 0;  // TestIterations
  std::int32_t seed = 0;        // SimulationSeed
  std::int32_t hypothesis = 0;  // 0 none, 1 to 3
  bool sitesEquivalent = false;
  bool speciesEquivalent = false;
  int interactingPercent = -1;  // -1: "Interactions Between Species:" not checked
  int cancelAtRefresh = 0;      // refresh in which Cancel is clicked, from 1; 0 never
};

struct ScenarioRow {
  std::int32_t level = 0;
  std::int32_t distribution = 0;
  bool nullHolds = false;
  double rate = 0;
};

struct RunOutcome {
  bool cancelled = false;
  std::vector<ScenarioRow> table;
  std::array<double, 5> summary{};
  std::int32_t scenarioCount = 0;
  std::int32_t progressCount = 0;
  std::vector<std::int32_t> refreshes;  // the ProgressCount that each refresh saw
  UniformGenerator generator;           // where the stream stands at the end
  // Kept to show that a case can tell the order and positions apart.
  std::array<double, 10> pValues{};
  std::vector<double> sortedMeans;
};

// The error-rate stage from the seeding on, then the p-value stage on the
// observed matrix. A Cancel lets the matrix of the refresh that saw it be
// drawn and tested, and then ends the Run with no table and no summary.
inline RunOutcome PlainRun(const RunInputs& in, const PresenceAbsenceMatrix& observed) {
  RunOutcome out;
  UniformGenerator& g = out.generator;
  g.Reset(-100);
  g.Reseed(in.seed);

  std::vector<std::int32_t> levels = {1, 2, 3};
  if (in.interactingPercent >= 0) levels = {1 + in.interactingPercent / 50};
  std::vector<std::int32_t> distributions;
  for (std::int32_t k = 1; k <= 12; ++k) {
    if (in.sitesEquivalent && (k == 4 || k == 5 || k >= 8)) continue;
    if (in.speciesEquivalent && k >= 6) continue;
    distributions.push_back(k);
  }
  out.scenarioCount = static_cast<std::int32_t>(distributions.size() * levels.size());

  std::int32_t& progressCount = out.progressCount;
  bool cancelMark = false;
  auto refresh = [&] {
    out.refreshes.push_back(progressCount);
    if (static_cast<int>(out.refreshes.size()) == in.cancelAtRefresh) cancelMark = true;
  };

  for (std::int32_t k : distributions) {
    const Chances p = OccurrencePattern(k, in.species, in.sites);
    const Conditional c = InteractionChances(p, 2.0);
    for (std::int32_t level : levels) {
      const double share = level == 2 ? 0.5 : level == 3 ? 1.0 : 0.0;
      const auto lastDependent =
          static_cast<std::int32_t>(std::floor(static_cast<double>(in.species) * share));
      double rejections = 0;
      for (std::int32_t m = 1; m <= in.matrices; ++m) {
        ++progressCount;
        refresh();
        const PresenceAbsenceMatrix x = DrawScenario(g, p, c, lastDependent, in.species, in.sites);
        const PValueRun r = PValueOf(g, x, in.code, 10 * in.iterations);
        if (cancelMark) {
          out.cancelled = true;
          return out;
        }
        if (r.p <= 0.05) rejections += 1;
      }
      out.table.push_back(
          {level, k, NullHoldsFor(in.hypothesis, lastDependent, p), rejections / in.matrices});
    }
  }

  ++progressCount;
  refresh();
  for (std::size_t run = 0; run < 10; ++run) {
    const PValueRun r = PValueOf(g, observed, in.code, in.iterations);
    out.pValues[run] = r.p;
    out.summary[0] += r.p;
    out.summary[3] += r.less;
    out.summary[4] += r.equal;
  }
  out.summary[0] /= 10;

  std::vector<double> means(1000);
  for (double& mean : means) {
    double sum = 0;
    for (int draw = 0; draw < 10; ++draw) {
      const double u = g.Next();
      sum += out.pValues[static_cast<std::size_t>(u * 10 + 1) - 1];
    }
    mean = sum / 10;
  }
  std::sort(means.begin(), means.end());
  out.summary[1] = means[24];
  out.summary[2] = means[974];
  out.sortedMeans = means;
  return out;
}

}  // namespace veltu::reference
