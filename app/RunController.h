#pragma once

#include <QString>
#include <cstdint>
#include <exception>
#include <optional>

#include "PresenceAbsenceMatrix.h"
#include "RunSettings.h"

class QWidget;

namespace veltu {

class MemoryInfo;
class MessageBoxes;
class SparseArray;
class frmMain;

// Trims every stored cell of the snapshot in place, header cells included; a
// cell that trims to "0" is then no longer stored, and counts as 0. The first
// data cell (row and column 1 or more) in key order whose trimmed text is
// neither "1" nor "0" is reported as "Error 05", naming its species and site
// numbers, and raises the validation error.
void ValidateMatrix(SparseArray& snapshot, MessageBoxes& messages, QWidget* owner);

// Refuses a matrix the swap chain cannot work on: fewer than two species or
// sites. Shows a message and raises the validation error.
void CheckRunDimensions(std::int32_t species, std::int32_t sites, MessageBoxes& messages,
                        QWidget* owner);

// Refuses the V-Ratio (the statistic list's position 3), which is listed but
// not computed: shows "Error 19" and raises the validation error.
void CheckRunStatistic(int statisticIndex, MessageBoxes& messages, QWidget* owner);

// Refuses a Run whose peak memory (RunPeakMemory) exceeds what the system can
// give the program now: raises the out-of-memory error, which ends the Run
// with "Error 17" before anything is allocated or simulated. Linux would grant
// the memory and end the program later, when the pages are touched.
void CheckRunMemory(std::int32_t species, std::int32_t sites, std::uint8_t statisticCode,
                    const MemoryInfo& memory);

// The species x sites matrix: 1 at every stored data cell within it, 0
// elsewhere.
PresenceAbsenceMatrix BuildPresenceAbsenceMatrix(const SparseArray& snapshot, std::int32_t species,
                                                 std::int32_t sites);

// ProgressCount 0, NumSpecies and NumSites from the dimension boxes, 100
// matrices per distribution and 10000 iterations where the options dialog left
// 0, StatisticCode the statistic list's position plus one.
void SetRunVariables(RunSettings& settings, const QString& rowsText, const QString& colsText,
                     int statisticIndex);

// What ended a failed Run: the system's error number (0 for a failure that
// has none) and its description.
struct RunFailure {
  std::int64_t Number = 0;
  QString Description;
};

// The failure that an exception caught at the end of a Run stands for: a
// VeltuError as it is, running out of memory as the out-of-memory error, any
// other exception as number 0 with its own text. error must not be null.
RunFailure RunFailureOf(std::exception_ptr error);

// The "Veltu Error" message that a Run ending on this failure shows, or
// nothing: Cancel, and the refusals that have shown their own message, end
// the Run silently.
std::optional<QString> RunFailureMessage(const RunFailure& failure);

// The road of one Run, from the click on "Run" to the results window. Any
// failure, Cancel included, brings the main window back without results;
// every failure but Cancel and the refusals is first told in a message.
void RunFromMainWindow(frmMain& main);

}  // namespace veltu
