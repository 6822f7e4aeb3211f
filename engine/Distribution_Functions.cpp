#include "Distribution_Functions.h"

#include <array>
#include <new>
#include <stdexcept>

#include "VeltuError.h"

namespace veltu {

namespace {

std::size_t CellCount(std::int32_t species, std::int32_t sites) {
  if (species < 1 || sites < 1) RaiseError(kErrSubscriptOutOfRange);
  return static_cast<std::size_t>(species) * static_cast<std::size_t>(sites);
}

// Zero-filled storage; a size beyond the memory at hand is the engine's
// out-of-memory error, which the Run handles like any other failure.
std::vector<double> Zeros(std::size_t count) {
  std::vector<double> zeros;
  AssignZerosOrRaise(zeros, count);
  return zeros;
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

OccurrenceProbabilities::OccurrenceProbabilities(std::int32_t species, std::int32_t sites)
    : mSpecies(species), mSites(sites), mValues(Zeros(CellCount(species, sites))) {}

ConditionalProbabilities::ConditionalProbabilities(std::int32_t species, std::int32_t sites)
    : mSpecies(species), mSites(sites), mValues(Zeros(2 * CellCount(species, sites))) {}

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
  // species (site) lies wholly in it.
  const std::int32_t topSpecies = settings.NumSpecies / 2;
  const std::int32_t leftSites = settings.NumSites / 2;
  for (std::int32_t i = 1; i <= settings.NumSpecies; ++i) {
    const std::size_t half = i <= topSpecies ? 0 : 2;
    for (std::int32_t j = 1; j <= settings.NumSites; ++j) {
      p(i, j) = q[half + (j <= leftSites ? 0 : 1)];
    }
  }
  return p;
}

}  // namespace veltu
