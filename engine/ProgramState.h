#pragma once

#include "RunSettings.h"
#include "Statistic_Functions.h"
#include "UniformGenerator.h"

namespace veltu {

// Everything that lives as long as the program and that a Run reads or
// writes: the run settings, the statistics' remembered tables and the one
// random generator. The program owns exactly one and passes it by reference.
struct ProgramState {
  RunSettings Settings;
  StatisticState Statistics;
  UniformGenerator Generator;
};

}  // namespace veltu
