#include "Distribution_Functions.h"

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>

#include "VeltuError.h"

namespace veltu {

namespace {

// Storage that may not be had is the engine's out-of-memory error, which the
// Run handles like any other failure.
template <typename T>
void ResizeOrRaise(std::vector<T>& v, std::size_t size) {
  try {
    v.resize(size);
  } catch (const std::bad_alloc&) {
    RaiseError(kErrOutOfMemory);
  } catch (const std::length_error&) {
    RaiseError(kErrOutOfMemory);
  }
}

// Chance of each quadrant: top-left, top-right, bottom-left, bottom-right.
using Quadrants = std::array<double, 4>;

constexpr std::array<Quadrants, 12> kPatterns = {{
    {0.1, 0.1, 0.1, 0.1},  // 1: uniform, low
    {0.5, 0.5, 0.5, 0.5},  // 2: uniform, middle
    {0.9, 0.9, 0.9, 0.9},  // 3: uniform, high
    {0.1, 0.3, 0.1, 0.3},  // 4: sites differ
    {0.2, 0.8, 0.2, 0.8},  // 5
    {0.1, 0.1, 0.3, 0.3},  // 6: species differ
    {0.2, 0.2, 0.8, 0.8},  // 7
    {0.8, 0.8, 0.2, 0.8},  // 8: both differ
    {0.9, 0.9, 0.1, 0.9},  // 9
    {0.2, 0.8, 0.8, 0.2},  // 10
    {0.1, 0.9, 0.9, 0.1},  // 11
    {0.2, 0.8, 0.8, 0.9},  // 12
}};

}  // namespace

namespace detail {

ChanceRows::ChanceRows(std::int32_t species, std::int32_t sites) {
  if (species < 1 || sites < 1) RaiseError(kErrSubscriptOutOfRange);
  mSpecies = species;
  mSites = sites;
  AssignZerosOrRaise(mRowOf, static_cast<std::size_t>(species));
  AddRow();
  mUsers[0] = species;
}

std::int32_t ChanceRows::AddRow() {
  const auto row = static_cast<std::int32_t>(mUsers.size());
  ResizeOrRaise(mValues, mValues.size() + static_cast<std::size_t>(mSites));
  ResizeOrRaise(mUsers, mUsers.size() + 1);
  return row;
}

void ChanceRows::PointTo(std::int32_t i, std::int32_t row) {
  std::int32_t& current = mRowOf[static_cast<std::size_t>(i - 1)];
  --mUsers[static_cast<std::size_t>(current)];
  ++mUsers[static_cast<std::size_t>(row)];
  current = row;
}

double* ChanceRows::OwnRow(std::int32_t i) {
  const std::int32_t shared = RowOf(i);
  if (mUsers[static_cast<std::size_t>(shared)] == 1) return Values(shared);
  const std::int32_t own = AddRow();
  std::copy_n(Values(shared), mSites, Values(own));
  PointTo(i, own);
  return Values(own);
}

}  // namespace detail

double ProportionInteracting(std::int32_t proportionLevel) {
  switch (proportionLevel) {
    case 2:
      return 0.5;
    case 3:
      return 1.0;
    default:
      return 0.0;
  }
}

OccurrenceProbabilities BuildOccurrenceProbabilities(const RunSettings& settings,
                                                     std::int32_t distributionNumber) {
  OccurrenceProbabilities p(settings.NumSpecies, settings.NumSites);
  if (distributionNumber < 1 || distributionNumber > 12) return p;

  const Quadrants& q = kPatterns[static_cast<std::size_t>(distributionNumber - 1)];
  // With an odd count the bottom (right) half is the larger one, and a single
  // species (site) lies wholly in it. Every species of a half has the same
  // row of chances.
  const std::int32_t topSpecies = settings.NumSpecies / 2;
  const std::int32_t leftSites = settings.NumSites / 2;
  detail::ChanceRows& rows = p.Rows();
  const std::int32_t halves[2] = {rows.AddRow(), rows.AddRow()};
  for (std::size_t half = 0; half < 2; ++half) {
    double* values = rows.Values(halves[half]);
    for (std::int32_t j = 1; j <= settings.NumSites; ++j)
      values[j - 1] = q[2 * half + (j <= leftSites ? 0 : 1)];
  }
  for (std::int32_t i = 1; i <= settings.NumSpecies; ++i)
    rows.PointTo(i, halves[i <= topSpecies ? 0 : 1]);
  return p;
}

}  // namespace veltu
