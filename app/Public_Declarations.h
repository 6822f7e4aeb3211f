#pragma once

// The program-wide variables: the run settings (MatrixName, NumSpecies, ...),
// the statistics' remembered tables and the random generator, all held by the
// one ProgramState that main() owns and hands to the windows by reference.
#include "ProgramState.h"
