#include "OutputResults_Procedures.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace veltu {
namespace {

QString Joined(const QStringList& lines) { return lines.join("\r\n"); }

ErrorRateRow Row(std::int32_t level, std::int32_t distribution, bool nullHolds, double rate) {
  return ErrorRateRow{level, distribution, nullHolds, rate};
}

TEST(ResultsReport, VRatioRunByteForByte) {
  ReportChoices choices;
  choices.Choices.NullHypothesisCode = 3;
  choices.Choices.chkAIn = true;
  choices.Choices.optAIn50 = true;
  choices.Choices.chkASiEq = true;
  choices.StatisticText = "V-Ratio";
  choices.RowsText = "20";
  choices.ColsText = "20";
  const ErrorRateTable table{Row(2, 1, true, 0), Row(2, 2, true, 0), Row(2, 3, true, 0),
                             Row(2, 6, false, 0), Row(2, 7, false, 0)};
  const PValueSummary summary{1, 1, 1, 0, 100000};

  const QString expected = Joined({
      "P-VALUE",
      "---------------",
      "P-Value: 1",
      "95% confidence interval for p-value: 1 < p < 1",
      "",
      "",
      "TYPE I ERROR RATES:  Null hypothesis rejection rates when the null hypothesis is true",
      "-------------------------------------------------------------------------------------------"
      "--------------------------------------",
      "Size (alpha): Maximum Type I error rate.",
      "Nominal size = 0.050",
      "Actual size = 0.000",
      "*****Test has tolerable Type I error rates.*****",
      "",
      "",
      "TYPE II ERROR RATES:  Null hypothesis acceptance rates when the null hypothesis is false",
      "-------------------------------------------------------------------------------------------"
      "----------------------------------------------",
      "Power: Null hypothesis rejection rates when the null hypothesis is false (1 - Type II error "
      "rate).",
      "Minimum power = 0.000",
      "Maximum power = 0.000",
      "*****Warning: Test is biased. The null hypothesis will be rejected more often when it is "
      "true than when it is false.*****",
      "*****Warning: Test has low power.  The null hypothesis will be rejected no more than 0.0% "
      "of "
      "the time when it is false.*****",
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
      "Random Number Seed: 0",
      "Numer of Iterations: 100000",
      "Degenerate Matrices: Retain",
      "Column Constraints: Fixed Sum",
      "Row Constraints: Fixed Sum",
      "Statistic (Co-occurrence Index): V-Ratio",
      "",
      "",
      "PRESENCE-ABSENCE MATRIX",
      "-------------------------------------------------",
      "Matrix dimensions: 20 rows (species) x 20 columns (sites)",
      "File: Finches.txt",
      "",
      "",
      "RAW RESULTS",
      "-------------------------",
      "Number of Simulated Statistics Less than Observed Value: 0",
      "Number of Simulated Statistics Equal to Observed Value: 100000",
      "Total Number of Simulated Statistics: 100000",
      "",
      "Value of Argument*\tElement of Null Hypothesis\tValue of Power Function",
      "(2,1)\t\tTrue\t\t\t0.000",
      "(2,2)\t\tTrue\t\t\t0.000",
      "(2,3)\t\tTrue\t\t\t0.000",
      "(2,6)\t\tFalse\t\t\t0.000",
      "(2,7)\t\tFalse\t\t\t0.000",
      "*Defined in Veltu Help.",
  });

  const QString report = BuildResultsReport(table, summary, choices, 10000, "Finches");
  EXPECT_EQ(report.toStdString(), expected.toStdString());
  EXPECT_TRUE(report.endsWith("\r\n*Defined in Veltu Help."));
  // No bare line feeds or carriage returns: every line end is CR LF.
  EXPECT_EQ(report.count("\r\n"), report.count('\n'));
  EXPECT_EQ(report.count("\r\n"), report.count('\r'));
}

TEST(ResultsReport, NothingChosenAndNoMatrixName) {
  ReportChoices choices;
  choices.StatisticText = "C-Score";
  choices.RowsText = "5";
  choices.ColsText = "7";
  const ErrorRateTable table{Row(1, 1, true, 0.04), Row(1, 2, true, 0.2)};
  const QString report =
      BuildResultsReport(table, PValueSummary{0.5, 0.25, 0.75, 12, 3}, choices, 10, QString());

  EXPECT_TRUE(
      report.contains("NULL HYPOTHESIS\r\n-------------------------------\r\n\r\n\r\n\r\n"
                      "ASSUMPTIONS\r\n-------------------------\r\n[none]\r\n\r\n\r\n"
                      "HYPOTHESIS TEST\r\n"));
  EXPECT_TRUE(
      report.contains("Matrix dimensions: 5 rows (species) x 7 columns (sites)\r\n\r\n\r\n"
                      "RAW RESULTS\r\n"));
  EXPECT_FALSE(report.contains("File: "));
  // With every scenario's null hypothesis holding, size and maximum power agree.
  EXPECT_TRUE(report.contains("Actual size = 0.200\r\n"));
  EXPECT_TRUE(report.contains("Maximum power = 0.200\r\n"));
  EXPECT_TRUE(
      report.contains("P-Value: 0.5\r\n95% confidence interval for p-value: 0.25 < p < 0.75"));
  EXPECT_TRUE(report.contains("Less than Observed Value: 12\r\n"));
  EXPECT_TRUE(report.contains("Equal to Observed Value: 3\r\n"));
  EXPECT_TRUE(report.contains("Numer of Iterations: 100\r\n"));
  EXPECT_TRUE(report.contains("Total Number of Simulated Statistics: 100\r\n"));
}

TEST(ResultsReport, AssumptionLinesInOrder) {
  ReportChoices choices;
  choices.Choices.NullHypothesisCode = 1;
  choices.Choices.chkAIn = true;
  choices.Choices.optAIn100 = true;
  choices.Choices.chkASiEq = true;
  choices.Choices.chkASpEq = true;
  const QString report = BuildResultsReport({}, PValueSummary{}, choices, 1, QString());
  EXPECT_TRUE(report.contains("No Interactions Between Species\r\n"));
  EXPECT_TRUE(
      report.contains("-------------------------\r\n100% of species interacting\r\n"
                      "Sites Equivalent\r\nSpecies Equivalent\r\n\r\n\r\nHYPOTHESIS TEST"));
  EXPECT_FALSE(report.contains("[none]"));
}

struct VerdictCase {
  const char* name;
  ErrorRateTable table;
  std::vector<const char*> present;
  std::vector<const char*> absent;
};

constexpr const char* kTolerable = "*****Test has tolerable Type I error rates.*****";
constexpr const char* kHighTypeI = "*****Warning: Test has high Type I error rates.";
constexpr const char* kBiased = "*****Warning: Test is biased.";
constexpr const char* kLowPower = "*****Warning: Test has low power.";
constexpr const char* kAdequate = "*****Test has adequate power.*****";

TEST(ResultsReport, Verdicts) {
  const VerdictCase cases[] = {
      {"size exactly 0.15 is high",
       {Row(1, 1, true, 0.15), Row(1, 4, false, 0.5), Row(1, 5, false, 0.9)},
       {"The null hypothesis will be rejected as much as 15.0% of the time when it is true.*****",
        kAdequate},
       {kTolerable, kBiased, kLowPower}},
      {"size just below 0.15 is tolerable",
       {Row(1, 1, true, 0.14), Row(1, 4, false, 0.5)},
       {kTolerable, kAdequate},
       {kHighTypeI}},
      {"maximum power exactly 0.15 is not low",
       {Row(1, 1, true, 0.1), Row(1, 4, false, 0.12), Row(1, 5, false, 0.15)},
       {kTolerable, kAdequate, "Minimum power = 0.100\r\nMaximum power = 0.150\r\n"},
       {kLowPower, kBiased}},
      {"size 0.1 with minimum power 0.05 is biased",
       {Row(1, 1, true, 0.1), Row(1, 4, false, 0.05), Row(1, 5, false, 0.8)},
       {kBiased, "Minimum power = 0.050\r\nMaximum power = 0.800\r\n"},
       {kAdequate, kLowPower}},
      {"minimum power above half the size is not biased",
       {Row(1, 1, true, 0.1), Row(1, 4, false, 0.06), Row(1, 5, false, 0.8)},
       {kAdequate},
       {kBiased}},
      {"biased and low power together, no adequate line",
       {Row(1, 1, true, 0.12), Row(1, 4, false, 0.04), Row(1, 5, false, 0.125)},
       {kBiased, "no more than 12.5% of the time when it is false.*****"},
       {kAdequate}},
      {"no scenario with a true null hypothesis gives size 0",
       {Row(2, 1, false, 0.3), Row(2, 4, false, 0.7)},
       {"Actual size = 0.000\r\n", kTolerable, kAdequate},
       {}},
      {"table row format",
       {Row(2, 7, false, 0.81)},
       {"\r\n(2,7)\t\tFalse\t\t\t0.810\r\n*Defined in Veltu Help."},
       {}},
  };
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString report = BuildResultsReport(c.table, PValueSummary{}, ReportChoices{}, 1, {});
    for (const char* text : c.present) EXPECT_TRUE(report.contains(text)) << text;
    for (const char* text : c.absent) EXPECT_FALSE(report.contains(text)) << text;
  }
}

TEST(ResultsReport, SizeAndExtremePower) {
  const ErrorRateTable table{Row(1, 1, true, 0.3), Row(1, 2, false, 0.05), Row(1, 3, true, 0.1),
                             Row(1, 4, false, 0.9)};
  EXPECT_EQ(FindActualSize(table), 0.3);
  // Both power figures take every row, those with a true null hypothesis too.
  EXPECT_EQ(FindExtremePower(table, 1), 0.9);
  EXPECT_EQ(FindExtremePower(table, -1), 0.05);
  const ErrorRateTable highFirst{Row(1, 1, true, 0.7), Row(1, 2, true, 0.6)};
  EXPECT_EQ(FindExtremePower(highFirst, -1), 0.6);
  EXPECT_EQ(FindActualSize({}), 0.0);
  EXPECT_EQ(FindExtremePower({}, 1), 0.0);
  EXPECT_EQ(FindExtremePower({}, -1), 0.0);
}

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
  EXPECT_EQ(ThreeDecimalsText(0.5, ",").toStdString(), "0,500");
  EXPECT_EQ(PerCentText(0.125, ",").toStdString(), "12,5%");
}

// Every rate k/n that a Run can give for these numbers per distribution, the
// ones that do not divide 1000 among them, against whole-number arithmetic.
TEST(ResultsReport, RatesRoundHalvesUpFromTheirExactValue) {
  for (const int n : {8, 40, 80, 400, 800, 2000, 8000}) {
    for (int k = 0; k <= n; ++k) {
      const double rate = static_cast<double>(k) / n;
      // 1000 k / n to the nearest whole number, halves up.
      const long long thousandths = (2000LL * k + n) / (2LL * n);
      const QString three = QStringLiteral("%1.%2").arg(thousandths / 1000).arg(
          thousandths % 1000, 3, 10, QLatin1Char('0'));
      const QString perCent =
          QStringLiteral("%1.%2%").arg(thousandths / 10).arg(thousandths % 10);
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
  const ErrorRateTable table{Row(1, 1, true, 201.0 / 400.0), Row(1, 2, false, 201.0 / 400.0)};
  const QString report =
      BuildResultsReport(table, PValueSummary{0.5, 0.25, 0.75, 2, 0}, ReportChoices{}, 1, {});
  EXPECT_TRUE(report.contains("Actual size = 0.503\r\n"));
  EXPECT_TRUE(report.contains("as much as 50.3% of the time"));
  EXPECT_TRUE(report.contains("Minimum power = 0.503\r\n"));
  EXPECT_TRUE(report.contains("True\t\t\t0.503\r\n"));
}

TEST(ResultsReport, LocaleDecimalSeparator) {
  const ErrorRateTable table{Row(1, 1, true, 0.25)};
  const QString report =
      BuildResultsReport(table, PValueSummary{0.5, 0.25, 0.75, 2, 0}, ReportChoices{}, 1, {}, ",");
  EXPECT_TRUE(report.contains("P-Value: 0,5\r\n"));
  EXPECT_TRUE(report.contains("0,25 < p < 0,75\r\n"));
  EXPECT_TRUE(report.contains("Nominal size = 0.050\r\n"));  // fixed text
  EXPECT_TRUE(report.contains("Actual size = 0,250\r\n"));
  EXPECT_TRUE(report.contains("as much as 25,0% of the time"));
  EXPECT_TRUE(report.contains("(1,1)\t\tTrue\t\t\t0,250\r\n"));
}

}  // namespace
}  // namespace veltu
