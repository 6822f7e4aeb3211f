#pragma once

#include "RunSettings.h"

#include <cstdint>
#include <vector>

namespace veltu {

// Chances indexed (1 To species, 1 To sites): element (i, j) is the chance
// that species i occurs at site j. Stored row by row in one block.
class OccurrenceProbabilities {
 public:
  OccurrenceProbabilities() = default;
  // Raises the subscript error when species or sites is below 1.
  OccurrenceProbabilities(std::int32_t species, std::int32_t sites);

  std::int32_t Species() const { return mSpecies; }
  std::int32_t Sites() const { return mSites; }

  // Unchecked access; callers validate the bounds once.
  double& operator()(std::int32_t i, std::int32_t j) {
    return mValues[static_cast<std::size_t>(i - 1) * mSites + (j - 1)];
  }
  double operator()(std::int32_t i, std::int32_t j) const {
    return mValues[static_cast<std::size_t>(i - 1) * mSites + (j - 1)];
  }

 private:
  std::int32_t mSpecies = 0;
  std::int32_t mSites = 0;
  std::vector<double> mValues;
};

// Chances of a dependent species indexed (0 To 1, 1 To species, 1 To sites):
// layer 1 holds its chance where its partner occurs, layer 0 where the
// partner is absent. Species that depend on no partner keep 0.0.
class ConditionalProbabilities {
 public:
  ConditionalProbabilities() = default;
  // Raises the subscript error when species or sites is below 1.
  ConditionalProbabilities(std::int32_t species, std::int32_t sites);

  std::int32_t Species() const { return mSpecies; }
  std::int32_t Sites() const { return mSites; }

  // Unchecked access; layer is 0 or 1.
  double& operator()(std::int32_t layer, std::int32_t i, std::int32_t j) {
    return mValues[Offset(layer, i, j)];
  }
  double operator()(std::int32_t layer, std::int32_t i, std::int32_t j) const {
    return mValues[Offset(layer, i, j)];
  }

 private:
  std::size_t Offset(std::int32_t layer, std::int32_t i, std::int32_t j) const {
    const std::size_t layerSize = static_cast<std::size_t>(mSpecies) * mSites;
    return static_cast<std::size_t>(layer) * layerSize +
           static_cast<std::size_t>(i - 1) * mSites + (j - 1);
  }

  std::int32_t mSpecies = 0;
  std::int32_t mSites = 0;
  std::vector<double> mValues;
};

// The share of species that interact for a ProportionLevel: 0.0, 0.5, 1.0 for
// 1, 2, 3, and 0.0 for anything else.
double ProportionInteracting(std::int32_t proportionLevel);

// The occurrence-probability pattern distributionNumber (1 to 12) over
// settings.NumSpecies x settings.NumSites. Numbers outside 1 to 12 give all
// 0.0. A count below 1 raises the subscript error before anything else.
OccurrenceProbabilities BuildOccurrenceProbabilities(const RunSettings& settings,
                                                     std::int32_t distributionNumber);

}  // namespace veltu
