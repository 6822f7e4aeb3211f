#pragma once

#include <cstdint>
#include <vector>

#include "RunSettings.h"

namespace veltu {

namespace detail {

// Chances over sites for each of a number of species, held as a few distinct
// rows that the species point to: a pattern gives one chance per quadrant, so
// its species have two different rows, and the chances of a dependent
// species, which follow from its own row and its partner's, a handful more.
// So the chances of a scenario take memory for the sites, not for every cell.
class ChanceRows {
 public:
  ChanceRows() = default;
  // Every species on one row of zeros. Raises the subscript error when
  // species or sites is below 1.
  ChanceRows(std::int32_t species, std::int32_t sites);

  std::int32_t Species() const { return mSpecies; }
  std::int32_t Sites() const { return mSites; }
  std::int32_t DistinctRows() const { return static_cast<std::int32_t>(mUsers.size()); }

  // The distinct row that species i points to, counted from 0, and its
  // chances, site j at [j - 1]. Unchecked.
  std::int32_t RowOf(std::int32_t i) const { return mRowOf[static_cast<std::size_t>(i - 1)]; }
  const double* Values(std::int32_t row) const {
    return mValues.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(mSites);
  }
  const double* Row(std::int32_t i) const { return Values(RowOf(i)); }

  // A new distinct row of zeros that no species points to yet, and its number.
  std::int32_t AddRow();
  double* Values(std::int32_t row) {
    return mValues.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(mSites);
  }
  // Species i points to the distinct row `row` from now on.
  void PointTo(std::int32_t i, std::int32_t row);
  // Species i's chances to write: its row is copied to one of its own first
  // when another species points to it too.
  double* OwnRow(std::int32_t i);

 private:
  std::int32_t mSpecies = 0;
  std::int32_t mSites = 0;
  std::vector<double> mValues;       // the distinct rows, one after another
  std::vector<std::int32_t> mRowOf;  // species i's row at [i - 1]
  std::vector<std::int32_t> mUsers;  // the species pointing to each row
};

}  // namespace detail

// Chances indexed (1 To species, 1 To sites): element (i, j) is the chance
// that species i occurs at site j.
class OccurrenceProbabilities {
 public:
  OccurrenceProbabilities() = default;
  // Every chance 0.0. Raises the subscript error when species or sites is
  // below 1.
  OccurrenceProbabilities(std::int32_t species, std::int32_t sites) : mRows(species, sites) {}

  std::int32_t Species() const { return mRows.Species(); }
  std::int32_t Sites() const { return mRows.Sites(); }

  // Unchecked access; callers validate the bounds once.
  double operator()(std::int32_t i, std::int32_t j) const { return mRows.Row(i)[j - 1]; }
  double& operator()(std::int32_t i, std::int32_t j) { return mRows.OwnRow(i)[j - 1]; }
  // Species i's chances, site j at [j - 1].
  const double* Row(std::int32_t i) const { return mRows.Row(i); }

  const detail::ChanceRows& Rows() const { return mRows; }
  detail::ChanceRows& Rows() { return mRows; }

 private:
  detail::ChanceRows mRows;
};

// Chances of a dependent species indexed (0 To 1, 1 To species, 1 To sites):
// layer 1 holds its chance where its partner occurs, layer 0 where the
// partner is absent. Species that depend on no partner keep 0.0.
class ConditionalProbabilities {
 public:
  ConditionalProbabilities() = default;
  // Every chance 0.0. Raises the subscript error when species or sites is
  // below 1.
  ConditionalProbabilities(std::int32_t species, std::int32_t sites)
      : mLayers{detail::ChanceRows(species, sites), detail::ChanceRows(species, sites)} {}

  std::int32_t Species() const { return mLayers[0].Species(); }
  std::int32_t Sites() const { return mLayers[0].Sites(); }

  // Unchecked access; layer is 0 or 1.
  double operator()(std::int32_t layer, std::int32_t i, std::int32_t j) const {
    return mLayers[layer].Row(i)[j - 1];
  }
  double& operator()(std::int32_t layer, std::int32_t i, std::int32_t j) {
    return mLayers[layer].OwnRow(i)[j - 1];
  }
  // Species i's chances in a layer, site j at [j - 1].
  const double* Row(std::int32_t layer, std::int32_t i) const { return mLayers[layer].Row(i); }

  const detail::ChanceRows& Layer(std::int32_t layer) const { return mLayers[layer]; }
  detail::ChanceRows& Layer(std::int32_t layer) { return mLayers[layer]; }

 private:
  detail::ChanceRows mLayers[2];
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
