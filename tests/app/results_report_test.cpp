#include "OutputResults_Procedures.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>

namespace veltu {
namespace {

// Puts CR LF between lines but none after the last, so an expected report ends on its final line,
// as the report itself does.
QString Joined(const QStringList& lines) { return lines.join("\r\n"); }

// The report prints a row as "(level,distribution)", then True or False, then the rate to three
// decimals.
ErrorRateRow Row(std::int32_t level, std::int32_t distribution, bool nullHolds, double rate) {
  return ErrorRateRow{level, distribution, nullHolds, rate};
}

// The run settings that the report prints.
RunSettings Settings(std::int32_t testIterations, const char* matrixFileName = "",
                     std::int32_t simulationSeed = 0) {
  // Fields not set here keep their default values.
  RunSettings settings;
  settings.TestIterations = testIterations;
  settings.MatrixFileName = matrixFileName;
  settings.SimulationSeed = simulationSeed;
  return settings;
}

// Choices with the given null hypothesis and nothing else.
ReportChoices WithNullHypothesis(std::int32_t code) {
  ReportChoices choices;
  choices.Choices.NullHypothesisCode = code;
  return choices;
}

// Traced: the largest rate among the true rows (0.05) becomes the actual size, and the false rows
// give a minimum power of 0.41 and a maximum of 0.81. TestIterations 10000 is printed as 100000
// iterations, ten times the setting.
TEST(ResultsReport, WholeReportByteForByte) {
  ReportChoices choices;
  choices.Choices.NullHypothesisCode = 3;
  choices.Choices.chkAIn = true;
  choices.Choices.optAIn50 = true;
  choices.Choices.chkASiEq = true;
  choices.StatisticText = "Number of Checkerboards";
  choices.RowsText = "20";
  choices.ColsText = "20";
  const ErrorRateTable table{Row(2, 1, true, 0.03), Row(2, 2, true, 0.05), Row(2, 3, true, 0.04),
                             Row(2, 6, false, 0.41), Row(2, 7, false, 0.81)};
  // The summary's fields are the p-value, the two interval bounds, then the counts below and equal
  // to the observed value.
  const PValueSummary summary{0.0125, 0.01, 0.015, 98750, 1250};

  // The p-value and its bounds print in their shortest form (0.0125), while every rate prints with
  // exactly three decimals.
  const QString expected = Joined({
      "P-VALUE",
      "---------------",
      "P-Value: 0.0125",
      "95% confidence interval for p-value: 0.01 < p < 0.015",
      "",
      "",
      "TYPE I ERROR RATES:  Null hypothesis rejection rates when the null hypothesis is true",
      "-------------------------------------------------------------------------------------------"
      "--------------------------------------",
      "Size (alpha): Maximum Type I error rate.",
      "Nominal size = 0.050",
      "Actual size = 0.050",
      "*****Test has tolerable Type I error rates.*****",
      "",
      "",
      "TYPE II ERROR RATES:  Null hypothesis acceptance rates when the null hypothesis is false",
      "-------------------------------------------------------------------------------------------"
      "----------------------------------------------",
      "Power: Null hypothesis rejection rates when the null hypothesis is false (1 - Type II error "
      "rate).",
      "Minimum power = 0.410",
      "Maximum power = 0.810",
      "*****Test has adequate power.*****",
      "",
      "",
      "NULL HYPOTHESIS",
      "-------------------------------",
      "Species Equivalent",
      "",
      "",
      "ASSUMPTIONS",
      "-------------------------",
      "50% of species interacting",
      "Sites Equivalent",
      "",
      "",
      "HYPOTHESIS TEST",
      "--------------------------------",
      "Fixed-Fixed Randomization Algorithm: Sum-of-Squares Reduction/Metropolis-Hastings "
      "Sequential Swap",
      "Random Number Seed: 12345",
      "Numer of Iterations: 100000",
      "Degenerate Matrices: Retain",
      "Column Constraints: Fixed Sum",
      "Row Constraints: Fixed Sum",
      "Statistic (Co-occurrence Index): Number of Checkerboards",
      "",
      "",
      "PRESENCE-ABSENCE MATRIX",
      "-------------------------------------------------",
      "Matrix dimensions: 20 rows (species) x 20 columns (sites)",
      "File: Finches.csv",
      "",
      "",
      "RAW RESULTS",
      "-------------------------",
      "Number of Simulated Statistics Less than Observed Value: 98750",
      "Number of Simulated Statistics Equal to Observed Value: 1250",
      "Total Number of Simulated Statistics: 100000",
      "",
      "Value of Argument*\tElement of Null Hypothesis\tValue of Power Function",
      "(2,1)\t\tTrue\t\t\t0.030",
      "(2,2)\t\tTrue\t\t\t0.050",
      "(2,3)\t\tTrue\t\t\t0.040",
      "(2,6)\t\tFalse\t\t\t0.410",
      "(2,7)\t\tFalse\t\t\t0.810",
      "*Defined in Veltu Help.",
  });

  const QString report =
      BuildResultsReport(table, summary, choices, Settings(10000, "Finches.csv", 12345));
  EXPECT_EQ(report.toStdString(), expected.toStdString());
  // The last line carries no line end.
  EXPECT_TRUE(report.endsWith("\r\n*Defined in Veltu Help."));
  // No bare line feeds or carriage returns: every line end is CR LF.
  EXPECT_EQ(report.count("\r\n"), report.count('\n'));
  // Both counts equal the CR LF count only when no CR or LF appears alone.
  EXPECT_EQ(report.count("\r\n"), report.count('\r'));
}

TEST(ResultsReport, SeedLineNamesTheSeedOfTheRun) {
  // Includes 0 and the largest 32-bit value, so the seed must print unchanged at both ends of the
  // range.
  for (const std::int32_t seed : {0, 7, 2147483647}) {
    const QString report =
        BuildResultsReport({}, PValueSummary{}, ReportChoices{}, Settings(1, "", seed));
    EXPECT_TRUE(report.contains("\r\nRandom Number Seed: " + QString::number(seed) +
                                "\r\nNumer of Iterations: 10\r\n"))
        << seed;
  }
}

TEST(ResultsReport, NothingChosenAndNoMatrixFile) {
  ReportChoices choices;
  choices.StatisticText = "C-Score";
  choices.RowsText = "5";
  choices.ColsText = "7";
  const ErrorRateTable table{Row(1, 1, true, 0.04), Row(1, 2, true, 0.2)};
  const QString report =
      BuildResultsReport(table, PValueSummary{0.5, 0.25, 0.75, 12, 3}, choices, Settings(10));

  // With no null hypothesis chosen, its line is left empty, and with no assumptions the block
  // prints "[none]".
  EXPECT_TRUE(
      report.contains("NULL HYPOTHESIS\r\n-------------------------------\r\n\r\n\r\n\r\n"
                      "ASSUMPTIONS\r\n-------------------------\r\n[none]\r\n\r\n\r\n"
                      "HYPOTHESIS TEST\r\n"));
  EXPECT_TRUE(
      report.contains("Matrix dimensions: 5 rows (species) x 7 columns (sites)\r\n\r\n\r\n"
                      "RAW RESULTS\r\n"));
  // An empty matrix file name drops the File line entirely instead of printing it blank.
  EXPECT_FALSE(report.contains("File: "));
  EXPECT_TRUE(
      report.contains("P-Value: 0.5\r\n95% confidence interval for p-value: 0.25 < p < 0.75"));
  EXPECT_TRUE(report.contains("Less than Observed Value: 12\r\n"));
  EXPECT_TRUE(report.contains("Equal to Observed Value: 3\r\n"));
  // Ten times TestIterations 10, and the total repeats that figure rather than adding the counts
  // 12 and 3.
  EXPECT_TRUE(report.contains("Numer of Iterations: 100\r\n"));
  EXPECT_TRUE(report.contains("Total Number of Simulated Statistics: 100\r\n"));
}

// Code 1 prints "No Interactions Between Species". The assumptions print in a fixed order: the
// interaction percentage, then sites, then species.
TEST(ResultsReport, AssumptionLinesInOrder) {
  ReportChoices choices;
  choices.Choices.NullHypothesisCode = 1;
  choices.Choices.chkAIn = true;
  choices.Choices.optAIn100 = true;
  choices.Choices.chkASiEq = true;
  choices.Choices.chkASpEq = true;
  const QString report = BuildResultsReport({}, PValueSummary{}, choices, Settings(1));
  EXPECT_TRUE(report.contains("No Interactions Between Species\r\n"));
  EXPECT_TRUE(
      report.contains("-------------------------\r\n100% of species interacting\r\n"
                      "Sites Equivalent\r\nSpecies Equivalent\r\n\r\n\r\nHYPOTHESIS TEST"));
  EXPECT_FALSE(report.contains("[none]"));
}

// The lines of the Type I and Type II blocks below their headers, up to the
// empty lines that end each block.
struct ErrorRateLines {
  // Lines under the size header, starting at "Nominal size" or the line that says why the size was
  // not measured.
  QStringList typeI;
  // Lines under the power header.
  QStringList typeII;
};

// Splits on CR LF and, for each header, collects the lines after it up to the first empty line.
ErrorRateLines ErrorRateLinesOf(const QString& report) {
  const QStringList lines = report.split("\r\n");
  const auto below = [&lines](const QString& header) {
    QStringList out;
    const qsizetype start = lines.indexOf(header);
    // indexOf gives -1 for a missing header. A marker line then makes the comparison fail visibly
    // instead of matching an expected empty list.
    if (start < 0) return QStringList{"<no header>"};
    for (qsizetype i = start + 1; i < lines.size() && !lines[i].isEmpty(); ++i) out << lines[i];
    return out;
  };
  return {below("Size (alpha): Maximum Type I error rate."),
          below("Power: Null hypothesis rejection rates when the null hypothesis is false (1 - "
                "Type II error rate).")};
}

// Fixed text that never takes the locale separator.
constexpr const char* kNominal = "Nominal size = 0.050";
constexpr const char* kTolerable = "*****Test has tolerable Type I error rates.*****";
constexpr const char* kBiased =
    "*****Warning: Test is biased. The null hypothesis will be rejected more often when it is "
    "true than when it is false.*****";
constexpr const char* kAdequate = "*****Test has adequate power.*****";
constexpr const char* kSizeWithoutHypothesis =
    "Actual size: not measured, since no null hypothesis was chosen.";
constexpr const char* kPowerWithoutHypothesis =
    "Minimum and maximum power: not measured, since no null hypothesis was chosen.";
constexpr const char* kSizeWithoutTrueRow =
    "Actual size: not measured, since the null hypothesis is false in every simulated scenario.";
constexpr const char* kPowerWithoutFalseRow =
    "Minimum and maximum power: not measured, since the null hypothesis is true in every "
    "simulated scenario.";

// perCent is the one-decimal percentage of the size, as PerCentText prints it.
QString HighTypeI(const char* perCent) {
  return QString("*****Warning: Test has high Type I error rates.  The null hypothesis will be "
                 "rejected as much as %1 of the time when it is true.*****")
      .arg(perCent);
}

// perCent is the one-decimal percentage of the maximum power.
QString LowPower(const char* perCent) {
  return QString("*****Warning: Test has low power.  The null hypothesis will be rejected no "
                 "more than %1 of the time when it is false.*****")
      .arg(perCent);
}

TEST(ResultsReport, TypeIAndTypeIIBlocks) {
  struct Case {
    const char* name;
    std::int32_t nullHypothesisCode;
    ErrorRateTable table;
    QStringList typeI;
    QStringList typeII;
  };
  // The cases fix the thresholds. A size of 0.15 is high and 0.14 is tolerable. A maximum power of
  // 0.15 is not low, while 0.125 is. Bias holds when the minimum power is at most half the size
  // (0.05 against 0.1), not at 0.06, and not when the size is 0 or unmeasured. The adequate line
  // appears only when neither bias nor low power does. Power uses only the false rows.
  const Case cases[] = {
      {"power ignores a lower rate where the null hypothesis holds",
       2,
       {Row(1, 1, true, 0.0), Row(1, 2, true, 0.03), Row(1, 4, false, 0.02),
        Row(1, 5, false, 0.025)},
       {kNominal, "Actual size = 0.030", kTolerable},
       {"Minimum power = 0.020", "Maximum power = 0.025", LowPower("2.5%")}},
      {"power ignores a higher rate where the null hypothesis holds",
       2,
       {Row(1, 1, true, 0.82), Row(1, 4, false, 0.13), Row(1, 5, false, 0.1)},
       {kNominal, "Actual size = 0.820", HighTypeI("82.0%")},
       {"Minimum power = 0.100", "Maximum power = 0.130", kBiased, LowPower("13.0%")}},
      {"no row where the null hypothesis is false",
       1,
       {Row(1, 1, true, 0.04), Row(1, 2, true, 0.06)},
       {kNominal, "Actual size = 0.060", kTolerable},
       {kPowerWithoutFalseRow}},
      {"no row where the null hypothesis holds",
       1,
       {Row(2, 1, false, 0.3), Row(2, 4, false, 0.7)},
       {kSizeWithoutTrueRow},
       {"Minimum power = 0.300", "Maximum power = 0.700", kAdequate}},
      {"no row where the null hypothesis holds leaves no bias to judge",
       1,
       {Row(2, 1, false, 0.0), Row(2, 4, false, 0.1)},
       {kSizeWithoutTrueRow},
       {"Minimum power = 0.000", "Maximum power = 0.100", LowPower("10.0%")}},
      {"all rates 0: low power, and no bias with a size of 0",
       3,
       {Row(1, 1, true, 0.0), Row(1, 6, false, 0.0), Row(2, 7, false, 0.0)},
       {kNominal, "Actual size = 0.000", kTolerable},
       {"Minimum power = 0.000", "Maximum power = 0.000", LowPower("0.0%")}},
      {"no null hypothesis chosen",
       0,
       {Row(1, 1, true, 0.04), Row(2, 9, true, 1.0)},
       {kSizeWithoutHypothesis},
       {kPowerWithoutHypothesis}},
      {"no null hypothesis chosen, whatever the rows say",
       0,
       {Row(1, 1, true, 0.2), Row(2, 9, false, 0.01)},
       {kSizeWithoutHypothesis},
       {kPowerWithoutHypothesis}},
      {"size exactly 0.15 is high",
       2,
       {Row(1, 1, true, 0.15), Row(1, 4, false, 0.5), Row(1, 5, false, 0.9)},
       {kNominal, "Actual size = 0.150", HighTypeI("15.0%")},
       {"Minimum power = 0.500", "Maximum power = 0.900", kAdequate}},
      {"size just below 0.15 is tolerable",
       2,
       {Row(1, 1, true, 0.14), Row(1, 4, false, 0.5)},
       {kNominal, "Actual size = 0.140", kTolerable},
       {"Minimum power = 0.500", "Maximum power = 0.500", kAdequate}},
      {"maximum power exactly 0.15 is not low",
       2,
       {Row(1, 1, true, 0.1), Row(1, 4, false, 0.12), Row(1, 5, false, 0.15)},
       {kNominal, "Actual size = 0.100", kTolerable},
       {"Minimum power = 0.120", "Maximum power = 0.150", kAdequate}},
      {"size 0.1 with minimum power 0.05 is biased",
       2,
       {Row(1, 1, true, 0.1), Row(1, 4, false, 0.05), Row(1, 5, false, 0.8)},
       {kNominal, "Actual size = 0.100", kTolerable},
       {"Minimum power = 0.050", "Maximum power = 0.800", kBiased}},
      {"minimum power above half the size is not biased",
       2,
       {Row(1, 1, true, 0.1), Row(1, 4, false, 0.06), Row(1, 5, false, 0.8)},
       {kNominal, "Actual size = 0.100", kTolerable},
       {"Minimum power = 0.060", "Maximum power = 0.800", kAdequate}},
      {"biased and low power together, no adequate line",
       2,
       {Row(1, 1, true, 0.12), Row(1, 4, false, 0.04), Row(1, 5, false, 0.125)},
       {kNominal, "Actual size = 0.120", kTolerable},
       {"Minimum power = 0.040", "Maximum power = 0.125", kBiased, LowPower("12.5%")}},
  };
  // SCOPED_TRACE tags any failure with the case name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString report = BuildResultsReport(
        c.table, PValueSummary{}, WithNullHypothesis(c.nullHypothesisCode), Settings(1));
    const ErrorRateLines lines = ErrorRateLinesOf(report);
    // Joining each block into one string lets a mismatch show both blocks whole.
    EXPECT_EQ(lines.typeI.join('\n').toStdString(), c.typeI.join('\n').toStdString());
    EXPECT_EQ(lines.typeII.join('\n').toStdString(), c.typeII.join('\n').toStdString());
    // Each block keeps its title and dash line and ends with two empty lines.
    EXPECT_TRUE(report.contains(
        "\r\n\r\nTYPE I ERROR RATES:  Null hypothesis rejection rates when the null hypothesis "
        "is true\r\n" +
        QString(129, '-') + "\r\nSize (alpha): "));
    EXPECT_TRUE(report.contains(
        "\r\n\r\n\r\nTYPE II ERROR RATES:  Null hypothesis acceptance rates when the null "
        "hypothesis is false\r\n" +
        QString(137, '-') + "\r\nPower: "));
    EXPECT_TRUE(report.contains("\r\n\r\n\r\nNULL HYPOTHESIS\r\n"));
  }
}

// Some true rows carry rates above and below every false row, so extremes taken over all rows
// would give the wrong answers.
TEST(ResultsReport, SizeAndExtremePower) {
  // The extremes over all rows lie where the null hypothesis holds.
  const ErrorRateTable table{Row(1, 1, true, 0.3), Row(1, 2, false, 0.4), Row(1, 3, true, 0.01),
                             Row(1, 4, false, 0.9), Row(1, 5, true, 0.95)};
  // The maximum over the true rows only.
  EXPECT_EQ(FindActualSize(table), 0.95);
  // A direction of 1 asks for the maximum over the false rows, giving 0.9 rather than the true
  // row's 0.95.
  EXPECT_EQ(FindExtremePower(table, 1), 0.9);
  // A direction of -1 asks for the minimum, giving 0.4 rather than the true row's 0.01.
  EXPECT_EQ(FindExtremePower(table, -1), 0.4);
  const ErrorRateTable noneHolds{Row(2, 1, false, 0.7), Row(2, 2, false, 0.6)};
  EXPECT_EQ(FindExtremePower(noneHolds, -1), 0.6);
  EXPECT_EQ(FindExtremePower(noneHolds, 1), 0.7);
  // With no true row there is no size, and an empty table gives no size or power at all.
  EXPECT_EQ(FindActualSize(noneHolds), std::nullopt);
  const ErrorRateTable allHold{Row(1, 1, true, 0.0), Row(1, 2, true, 0.2)};
  EXPECT_EQ(FindActualSize(allHold), 0.2);
  EXPECT_EQ(FindExtremePower(allHold, 1), std::nullopt);
  EXPECT_EQ(FindExtremePower(allHold, -1), std::nullopt);
  EXPECT_EQ(FindActualSize({}), std::nullopt);
  EXPECT_EQ(FindExtremePower({}, 1), std::nullopt);
}

// Both helpers round to the nearest thousandth. For example, 0.0625 gives 0.063 and 6.3%, and
// 0.9996 rounds up to 1.000 and 100.0%.
TEST(ResultsReport, NumberFormats) {
  struct Case {
    double value;
    const char* threeDecimals;
    const char* perCent;
  };
  const Case cases[] = {
      {0.0, "0.000", "0.0%"},      {0.81, "0.810", "81.0%"}, {1.0, "1.000", "100.0%"},
      {0.0625, "0.063", "6.3%"},   {0.15, "0.150", "15.0%"}, {0.12345, "0.123", "12.3%"},
      {0.9996, "1.000", "100.0%"}, {0.02, "0.020", "2.0%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ThreeDecimalsText(c.value).toStdString(), c.threeDecimals);
    EXPECT_EQ(PerCentText(c.value).toStdString(), c.perCent);
  }
  // The optional second argument is the decimal separator.
  EXPECT_EQ(ThreeDecimalsText(0.5, ",").toStdString(), "0,500");
  EXPECT_EQ(PerCentText(0.125, ",").toStdString(), "12,5%");
}

// Every rate k/n that a Run can give for these numbers per distribution, the
// ones that do not divide 1000 among them, against whole-number arithmetic.
TEST(ResultsReport, RatesRoundHalvesUpFromTheirExactValue) {
  // Every k/n for these denominators is compared with exact integer rounding. This covers the
  // halves that fall between thousandths, such as 201/400, whose double may not sit exactly on the
  // half.
  for (const int n : {8, 40, 80, 400, 800, 2000, 8000}) {
    for (int k = 0; k <= n; ++k) {
      const double rate = static_cast<double>(k) / n;
      // 1000 k / n to the nearest whole number, halves up.
      const long long thousandths = (2000LL * k + n) / (2LL * n);
      // Pads the remainder to three digits, so 8 thousandths prints as "0.008".
      const QString three = QStringLiteral("%1.%2").arg(thousandths / 1000).arg(
          thousandths % 1000, 3, 10, QLatin1Char('0'));
      // From 503, the integer part is 503 / 10 = 50 and the decimal digit is 503 % 10 = 3, which
      // gives "50.3%".
      const QString perCent =
          QStringLiteral("%1.%2%").arg(thousandths / 10).arg(thousandths % 10);
      // ASSERT stops at the first mismatch, so one rounding fault does not flood the output with
      // thousands of failures.
      ASSERT_EQ(ThreeDecimalsText(rate).toStdString(), three.toStdString()) << k << "/" << n;
      ASSERT_EQ(PerCentText(rate).toStdString(), perCent.toStdString()) << k << "/" << n;
    }
  }
  struct Case {
    int k, n;
    const char* threeDecimals;
    const char* perCent;
  };
  // Halves above and below 0.5, in the locale's separator.
  const Case halves[] = {
      {201, 400, "0,503", "50,3%"}, {203, 400, "0,508", "50,8%"}, {1003, 2000, "0,502", "50,2%"},
      {199, 400, "0,498", "49,8%"}, {3, 400, "0,008", "0,8%"},    {1, 80, "0,013", "1,3%"},
  };
  for (const Case& c : halves) {
    SCOPED_TRACE(c.threeDecimals);
    const double rate = static_cast<double>(c.k) / c.n;
    EXPECT_EQ(ThreeDecimalsText(rate, ",").toStdString(), c.threeDecimals);
    EXPECT_EQ(PerCentText(rate, ",").toStdString(), c.perCent);
  }
}

TEST(ResultsReport, AHalfRatePrintsRoundedUpInEveryPlace) {
  const ErrorRateTable table{Row(1, 1, true, 201.0 / 400.0), Row(1, 4, false, 201.0 / 400.0)};
  const QString report = BuildResultsReport(table, PValueSummary{0.5, 0.25, 0.75, 2, 0},
                                            WithNullHypothesis(2), Settings(1));
  EXPECT_TRUE(report.contains("Actual size = 0.503\r\n"));
  EXPECT_TRUE(report.contains("as much as 50.3% of the time"));
  EXPECT_TRUE(report.contains("Minimum power = 0.503\r\n"));
  EXPECT_TRUE(report.contains("True\t\t\t0.503\r\n"));
}

// The separator reaches the p-value, the interval, the rates, the percentages and the table rows,
// but not the fixed nominal size.
TEST(ResultsReport, LocaleDecimalSeparator) {
  const ErrorRateTable table{Row(1, 1, true, 0.25), Row(1, 4, false, 0.125)};
  const QString report = BuildResultsReport(table, PValueSummary{0.5, 0.25, 0.75, 2, 0},
                                            WithNullHypothesis(2), Settings(1), ",");
  EXPECT_TRUE(report.contains("P-Value: 0,5\r\n"));
  EXPECT_TRUE(report.contains("0,25 < p < 0,75\r\n"));
  EXPECT_TRUE(report.contains("Nominal size = 0.050\r\n"));  // fixed text
  EXPECT_TRUE(report.contains("Actual size = 0,250\r\n"));
  EXPECT_TRUE(report.contains("as much as 25,0% of the time"));
  EXPECT_TRUE(report.contains("Minimum power = 0,125\r\n"));
  // A maximum power of 0.125 is below 0.15, so the low power warning appears.
  EXPECT_TRUE(report.contains("no more than 12,5% of the time"));
  EXPECT_TRUE(report.contains("(1,1)\t\tTrue\t\t\t0,250\r\n"));
}

}  // namespace
}  // namespace veltu
