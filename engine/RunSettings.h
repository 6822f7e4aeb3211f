#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "RunProgress.h"
#include "VeltuError.h"

namespace veltu {

// The run settings: program-wide, zero or empty at start, never saved.
struct RunSettings {
  std::string MatrixName;      // UTF-8
  std::string MatrixFileName;  // UTF-8: the last file opened or saved, its name without folders
  std::int32_t NumSpecies = 0;
  std::int32_t NumSites = 0;
  std::int32_t MatricesPerDistribution = 0;
  std::int32_t TestIterations = 0;  // a tenth of the iterations the user sees
  std::int32_t SimulationSeed = 0;
  std::int32_t TestSeed = 0;
  std::int32_t ScenarioCount = 0;
  std::int32_t ProgressCount = 0;
  std::uint8_t StatisticCode = 0;  // 1 C-Score, 2 Checkerboards, 3 Combinations, 4 V-Ratio
  double StartTime = 0.0;          // seconds since midnight
};

// The main window's choice controls as the engine and the report read them.
struct HypothesisChoices {
  std::int32_t NullHypothesisCode = 0;  // 1 optH01, 2 optH02, 3 optH03, 0 none selected
  bool chkASiEq = false;                // "Sites Equivalent" checked
  bool chkASpEq = false;                // "Species Equivalent" checked
  bool chkAIn = false;                  // "Interactions Between Species:" checked
  bool optAIn0 = false;                 // "0%" selected
  bool optAIn50 = false;                // "50%" selected
  bool optAIn100 = false;               // "100%" selected
};

// One row of the error-rate table.
struct ErrorRateRow {
  std::int32_t ProportionLevel = 0;     // column 1
  std::int32_t DistributionNumber = 0;  // column 2
  bool NullHolds = false;               // column 3
  double RejectionRate = 0.0;           // column 4
};

// Rows 1 to ScenarioCount of the table are elements 0 to ScenarioCount - 1.
using ErrorRateTable = std::vector<ErrorRateRow>;

// (0) mean p of ten runs, (1) interval low end, (2) high end,
// (3) total count below the observed statistic, (4) total count equal to it.
using PValueSummary = std::array<double, 5>;

// Seconds since midnight.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double SecondsSinceMidnight() const = 0;
};

}  // namespace veltu
