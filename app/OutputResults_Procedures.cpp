/*
 * Turns a finished run into its results report and saves that report. ReadReportChoices takes the
 * captions and texts the user sees on the main window. OutputResults passes them, with the
 * error-rate table, p-value summary and run settings, to BuildResultsReport, which builds the text
 * line by line through ReportWriter. It formats every number with NumberText and then swaps "."
 * for the system locale's decimal point. The report is shown in an frmResults window.
 * GetResultsFileName and SaveResults later write that window's text to a ".txt" file.
 */
#include "OutputResults_Procedures.h"

#include "CheckedMath.h"
#include "Comdlg_Function.h"
#include "Kernel_Procedures.h"
#include "NumberText.h"
#include "SaveFile.h"
#include "frmMain.h"
#include "frmResults.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QSaveFile>
#include <QStringEncoder>

#include <optional>

namespace veltu {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
const QChar kTab = QLatin1Char('\t');

QString Dashes(int count) { return QString(count, QLatin1Char('-')); }

// NumberText always writes "." as the point, and a number's text has at most one, so replacing
// every "." gives the locale's form: "0.503" with "," becomes "0,503". When the separator is
// already ".", the text is returned unchanged.
QString WithDecimalPoint(QString text, const QString& decimalPoint) {
  if (decimalPoint != QLatin1String(".")) text.replace(QLatin1Char('.'), decimalPoint);
  return text;
}

QString DoubleText(double value, const QString& decimalPoint) {
  return WithDecimalPoint(DefaultNumberText(value), decimalPoint);
}

// Builds the report line by line; every line but the last gets CR LF.
class ReportWriter {
 public:
  // The separator goes before each line after the first, so the text never ends in CR LF. After
  // "a", two calls to Line() and then Line("b") give "a\r\n\r\n\r\nb": two empty lines between
  // blocks.
  void Line(const QString& text = QString()) {
    if (mStarted) mText += kLineEnd;
    mText += text;
    mStarted = true;
  }
  QString Text() const { return mText; }

 private:
  QString mText;
  // Set by the first call, even an empty one, so a report that starts with a blank line still gets
  // its CR LF.
  bool mStarted = false;
};

}  // namespace

std::optional<double> FindActualSize(const ErrorRateTable& table) {
  std::optional<double> size;
  for (const ErrorRateRow& row : table) {
    // Only rows where the null hypothesis holds count; if there are none, including an empty
    // table, the result stays empty.
    if (row.NullHolds && (!size || row.RejectionRate > *size)) size = row.RejectionRate;
  }
  return size;
}

std::optional<double> FindExtremePower(const ErrorRateTable& table, std::int32_t sign) {
  std::optional<double> extreme;
  for (const ErrorRateRow& row : table) {
    if (row.NullHolds) continue;
    const double rate = row.RejectionRate;
    // A sign of 0 or more keeps the largest rate and a negative sign keeps the smallest; rows
    // where the null hypothesis holds are skipped.
    if (!extreme || (sign >= 0 ? rate > *extreme : rate < *extreme)) extreme = rate;
  }
  return extreme;
}

// "0.000" and "0.0%": halves away from zero, judged on the rate's decimal
// value, so that 201/400 prints as 0.503 and 50.3%.
QString ThreeDecimalsText(double value, const QString& decimalPoint) {
  // Three decimals from the 15-digit decimal form: 0.0625 gives "0.063".
  return WithDecimalPoint(FixedDecimalsText(value, 3), decimalPoint);
}

QString PerCentText(double value, const QString& decimalPoint) {
  // A scale of 2 multiplies by 100 before rounding to one decimal: 0.0625 becomes 6.25, which
  // prints as "6.3%".
  return WithDecimalPoint(FixedDecimalsText(value, 1, 2), decimalPoint) + QLatin1Char('%');
}

QString BuildResultsReport(const ErrorRateTable& table, const PValueSummary& summary,
                           const ReportChoices& choices, const RunSettings& settings,
                           const QString& decimalPoint) {
  const HypothesisChoices& h = choices.Choices;
  // Worked out once and printed in both the HYPOTHESIS TEST and the RAW RESULTS blocks.
  const QString iterations =
      QString::number(CheckedMul(kSimulationIterationFactor, settings.TestIterations));
  const QString matrixFileName = QString::fromStdString(settings.MatrixFileName);
  // Without a null hypothesis the engine marks every scenario as one where
  // it holds, which says nothing about the test: no rate is measured then.
  const bool nullHypothesisChosen = h.NullHypothesisCode >= 1 && h.NullHypothesisCode <= 3;
  ReportWriter report;

  report.Line("P-VALUE");
  report.Line(Dashes(15));
  // Summary slots: 0 is the p-value, 1 and 2 are the confidence bounds, 3 is the count below the
  // observed value and 4 is the count equal to it.
  report.Line("P-Value: " + DoubleText(summary[0], decimalPoint));
  report.Line("95% confidence interval for p-value: " + DoubleText(summary[1], decimalPoint) +
              " < p < " + DoubleText(summary[2], decimalPoint));
  report.Line();
  report.Line();

  const std::optional<double> size = FindActualSize(table);
  report.Line(
      "TYPE I ERROR RATES:  Null hypothesis rejection rates when the null hypothesis is true");
  report.Line(Dashes(129));
  report.Line("Size (alpha): Maximum Type I error rate.");
  if (!nullHypothesisChosen) {
    report.Line("Actual size: not measured, since no null hypothesis was chosen.");
  } else if (!size) {
    report.Line(
        "Actual size: not measured, since the null hypothesis is false in every simulated "
        "scenario.");
  } else {
    report.Line("Nominal size = 0.050");
    report.Line("Actual size = " + ThreeDecimalsText(*size, decimalPoint));
    // For example, a size of 0.149 is tolerable, while 0.2 gives the warning with "20.0%".
    if (*size < 0.15) {
      report.Line("*****Test has tolerable Type I error rates.*****");
    } else {
      report.Line(
          "*****Warning: Test has high Type I error rates.  The null hypothesis will be rejected "
          "as much as " +
          PerCentText(*size, decimalPoint) + " of the time when it is true.*****");
    }
  }
  report.Line();
  report.Line();

  // Both scans read the same rows, so maximumPower has a value whenever minimumPower does.
  const std::optional<double> minimumPower = FindExtremePower(table, -1);
  const std::optional<double> maximumPower = FindExtremePower(table, 1);
  report.Line(
      "TYPE II ERROR RATES:  Null hypothesis acceptance rates when the null hypothesis is false");
  report.Line(Dashes(137));
  report.Line(
      "Power: Null hypothesis rejection rates when the null hypothesis is false (1 - Type II "
      "error rate).");
  if (!nullHypothesisChosen) {
    report.Line("Minimum and maximum power: not measured, since no null hypothesis was chosen.");
  } else if (!minimumPower) {
    report.Line(
        "Minimum and maximum power: not measured, since the null hypothesis is true in every "
        "simulated scenario.");
  } else {
    report.Line("Minimum power = " + ThreeDecimalsText(*minimumPower, decimalPoint));
    report.Line("Maximum power = " + ThreeDecimalsText(*maximumPower, decimalPoint));
    // Rejecting a true null hypothesis more often than a false one needs a
    // size above 0; with no size measured there is nothing to compare with.
    const bool biased = size && *size > 0.0 && *size / 2.0 >= *minimumPower;
    const bool lowPower = *maximumPower < 0.15;
    if (biased) {
      report.Line(
          "*****Warning: Test is biased. The null hypothesis will be rejected more often when it "
          "is true than when it is false.*****");
    }
    if (lowPower) {
      report.Line(
          "*****Warning: Test has low power.  The null hypothesis will be rejected no more than " +
          PerCentText(*maximumPower, decimalPoint) + " of the time when it is false.*****");
    }
    // Both warnings can print together; the adequate line prints only when neither does.
    if (!biased && !lowPower) report.Line("*****Test has adequate power.*****");
  }
  report.Line();
  report.Line();

  report.Line("NULL HYPOTHESIS");
  report.Line(Dashes(31));
  QString nullHypothesis;
  // Appends the caption that matches the chosen code; a code outside 1..3 leaves an empty line.
  for (std::int32_t code = 1; code <= 3; ++code) {
    if (h.NullHypothesisCode == code) nullHypothesis += choices.NullHypothesisCaptions[code - 1];
  }
  report.Line(nullHypothesis);
  report.Line();
  report.Line();

  report.Line("ASSUMPTIONS");
  report.Line(Dashes(25));
  // Each set option adds its caption; if none is set, the line reads " of species interacting".
  if (h.chkAIn) {
    QString proportion;
    if (h.optAIn0) proportion += choices.ProportionCaptions[0];
    if (h.optAIn50) proportion += choices.ProportionCaptions[1];
    if (h.optAIn100) proportion += choices.ProportionCaptions[2];
    report.Line(proportion + " of species interacting");
  }
  if (h.chkASiEq) report.Line(choices.SitesEquivalentCaption);
  if (h.chkASpEq) report.Line(choices.SpeciesEquivalentCaption);
  // "[none]" prints only when none of the three assumption boxes is checked.
  if (!h.chkAIn && !h.chkASiEq && !h.chkASpEq) report.Line("[none]");
  report.Line();
  report.Line();

  report.Line("HYPOTHESIS TEST");
  report.Line(Dashes(32));
  report.Line(
      "Fixed-Fixed Randomization Algorithm: Sum-of-Squares Reduction/Metropolis-Hastings "
      "Sequential Swap");
  report.Line("Random Number Seed: " + QString::number(settings.SimulationSeed));
  report.Line("Numer of Iterations: " + iterations);
  report.Line("Degenerate Matrices: Retain");
  report.Line("Column Constraints: Fixed Sum");
  report.Line("Row Constraints: Fixed Sum");
  report.Line("Statistic (Co-occurrence Index): " + choices.StatisticText);
  report.Line();
  report.Line();

  report.Line("PRESENCE-ABSENCE MATRIX");
  report.Line(Dashes(49));
  // Prints the dimension boxes' texts as typed, not the parsed numbers.
  report.Line("Matrix dimensions: " + choices.RowsText + " rows (species) x " + choices.ColsText +
              " columns (sites)");
  // An empty file name leaves out the File line altogether.
  if (!matrixFileName.isEmpty()) report.Line("File: " + matrixFileName);
  report.Line();
  report.Line();

  report.Line("RAW RESULTS");
  report.Line(Dashes(25));
  report.Line("Number of Simulated Statistics Less than Observed Value: " +
              DoubleText(summary[3], decimalPoint));
  report.Line("Number of Simulated Statistics Equal to Observed Value: " +
              DoubleText(summary[4], decimalPoint));
  report.Line("Total Number of Simulated Statistics: " + iterations);
  report.Line();
  // The rows below use extra tabs so that their fields line up under these headers.
  report.Line(QStringLiteral("Value of Argument*") + kTab + "Element of Null Hypothesis" + kTab +
              "Value of Power Function");
  for (const ErrorRateRow& row : table) {
    // Each row reads "(proportion level,distribution number)", then True or False, then the rate
    // to three decimals.
    report.Line("(" + QString::number(row.ProportionLevel) + "," +
                QString::number(row.DistributionNumber) + ")" + kTab + kTab +
                (row.NullHolds ? "True" : "False") + kTab + kTab + kTab +
                ThreeDecimalsText(row.RejectionRate, decimalPoint));
  }
  // As the last line, it gets no CR LF after it.
  report.Line("*Defined in Veltu Help.");
  return report.Text();
}

frmResults* OutputResults(const ErrorRateTable& table, const PValueSummary& summary,
                          const ReportChoices& choices, const RunSettings& settings,
                          Platform platform, QWidget* mainWindow) {
  // The system locale decides the separator, so with a locale that uses "," the report reads
  // "0,503".
  const QString report =
      BuildResultsReport(table, summary, choices, settings, QLocale::system().decimalPoint());
  auto* window = new frmResults(platform, mainWindow);
  window->SetReport(report);
  window->show();
  return window;
}

ReportChoices ReadReportChoices(const frmMain& main) {
  ReportChoices choices;
  choices.Choices = main.ReadHypothesisChoices();
  // The captions come from the widgets themselves, so the report prints the same words the window
  // shows.
  choices.NullHypothesisCaptions = {main.optH01->text(), main.optH02->text(), main.optH03->text()};
  choices.ProportionCaptions = {main.optAIn0->text(), main.optAIn50->text(),
                                main.optAIn100->text()};
  choices.SitesEquivalentCaption = main.chkASiEq->text();
  choices.SpeciesEquivalentCaption = main.chkASpEq->text();
  choices.StatisticText = main.cboStatistic->currentText();
  choices.RowsText = main.txtRows->text();
  choices.ColsText = main.txtCols->text();
  return choices;
}

QString GetResultsFileName(FileDialogs& dialogs, QWidget* owner) {
  // The text-file filters of the matrix dialogs.
  QString chosen = dialogs.GetSaveFileName(owner, "Save", QCoreApplication::applicationDirPath(),
                                           "Results", ComdlgFilters(QString()));
  // Everything from the first NUL on is dropped; TrimBlanks then removes only spaces, so tabs
  // stay.
  const qsizetype nul = chosen.indexOf(QChar(0));
  if (nul >= 0) chosen.truncate(nul);
  chosen = TrimBlanks(chosen);
  // Only a non-empty choice changes the current folder; after a Cancel it stays as it was.
  if (!chosen.isEmpty()) MakeChosenFolderCurrent(chosen);
  return chosen;
}

QString ResultsFilePath(QString fileName) {
  // Here every NUL is removed, while GetResultsFileName cuts the name at the first one.
  fileName.remove(QChar(0));
  return TrimBlanks(TxtTakenOutOfFileName(fileName)) + QStringLiteral(".txt");
}

void SaveResults(frmResults& window, MessageBoxes& messages, QString fileName) {
  // An empty name returns with no message and leaves the window title unchanged.
  if (fileName.isEmpty()) return;
  // Written beside the target, which is replaced only once the whole report
  // has been written: a failed save leaves the old file as it was.
  QSaveFile file(ResultsFilePath(fileName));
  bool written = false;
  if (file.open(QIODevice::WriteOnly)) {
    // Uses the system encoding, the same one on every save.
    QStringEncoder encoder(QStringEncoder::System);
    const QByteArray bytes = encoder.encode(window.Text());
    // The save counts only when every byte was written and CommitSave then succeeds; a short write
    // counts as a failure.
    written = file.write(bytes) == bytes.size() && CommitSave(file);
  }
  if (!written) {
    // A failure to open, to write or to commit gets this same message, and the window title stays
    // as it was.
    messages.Show(&window, "Error 09: invalid file name", "Veltu Error", MessageBoxes::Buttons::Ok);
    return;
  }
  // The title is reset only after a successful save.
  window.setWindowTitle("Veltu Results");
}

}  // namespace veltu
