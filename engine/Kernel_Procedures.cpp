#include "Kernel_Procedures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "CheckedMath.h"
#include "PValue_Function.h"
#include "VeltuError.h"

namespace veltu {

namespace {

constexpr std::int32_t kBootstrapResamples = 1000;
// The 95% interval's ends among the sorted resample means, counted from 1.
constexpr std::int32_t kBootstrapLowPosition = 25;
constexpr std::int32_t kBootstrapHighPosition = 975;
constexpr std::int32_t kPValueRuns = 10;

// The scenarios that the choices select: which distributions and levels, and
// how many rows the table gets.
struct ScenarioSelection {
  std::int32_t NullHypothesisCode = 0;
  std::array<bool, 13> Distributions{};  // element k for distribution k
  std::array<bool, 4> Levels{};          // element p for level p
  std::int32_t Count = 0;
};

ScenarioSelection SelectScenarios(const HypothesisChoices& choices) {
  ScenarioSelection s;
  const std::int32_t code = choices.NullHypothesisCode;
  s.NullHypothesisCode = code >= 1 && code <= 3 ? code : 0;

  for (std::int32_t p = 1; p <= 3; ++p) s.Levels[p] = true;
  for (std::int32_t k = 1; k <= 12; ++k) s.Distributions[k] = true;

  if (choices.chkAIn) {
    s.Levels = {};
    if (choices.optAIn0) s.Levels[1] = true;
    if (choices.optAIn50) s.Levels[2] = true;
    if (choices.optAIn100) s.Levels[3] = true;
  }
  if (choices.chkASiEq) {
    for (std::int32_t k : {4, 5, 8, 9, 10, 11, 12}) s.Distributions[k] = false;
  }
  if (choices.chkASpEq) {
    for (std::int32_t k : {6, 7, 8, 9, 10, 11, 12}) s.Distributions[k] = false;
  }

  // The main window guarantees one proportion option while the box is
  // checked, so this is the distributions times 1 or times 3. Counting the
  // selected levels keeps the table and the progress total equal to the
  // rows actually simulated even for choices the window cannot produce.
  std::int32_t distributions = 0;
  for (std::int32_t k = 1; k <= 12; ++k) distributions += s.Distributions[k] ? 1 : 0;
  std::int32_t levels = 0;
  for (std::int32_t p = 1; p <= 3; ++p) levels += s.Levels[p] ? 1 : 0;
  s.Count = distributions * levels;
  return s;
}

}  // namespace

ConditionalProbabilities BuildInteractionProbabilities(const RunSettings& settings,
                                                       const OccurrenceProbabilities& p,
                                                       double strength) {
  ConditionalProbabilities c(settings.NumSpecies, settings.NumSites);
  if (p.Species() < settings.NumSpecies || p.Sites() < settings.NumSites) {
    RaiseError(kErrSubscriptOutOfRange);
  }
  const double d = strength;
  // A dependent species' chances follow site by site from its own row and
  // its partner's, so species whose two rows are the same distinct rows of p
  // share their rows here too: each pair of rows is worked out once.
  struct Pair {
    std::int32_t Own;
    std::int32_t Partner;
    std::int32_t Row;  // the same number in both layers
  };
  std::vector<Pair> done;
  detail::ChanceRows& presentRows = c.Layer(1);
  detail::ChanceRows& absentRows = c.Layer(0);
  for (std::int32_t i = 2; i <= settings.NumSpecies; i += 2) {
    const std::int32_t own = p.Rows().RowOf(i);
    const std::int32_t partner = p.Rows().RowOf(i - 1);
    auto it = std::find_if(done.begin(), done.end(),
                           [&](const Pair& q) { return q.Own == own && q.Partner == partner; });
    if (it == done.end()) {
      const std::int32_t row = presentRows.AddRow();
      absentRows.AddRow();
      const double* ownChances = p.Row(i);
      const double* partnerChances = p.Row(i - 1);
      double* presentChances = presentRows.Values(row);
      double* absentChances = absentRows.Values(row);
      for (std::int32_t j = 1; j <= settings.NumSites; ++j) {
        const double a = ownChances[j - 1];
        const double b = partnerChances[j - 1];
        double present = a / ((1.0 - b) * d + b);
        double absent = present * d;
        if (!(present <= 1.0 && absent <= 1.0)) {
          // The factor d would push a chance above 1: replace it by a smaller
          // factor that keeps both chances within [0, 1]. The mix over the
          // partner's chance still gives the species' own chance a.
          double r = std::fabs((a - b) / (1.0 - b));
          const double s = b / (b + a - 1.0);
          if (r > s) r = s;
          present = a / ((1.0 - b) * r + b);
          absent = r * present;
        }
        presentChances[j - 1] = present;
        absentChances[j - 1] = absent;
      }
      done.push_back({own, partner, row});
      it = done.end() - 1;
    }
    presentRows.PointTo(i, it->Row);
    absentRows.PointTo(i, it->Row);
  }
  return c;
}

bool NullHoldsForDistribution(const RunSettings& settings, std::int32_t nullHypothesisCode,
                              const OccurrenceProbabilities& p) {
  if (nullHypothesisCode != 2 && nullHypothesisCode != 3) return true;
  if (p.Species() < settings.NumSpecies || p.Sites() < settings.NumSites) {
    RaiseError(kErrSubscriptOutOfRange);
  }
  // Species that point to one distinct row pass or fail together, so each
  // row is looked at once: against its own first site ("Sites Equivalent"),
  // or site by site against the row of species 1 ("Species Equivalent").
  const detail::ChanceRows& rows = p.Rows();
  std::vector<bool> seen(static_cast<std::size_t>(rows.DistinctRows()), false);
  const double* first = p.Row(1);
  for (std::int32_t i = 1; i <= settings.NumSpecies; ++i) {
    const std::int32_t row = rows.RowOf(i);
    if (seen[static_cast<std::size_t>(row)]) continue;
    seen[static_cast<std::size_t>(row)] = true;
    const double* chances = rows.Values(row);
    if (nullHypothesisCode == 2) {
      for (std::int32_t j = 2; j <= settings.NumSites; ++j)
        if (chances[j - 1] != chances[0]) return false;
    } else if (i >= 2) {
      for (std::int32_t j = 1; j <= settings.NumSites; ++j)
        if (chances[j - 1] != first[j - 1]) return false;
    }
  }
  return true;
}

std::int32_t LastDependentSpecies(std::int32_t numSpecies, double share) {
  return static_cast<std::int32_t>(std::floor(static_cast<double>(numSpecies) * share));
}

bool NullHoldsForProportion(const RunSettings& settings, std::int32_t nullHypothesisCode,
                            std::int32_t proportionLevel) {
  if (nullHypothesisCode != 1) return true;
  // Species 2 is the first that can depend on a partner; at 50% with two or
  // three species none does, and the scenario has no interactions at all.
  return LastDependentSpecies(settings.NumSpecies, ProportionInteracting(proportionLevel)) < 2;
}

namespace detail {

void DrawScenarioMatrix(UniformGenerator& generator, const OccurrenceProbabilities& p,
                        const ConditionalProbabilities& c, std::int32_t lastDependent,
                        PresenceAbsenceMatrix& x, RunProgress* progress) {
  const std::int32_t species = x.Rows();
  const std::int32_t sites = x.Cols();
  ForEachBlock(1, std::int64_t{species} + 1, sites, progress,
               [&](std::int64_t first, std::int64_t end) {
                 for (auto i = static_cast<std::int32_t>(first); i < end; ++i) {
                   std::uint8_t* row = &x(i, 1);
                   if (i % 2 == 0 && i <= lastDependent) {
                     // The partner's cell, drawn just before, picks the layer.
                     const std::uint8_t* partner = &x(i - 1, 1);
                     const double* absent = c.Row(0, i);
                     const double* present = c.Row(1, i);
                     for (std::int32_t j = 0; j < sites; ++j) {
                       const double q = partner[j] != 0 ? present[j] : absent[j];
                       const float u = generator.Next();
                       row[j] = static_cast<float>(q) > u ? 1 : 0;
                     }
                   } else {
                     const double* chances = p.Row(i);
                     for (std::int32_t j = 0; j < sites; ++j) {
                       const float u = generator.Next();
                       row[j] = static_cast<float>(chances[j]) > u ? 1 : 0;
                     }
                   }
                 }
               });
}

}  // namespace detail

double SimulateRejectionRate(ProgramState& state, const OccurrenceProbabilities& p,
                             const ConditionalProbabilities& c, double share,
                             RunProgress& progress) {
  RunSettings& settings = state.Settings;
  const std::int32_t species = settings.NumSpecies;
  const std::int32_t sites = settings.NumSites;
  if (p.Species() < species || p.Sites() < sites || c.Species() < species || c.Sites() < sites) {
    RaiseError(kErrSubscriptOutOfRange);
  }
  const std::int32_t lastDependent = LastDependentSpecies(species, share);

  double rejections = 0.0;
  // Every cell is drawn anew for each matrix, so one matrix serves them all.
  PresenceAbsenceMatrix x(species, sites);
  for (std::int32_t m = 1; m <= settings.MatricesPerDistribution; ++m) {
    settings.ProgressCount = CheckedAdd(settings.ProgressCount, 1);
    progress.UpdateProgress();

    detail::DrawScenarioMatrix(state.Generator, p, c, lastDependent, x, &progress);

    const std::int32_t iterations = CheckedMul(kSimulationIterationFactor, settings.TestIterations);
    const PValueResult r =
        PValue(state.Statistics, state.Generator, x, settings.StatisticCode, iterations, &progress);

    if (progress.Tag() == kCancelMark) RaiseError(kErrCancel);
    if (r.PValue <= kSignificanceLevel) rejections += 1.0;
  }
  // A share of no matrices has no meaning; the Run always simulates at least one.
  if (settings.MatricesPerDistribution < 1) RaiseError(kErrDivisionByZero);
  return rejections / settings.MatricesPerDistribution;
}

ErrorRateTable SimulateErrorRates(ProgramState& state, const HypothesisChoices& choices,
                                  RunProgress& progress, const Clock& clock) {
  RunSettings& settings = state.Settings;
  static_cast<void>(state.Generator.Reset(kGeneratorResetValue));
  state.Generator.Reseed(settings.SimulationSeed);

  const ScenarioSelection selection = SelectScenarios(choices);
  settings.ScenarioCount = selection.Count;
  ErrorRateTable table(static_cast<std::size_t>(selection.Count));
  settings.StartTime = clock.SecondsSinceMidnight();

  std::size_t row = 0;
  for (std::int32_t k = 1; k <= 12; ++k) {
    if (!selection.Distributions[k]) continue;
    const OccurrenceProbabilities p = BuildOccurrenceProbabilities(settings, k);
    const ConditionalProbabilities c =
        BuildInteractionProbabilities(settings, p, kInteractionStrength);
    for (std::int32_t level = 1; level <= 3; ++level) {
      if (!selection.Levels[level]) continue;
      const double share = ProportionInteracting(level);
      ErrorRateRow& out = table[row++];
      out.ProportionLevel = level;
      out.DistributionNumber = k;
      const bool holdsForProportion =
          NullHoldsForProportion(settings, selection.NullHypothesisCode, level);
      const bool holdsForDistribution =
          NullHoldsForDistribution(settings, selection.NullHypothesisCode, p);
      out.NullHolds = holdsForProportion && holdsForDistribution;
      out.RejectionRate = SimulateRejectionRate(state, p, c, share, progress);
    }
  }
  return table;
}

std::array<double, 2> BootstrapInterval(UniformGenerator& generator, std::span<const double> values,
                                        std::int32_t n) {
  if (n < 1 || static_cast<std::size_t>(n) > values.size()) RaiseError(kErrSubscriptOutOfRange);
  std::array<double, kBootstrapResamples> means;
  for (double& mean : means) {
    double sum = 0.0;
    for (std::int32_t draw = 0; draw < n; ++draw) {
      const double u = generator.Next();
      const auto index = static_cast<std::int32_t>(u * n + 1.0);
      sum += values[static_cast<std::size_t>(index - 1)];
    }
    mean = sum / n;
  }
  QuickSort(means, 0, kBootstrapResamples - 1);
  return {means[kBootstrapLowPosition - 1], means[kBootstrapHighPosition - 1]};
}

// Partition exchange around the middle element's value. The smaller side is
// sorted by recursion and the larger one by the loop, so the depth of
// recursion stays logarithmic whatever the input.
void QuickSort(std::span<double> list, std::int32_t lo, std::int32_t hi) {
  if (lo >= hi) return;
  if (lo < 0 || static_cast<std::size_t>(hi) >= list.size()) RaiseError(kErrSubscriptOutOfRange);
  while (lo < hi) {
    const double pivot = list[static_cast<std::size_t>(lo + (hi - lo) / 2)];
    std::int32_t i = lo;
    std::int32_t j = hi;
    while (i <= j) {
      while (list[static_cast<std::size_t>(i)] < pivot && i < hi) ++i;
      while (pivot < list[static_cast<std::size_t>(j)] && j > lo) --j;
      if (i <= j) {
        std::swap(list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(j)]);
        ++i;
        --j;
      }
    }
    if (j - lo < hi - i) {
      if (lo < j) QuickSort(list, lo, j);
      lo = i;
    } else {
      if (i < hi) QuickSort(list, i, hi);
      hi = j;
    }
  }
}

namespace {

// Whether the observed matrix is the only 0/1 matrix with its totals, in a
// case where PValue would otherwise run normally. Its statistic is computed
// once from scratch, so that any failure there ends the Run as the full runs
// would.
bool IsAloneInItsClass(ProgramState& state, const PresenceAbsenceMatrix& observed,
                       RunProgress& progress) {
  const RunSettings& settings = state.Settings;
  const std::int32_t rows = observed.Rows();
  const std::int32_t cols = observed.Cols();
  if (settings.StatisticCode == kVRatio || settings.TestIterations < 1) return false;
  if (settings.TestIterations >= 2 && (rows < 2 || cols < 2)) return false;
  if (!HoldsNoCheckerboard(observed, &progress)) return false;
  Statistic(state.Statistics, settings.StatisticCode, observed, rows, cols, kFromScratch, 0, 0, 0,
            0, &progress);
  return true;
}

}  // namespace

PValueSummary EstimatePValue(ProgramState& state, const PresenceAbsenceMatrix& observed,
                             RunProgress& progress) {
  RunSettings& settings = state.Settings;
  settings.ProgressCount = CheckedAdd(settings.ProgressCount, 1);
  progress.UpdateProgress();

  if (IsAloneInItsClass(state, observed, progress)) {
    // Every chain stays on the observed matrix, so every run counts all its
    // statistics as equal whatever is drawn. Nothing later reads the stream,
    // so the runs and the bootstrap are not drawn: for a nested matrix the
    // start matrices alone could take hours to find the one answer.
    return {1.0, 1.0, 1.0, 0.0, kPValueRuns * static_cast<double>(settings.TestIterations)};
  }

  PValueSummary summary{};
  std::array<double, kPValueRuns> pValues{};
  for (std::int32_t run = 0; run < kPValueRuns; ++run) {
    YieldBetweenSlices(&progress);
    const PValueResult r = PValue(state.Statistics, state.Generator, observed,
                                  settings.StatisticCode, settings.TestIterations, &progress);
    summary[0] += r.PValue;
    summary[3] += r.Less;
    summary[4] += r.Equal;
    pValues[static_cast<std::size_t>(run)] = r.PValue;
  }
  summary[0] /= kPValueRuns;

  const std::array<double, 2> interval = BootstrapInterval(state.Generator, pValues, kPValueRuns);
  summary[1] = interval[0];
  summary[2] = interval[1];
  return summary;
}

RunMemory RunPeakMemory(std::int32_t species, std::int32_t sites, std::uint8_t code) {
  const auto n = static_cast<std::uint64_t>(std::max(species, 0));
  const auto c = static_cast<std::uint64_t>(std::max(sites, 0));
  constexpr std::uint64_t kEntry = sizeof(std::int32_t);
  auto setBytes = [](std::uint64_t sets, std::uint64_t members) {
    return sets * ((members + 63) / 64) * sizeof(std::uint64_t);
  };
  RunMemory m;
  // The observed matrix, the simulated one it is tested like, and the start
  // matrix that becomes the chain's: a byte a cell each, with their totals.
  m.Matrices = 3 * n * c + 4 * kEntry * (n + c);
  switch (code) {
    case kCScore:  // SharedSites and PairTotals, and the row totals
      m.Tables = 2 * n * n * kEntry + n * kEntry;
      m.BitSets = std::max(setBytes(n, c), setBytes(c, n));
      break;
    case kCheckerboards:
      m.Tables = n * n * kEntry;
      m.BitSets = std::max(setBytes(n, c), setBytes(c, n));
      break;
    case kCombinations:  // ColumnDistances, with the duplicate counts
      m.Tables = c * (c + 1) * kEntry;
      m.BitSets = std::max(setBytes(c, n), setBytes(n, c));
      break;
    default:
      break;
  }
  // A pattern's two rows and the conditional chances' few, each over the
  // sites, and a row number for every species in each of the three.
  constexpr std::uint64_t kChanceRows = 2 + 2 * 5;
  m.Scenarios = kChanceRows * c * sizeof(double) + 3 * n * kEntry;
  return m;
}

RunResults RunAnalysis(ProgramState& state, const HypothesisChoices& choices,
                       const PresenceAbsenceMatrix& observed, RunProgress& progress,
                       const Clock& clock) {
  RunResults results;
  results.Table = SimulateErrorRates(state, choices, progress, clock);
  results.Summary = EstimatePValue(state, observed, progress);
  return results;
}

}  // namespace veltu
