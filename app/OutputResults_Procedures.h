#pragma once

#include "RunSettings.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

class QWidget;

namespace veltu {

class FileDialogs;
class MessageBoxes;
class frmMain;
class frmResults;
struct Platform;

// What the report prints of the main window's choices: which options and
// boxes are set, and the captions and texts the user sees on them.
struct ReportChoices {
  HypothesisChoices Choices;
  std::array<QString, 3> NullHypothesisCaptions{
      // optH01, optH02, optH03
      "No Interactions Between Species", "Sites Equivalent", "Species Equivalent"};
  std::array<QString, 3> ProportionCaptions{"0%", "50%", "100%"};  // optAIn0, 50, 100
  QString SitesEquivalentCaption = "Sites Equivalent";             // chkASiEq
  QString SpeciesEquivalentCaption = "Species Equivalent";         // chkASpEq
  QString StatisticText;                                           // cboStatistic
  QString RowsText;                                                // txtRows
  QString ColsText;                                                // txtCols
};

// The test's actual size: the largest rejection rate among the scenarios in
// which the null hypothesis holds; nothing when there is none.
std::optional<double> FindActualSize(const ErrorRateTable& table);

// The largest (sign +1) or the smallest (sign -1) rejection rate among the
// scenarios in which the null hypothesis is false; nothing when there is none.
std::optional<double> FindExtremePower(const ErrorRateTable& table, std::int32_t sign);

// The results report: eight blocks, CR LF after every line but the last,
// Tab-separated table columns. Of the run settings it prints TestIterations,
// SimulationSeed and MatrixFileName, the file the matrix was last opened
// from or saved to, named as it is (empty: no file is named). decimalPoint
// is the locale's separator.
QString BuildResultsReport(const ErrorRateTable& table, const PValueSummary& summary,
                           const ReportChoices& choices, const RunSettings& settings,
                           const QString& decimalPoint = ".");

// Number formats of the report.
QString ThreeDecimalsText(double value, const QString& decimalPoint = ".");  // "0.000"
QString PerCentText(double value, const QString& decimalPoint = ".");        // "0.0%"

// The main window's choices as the report prints them.
ReportChoices ReadReportChoices(const frmMain& main);

// Writes the report of a Run, from the settings that Run worked with, into a
// freshly loaded results window and shows it modeless, without owner; closing
// that window shows mainWindow again. Returns the window, which deletes itself
// when closed.
frmResults* OutputResults(const ErrorRateTable& table, const PValueSummary& summary,
                          const ReportChoices& choices, const RunSettings& settings,
                          Platform platform, QWidget* mainWindow);

// Asks for the results file name with the save dialog, starting in the
// program's folder with "Results" in the name box. Empty when cancelled;
// otherwise the chosen file's folder becomes the current folder.
QString GetResultsFileName(FileDialogs& dialogs, QWidget* owner);

// The name a report is saved under: NULs and every ".txt" of the file's own
// name removed (folders stay as chosen), blanks trimmed, ".txt" appended.
QString ResultsFilePath(QString fileName);

// Writes the results window's report to fileName (made into ResultsFilePath),
// overwriting, in UTF-8 (the system encoding Qt writes on every locale), and
// marks the window saved. An empty name does nothing; a failure shows "Error
// 09: invalid file name" and leaves an existing file of that name as it was.
void SaveResults(frmResults& window, MessageBoxes& messages, QString fileName);

}  // namespace veltu
