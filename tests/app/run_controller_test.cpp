#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "FakePlatform.h"
#include "Grid.h"
#include "Kernel_Procedures.h"
#include "RunController.h"
#include "SparseArray.h"
#include "VeltuError.h"
#include "frmAdvanced.h"
#include "frmMain.h"
#include "frmProgress.h"
#include "frmResizeMatrix.h"
#include "frmResults.h"

namespace veltu {
namespace {

struct Cell {
  std::int32_t row;
  std::int32_t col;
  const char* text;
};

SparseArray Snapshot(const std::vector<Cell>& cells) {
  SparseArray snapshot;
  for (const Cell& c : cells) snapshot.sValue(c.row, c.col, c.text);
  return snapshot;
}

TEST(ValidateMatrix, Cells) {
  struct Case {
    const char* name;
    std::vector<Cell> cells;
    const char* reported;  // the cell in the message, or null when the matrix passes
  };
  const Case cases[] = {
      {"one with blanks around it passes", {{1, 1, " 1 "}, {2, 2, "1"}}, nullptr},
      {"zero with blanks around it passes", {{3, 5, " 0 "}, {1, 1, "0 "}, {2, 2, "  0"}}, nullptr},
      {"a zero with blanks is passed over for the next offending cell",
       {{3, 5, " 0 "}, {2, 2, "x"}},
       "2,2"},
      {"empty text", {{1, 1, ""}}, "1,1"},
      {"blanks only", {{1, 1, "  "}}, "1,1"},
      {"a decimal one", {{2, 3, "1.0"}}, "2,3"},
      {"two zeros", {{2, 3, "00"}}, "2,3"},
      {"a letter", {{4, 1, "x"}}, "4,1"},
      {"a tab is not a blank", {{1, 2, "1\t"}}, "1,2"},
      {"a tab is not a blank around a zero either", {{1, 2, "\t0"}}, "1,2"},
      {"headers may hold anything",
       {{0, 0, "  "}, {0, 3, "0"}, {2, 0, " 0 "}, {0, 1, "x"}, {5, 0, "1.0"}},
       nullptr},
      {"only absent data cells", {{0, 0, "Species"}, {1, 0, "Sp1"}, {0, 1, "Site1"}}, nullptr},
      {"first offending cell in key order", {{5, 5, "x"}, {2, 2, "y"}}, "5,5"},
      {"a rewritten cell moves to the end of the keys",
       {{2, 2, "y"}, {5, 5, "x"}, {2, 2, "y"}},
       "5,5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScriptedMessageBoxes messages;
    SparseArray snapshot = Snapshot(c.cells);
    std::int64_t number = 0;
    try {
      ValidateMatrix(snapshot, messages, nullptr);
    } catch (const VeltuError& e) {
      number = e.Number();
    }
    if (c.reported == nullptr) {
      EXPECT_EQ(number, 0);
      EXPECT_TRUE(messages.Calls.empty());
      continue;
    }
    EXPECT_EQ(number, kErrValidation);
    ASSERT_EQ(messages.Calls.size(), 1u);
    EXPECT_EQ(messages.Calls[0].Text,
              QString("Error 05: Presence-absence matrix contains a non-binary entry in cell ") +
                  c.reported + ".  Aborting analysis.");
    EXPECT_EQ(messages.Calls[0].Title, "Veltu Error");
    EXPECT_EQ(messages.Calls[0].Kind, MessageBoxes::Buttons::Ok);
  }
}

TEST(ValidateMatrix, TrimsEveryCellInPlace) {
  test::ScriptedMessageBoxes messages;
  SparseArray snapshot = Snapshot({{0, 1, " Site 1 "}, {1, 0, " 0 "}, {1, 1, " 1"}, {1, 2, "0 "}});
  ValidateMatrix(snapshot, messages, nullptr);
  EXPECT_EQ(snapshot.sValue(0, 1), "Site 1");
  EXPECT_EQ(snapshot.sValue(1, 1), "1");
  // A header or a data cell that trims to "0" is no longer stored.
  EXPECT_EQ(snapshot.sKeys(), (QStringList{"0,1", "1,1"}));
}

// What a snapshot looks like from outside: the cells in key order with their
// texts, and the row and column counts.
struct SnapshotState {
  QStringList keys;
  QStringList texts;
  std::vector<std::pair<std::int32_t, std::int32_t>> rowCounts;
  std::vector<std::pair<std::int32_t, std::int32_t>> colCounts;
  bool operator==(const SnapshotState&) const = default;
};

SnapshotState StateOf(const SparseArray& snapshot) {
  SnapshotState state;
  state.keys = snapshot.sKeys();
  for (const QString& key : state.keys) {
    const auto rc = snapshot.RowColumn(key);
    state.texts << snapshot.sValue(rc[1], rc[2]);
  }
  for (std::int32_t row : snapshot.RowCount().Keys())
    state.rowCounts.emplace_back(row, snapshot.RowCount().Item(row));
  for (std::int32_t col : snapshot.ColCount().Keys())
    state.colCounts.emplace_back(col, snapshot.ColCount().Item(col));
  return state;
}

// Validation written cell by cell through the key texts, stopping at the
// first failing data cell.
void ValidateCellByCell(SparseArray& snapshot) {
  for (const QString& key : snapshot.sKeys()) {
    const auto rc = snapshot.RowColumn(key);
    QString text = snapshot.sValue(rc[1], rc[2]);
    while (text.startsWith(' ')) text.remove(0, 1);
    while (text.endsWith(' ')) text.chop(1);
    snapshot.sValue(rc[1], rc[2], text);
    if (rc[1] > 0 && rc[2] > 0 && text != "1" && text != "0") return;
  }
}

TEST(ValidateMatrix, LeavesTheSnapshotAsWritingBackEachCellInKeyOrderWould) {
  struct Case {
    const char* name;
    std::vector<Cell> cells;
  };
  const Case cases[] = {
      {"every cell passes, a header trims to 0",
       {{0, 0, "Species"},
        {1, 1, " 1"},
        {2, 0, " 0 "},
        {0, 2, "Site 2 "},
        {2, 2, "1"},
        {1, 0, "Sp1"},
        {1, 1, "1 "},
        {0, 2, "0"},
        {0, 1, "x"}}},
      {"the first failing cell stops the walk",
       {{0, 0, " Species"},
        {1, 1, "1"},
        {0, 1, " 0"},
        {2, 2, " 0 "},
        {1, 2, " 1"},
        {2, 1, " 1.0"},
        {2, 0, "Sp2 "}}},
      {"a failing cell that is not trimmed away",
       {{1, 1, " 1 "}, {3, 3, " x "}, {0, 0, " Species "}, {2, 2, "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScriptedMessageBoxes messages;
    SparseArray snapshot = Snapshot(c.cells);
    SparseArray expected = Snapshot(c.cells);
    try {
      ValidateMatrix(snapshot, messages, nullptr);
    } catch (const VeltuError&) {
    }
    ValidateCellByCell(expected);
    EXPECT_EQ(StateOf(snapshot), StateOf(expected));
  }
}

TEST(BuildPresenceAbsenceMatrix, TheMatrixHasTheGivenSizeWhateverIsStored) {
  struct Case {
    const char* name;
    std::vector<Cell> cells;
    std::int32_t species;
    std::int32_t sites;
    std::vector<std::pair<std::int32_t, std::int32_t>> ones;
  };
  const Case cases[] = {
      {"no names, no cells in the last species and site",
       {{1, 2, "1"}, {2, 1, "1"}},
       3,
       4,
       {{1, 2}, {2, 1}}},
      {"names beyond the size do not widen it",
       {{0, 6, "Site6"}, {5, 0, "Sp5"}, {1, 1, "1"}},
       2,
       2,
       {{1, 1}}},
      {"cells beyond the size are left out",
       {{1, 1, "1"}, {1, 3, "1"}, {3, 1, "1"}, {2, 2, "1"}},
       2,
       2,
       {{1, 1}, {2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PresenceAbsenceMatrix matrix =
        BuildPresenceAbsenceMatrix(Snapshot(c.cells), c.species, c.sites);
    ASSERT_EQ(matrix.Rows(), c.species);
    ASSERT_EQ(matrix.Cols(), c.sites);
    for (std::int32_t i = 1; i <= c.species; ++i) {
      for (std::int32_t k = 1; k <= c.sites; ++k) {
        SCOPED_TRACE(testing::Message() << i << "," << k);
        const bool one =
            std::find(c.ones.begin(), c.ones.end(), std::make_pair(i, k)) != c.ones.end();
        EXPECT_EQ(matrix.At(i, k), one ? 1 : 0);
      }
    }
  }
}

TEST(SetRunVariables, Settings) {
  struct Case {
    const char* name;
    std::int32_t matrices;
    std::int32_t iterations;
    const char* rows;
    const char* cols;
    int statisticIndex;
    std::int32_t expectMatrices;
    std::int32_t expectIterations;
    std::int32_t expectSpecies;
    std::int32_t expectSites;
    std::uint8_t expectCode;
  };
  const Case cases[] = {
      {"zeros take the defaults", 0, 0, "20", "20", 0, 100, 10000, 20, 20, 1},
      {"options dialog values are kept", 7, 3, "5", "9", 3, 7, 3, 5, 9, 4},
      {"nothing selected gives code 0", 1, 1, "2", "2", -1, 1, 1, 2, 2, 0},
      {"halves go to the even neighbour", 1, 1, "20.5", "21.5", 1, 1, 1, 20, 22, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSettings settings;
    settings.MatricesPerDistribution = c.matrices;
    settings.TestIterations = c.iterations;
    settings.ProgressCount = 77;
    settings.SimulationSeed = 5;
    settings.MatrixName = "Data";
    SetRunVariables(settings, c.rows, c.cols, c.statisticIndex);
    EXPECT_EQ(settings.ProgressCount, 0);
    EXPECT_EQ(settings.MatricesPerDistribution, c.expectMatrices);
    EXPECT_EQ(settings.TestIterations, c.expectIterations);
    EXPECT_EQ(settings.NumSpecies, c.expectSpecies);
    EXPECT_EQ(settings.NumSites, c.expectSites);
    EXPECT_EQ(settings.StatisticCode, c.expectCode);
    EXPECT_EQ(settings.SimulationSeed, 5);
    EXPECT_EQ(settings.MatrixName, "Data");
  }
  RunSettings settings;
  EXPECT_THROW(SetRunVariables(settings, "3000000000", "20", 0), VeltuError);
}

TEST(CheckRunDimensions, RefusesFewerThanTwoSpeciesOrSites) {
  struct Case {
    std::int32_t species;
    std::int32_t sites;
    bool refused;
  };
  const Case cases[] = {{2, 2, false}, {20, 3, false}, {1, 5, true},
                        {5, 1, true},  {0, 0, true},   {-3, 4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.species << " x " << c.sites);
    test::ScriptedMessageBoxes messages;
    bool refused = false;
    try {
      CheckRunDimensions(c.species, c.sites, messages, nullptr);
    } catch (const VeltuError& e) {
      refused = e.Number() == kErrValidation;
    }
    EXPECT_EQ(refused, c.refused);
    if (c.refused) {
      EXPECT_EQ(messages.Texts(),
                QStringList{"Error 15: Presence-absence matrix must have at least two species and "
                            "two sites.  Aborting analysis."});
    } else {
      EXPECT_TRUE(messages.Calls.empty());
    }
  }
}

const QString kError19 =
    "Error 19: The V-Ratio is not computed by Veltu.  Choose another statistic.  Aborting "
    "analysis.";

TEST(CheckRunStatistic, RefusesOnlyTheVRatio) {
  // Positions in the statistic list; -1 is no selection.
  for (const int index : {-1, 0, 1, 2, 3}) {
    SCOPED_TRACE(index);
    test::ScriptedMessageBoxes messages;
    std::int64_t number = 0;
    try {
      CheckRunStatistic(index, messages, nullptr);
    } catch (const VeltuError& e) {
      number = e.Number();
    }
    if (index != 3) {
      EXPECT_EQ(number, 0);
      EXPECT_TRUE(messages.Calls.empty());
      continue;
    }
    EXPECT_EQ(number, kErrValidation);
    ASSERT_EQ(messages.Calls.size(), 1u);
    EXPECT_EQ(messages.Calls[0].Text.toStdString(), kError19.toStdString());
    EXPECT_EQ(messages.Calls[0].Title, "Veltu Error");
    EXPECT_EQ(messages.Calls[0].Kind, MessageBoxes::Buttons::Ok);
  }
}

const QString kError16 =
    "Error 16: A number in this analysis passed 2147483647, the largest whole number Veltu can "
    "hold.  The C-Score of a large matrix can do this: choose another statistic or a smaller "
    "matrix.  So can a very large Number per Distribution: choose a smaller one under Advanced "
    "Options.  Aborting analysis.";
const QString kError17 =
    "Error 17: There is not enough memory for this analysis.  Choose a smaller matrix, or close "
    "other programs and try again.  Aborting analysis.";

TEST(RunFailureMessage, SaysWhyExceptForCancelAndTheRefusals) {
  struct Case {
    const char* name;
    std::int64_t number;
    const char* description;
    std::optional<QString> message;
  };
  const Case cases[] = {
      {"cancel is silent", kErrCancel, "Cancelled", std::nullopt},
      {"Error 05 and Error 15 have shown their own message", kErrValidation, "Invalid matrix",
       std::nullopt},
      {"overflow", kErrOverflow, "Overflow", kError16},
      {"out of memory", kErrOutOfMemory, "Out of memory", kError17},
      {"another engine error gives its number and description", kErrSubscriptOutOfRange,
       "Subscript out of range",
       "Error 18: The analysis stopped on an unexpected error (error number 9: Subscript out of "
       "range).  Please report it with the matrix and the options you used.  Aborting analysis."},
      {"a number without description", kErrTypeMismatch, "",
       "Error 18: The analysis stopped on an unexpected error (error number 13).  Please report it "
       "with the matrix and the options you used.  Aborting analysis."},
      {"a failure without number", 0, "vector::_M_range_check",
       "Error 18: The analysis stopped on an unexpected error (vector::_M_range_check).  Please "
       "report it with the matrix and the options you used.  Aborting analysis."},
      {"nothing known", 0, "",
       "Error 18: The analysis stopped on an unexpected error.  Please report it with the matrix "
       "and the options you used.  Aborting analysis."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<QString> message = RunFailureMessage({c.number, c.description});
    ASSERT_EQ(message.has_value(), c.message.has_value());
    if (message) {
      EXPECT_EQ(message->toStdString(), c.message->toStdString());
    }
  }
}

TEST(RunFailureOf, TakesTheNumberAndDescriptionOfWhatWasRaised) {
  struct Case {
    const char* name;
    std::exception_ptr error;
    std::int64_t number;
    const char* description;
  };
  const Case cases[] = {
      {"the engine's overflow", std::make_exception_ptr(VeltuError(kErrOverflow)), kErrOverflow,
       "Overflow"},
      {"a text that is no number", std::make_exception_ptr(VeltuError(kErrTypeMismatch)),
       kErrTypeMismatch, "Type mismatch"},
      {"an error with its own description",
       std::make_exception_ptr(VeltuError(kErrSubscriptOutOfRange, "Row 0")),
       kErrSubscriptOutOfRange, "Row 0"},
      {"a failed allocation is the out-of-memory error", std::make_exception_ptr(std::bad_alloc()),
       kErrOutOfMemory, "Out of memory"},
      {"another exception keeps its text", std::make_exception_ptr(std::out_of_range("at 7")), 0,
       "at 7"},
      {"anything else", std::make_exception_ptr(42), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunFailure failure = RunFailureOf(c.error);
    EXPECT_EQ(failure.Number, c.number);
    EXPECT_EQ(failure.Description.toStdString(), c.description);
  }
}

// A clock that lets the test act inside a chosen progress refresh: the
// progress window reads the clock at every refresh, just before it lets
// pending events run.
class HookClock : public Clock {
 public:
  double SecondsSinceMidnight() const override {
    if (OnRead) OnRead();
    return 36000.0;
  }
  std::function<void()> OnRead;
};

template <typename T>
std::vector<T*> TopLevels() {
  std::vector<T*> found;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* t = dynamic_cast<T*>(w)) found.push_back(t);
  }
  return found;
}

template <typename T>
std::vector<T*> Shown() {
  std::vector<T*> found;
  for (T* t : TopLevels<T>()) {
    if (t->isVisible()) found.push_back(t);
  }
  return found;
}

// Records, with each message, whether the main window was visible then, and
// over which shown progress window it opened, if any.
class WatchingMessageBoxes : public test::ScriptedMessageBoxes {
 public:
  Answer Show(QWidget* owner, const QString& text, const QString& title, Buttons buttons) override {
    MainVisible.push_back(Main != nullptr && Main->isVisible());
    const auto progress = Shown<frmProgress>();
    OverProgress.push_back(progress.size() == 1 && owner == progress[0]);
    return ScriptedMessageBoxes::Show(owner, text, title, buttons);
  }
  QWidget* Main = nullptr;
  std::vector<bool> MainVisible;
  std::vector<bool> OverProgress;
};

class WholeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tiny settings: one matrix per scenario, 100 statistics per matrix test.
    state.Settings.MatricesPerDistribution = 1;
    state.Settings.TestIterations = 10;
    state.Settings.SimulationSeed = 7;
    main = std::make_unique<frmMain>(
        state, Platform{messages, fake.Files, fake.Help, clock, fake.Screen, fake.Memory});
    messages.Main = main.get();
    main->Form_Load();
    // A few presences on the default 20 x 20 matrix.
    SparseArray cells = main->grd1->GetMatrix();
    for (std::int32_t i = 1; i <= 20; ++i) cells.sValue(i, (i * 7) % 20 + 1, "1");
    cells.sValue(3, 3, "1");
    main->grd1->SetMatrix(cells, 0, 0);
    // Null hypothesis "Sites Equivalent", interactions 0% and species
    // equivalent: five scenarios.
    main->optH02->click();
    main->chkAIn->click();
    main->chkASpEq->click();
  }
  void TearDown() override {
    for (frmResults* w : TopLevels<frmResults>()) delete w;
  }

  // Resizes the grid to size x size and returns its cells holding a perfectly
  // nested matrix: species i at sites 1 to size + 1 - i.
  SparseArray NestedCells(std::int32_t size) {
    main->txtRows->setText(QString::number(size));
    main->txtCols->setText(QString::number(size));
    main->grd1->ResizeMatrix(size, size);
    SparseArray cells = main->grd1->GetMatrix();
    for (std::int32_t i = 1; i <= size; ++i)
      for (std::int32_t k = 1; k <= size; ++k) cells.sValue(i, k, k <= size + 1 - i ? "1" : "0");
    return cells;
  }

  void ExpectBackAtTheMainWindow() {
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(TopLevels<frmProgress>().empty());
    EXPECT_TRUE(TopLevels<frmResults>().empty());
  }

  WatchingMessageBoxes messages;
  test::FakePlatform fake;
  HookClock clock;
  ProgramState state;
  std::unique_ptr<frmMain> main;
};

TEST_F(WholeRun, ShowsTheReportAndHidesTheMainWindowUntilItCloses) {
  bool progressShownWithMainHidden = false;
  clock.OnRead = [&] {
    const auto progress = TopLevels<frmProgress>();
    progressShownWithMainHidden =
        progress.size() == 1 && progress[0]->isVisible() && !main->isVisible();
  };
  main->cmdRun->click();
  EXPECT_TRUE(progressShownWithMainHidden);

  EXPECT_FALSE(main->isVisible());
  EXPECT_EQ(main->cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(TopLevels<frmProgress>().empty());
  const auto results = TopLevels<frmResults>();
  ASSERT_EQ(results.size(), 1u);
  frmResults& window = *results[0];
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), "Veltu Results*");
  EXPECT_TRUE(messages.Calls.empty());

  const QString report = window.Text();
  EXPECT_TRUE(report.startsWith("P-VALUE\r\n---------------\r\nP-Value: "));
  EXPECT_TRUE(report.contains("-------------------------------\r\nSites Equivalent\r\n"));
  EXPECT_TRUE(report.contains("0% of species interacting\r\nSpecies Equivalent\r\n"));
  EXPECT_TRUE(report.contains("Random Number Seed: 7\r\nNumer of Iterations: 100\r\n"));
  EXPECT_TRUE(report.contains("Statistic (Co-occurrence Index): C-Score\r\n"));
  EXPECT_TRUE(report.contains("Matrix dimensions: 20 rows (species) x 20 columns (sites)\r\n"));
  for (const char* row : {"(1,1)", "(1,2)", "(1,3)", "(1,4)", "(1,5)"}) {
    EXPECT_TRUE(report.contains(QString("\r\n") + row + "\t\t")) << row;
  }
  EXPECT_TRUE(report.endsWith("*Defined in Veltu Help."));

  EXPECT_EQ(state.Settings.NumSpecies, 20);
  EXPECT_EQ(state.Settings.NumSites, 20);
  EXPECT_EQ(state.Settings.StatisticCode, 1);
  EXPECT_EQ(state.Settings.ScenarioCount, 5);
  EXPECT_EQ(state.Settings.ProgressCount, 6);  // five matrices and the p-value stage

  window.cmdClose->click();
  EXPECT_TRUE(main->isVisible());
}

TEST_F(WholeRun, CancelAtAChosenMatrixBringsTheMainWindowBack) {
  constexpr std::int32_t kCancelAt = 3;
  clock.OnRead = [&] {
    for (frmProgress* progress : TopLevels<frmProgress>()) {
      if (progress->Settings().ProgressCount != kCancelAt) continue;
      QMetaObject::invokeMethod(progress->cmdCancel, "click", Qt::QueuedConnection);
    }
  };
  main->cmdRun->click();
  ExpectBackAtTheMainWindow();
  EXPECT_TRUE(messages.Calls.empty());
  // The matrix whose refresh took the click is still tested, then the Run ends.
  EXPECT_EQ(state.Settings.ProgressCount, kCancelAt);

  // The next Run starts with a fresh progress window and completes.
  clock.OnRead = nullptr;
  main->cmdRun->click();
  EXPECT_EQ(TopLevels<frmResults>().size(), 1u);
  EXPECT_FALSE(main->isVisible());
}

// A perfectly nested matrix is the only one with its totals: its p-value
// stage answers at once instead of searching start matrices for hours.
TEST_F(WholeRun, NestedMatrixReportsPValueOne) {
  main->grd1->SetMatrix(NestedCells(30), 0, 0);
  main->cmdRun->click();
  const auto results = TopLevels<frmResults>();
  ASSERT_EQ(results.size(), 1u);
  const QString report = results[0]->Text();
  EXPECT_TRUE(report.contains("\r\nP-Value: 1\r\n")) << report.toStdString();
  EXPECT_TRUE(report.contains("\r\n95% confidence interval for p-value: 1 < p < 1\r\n"));
  EXPECT_TRUE(report.contains("Matrix dimensions: 30 rows (species) x 30 columns (sites)\r\n"));
}

// A matrix whose ten start matrices take minutes (species i at sites 1 to
// 31 - i, with species 2 moved from site 1 to site 30): Cancel clicked during
// the p-value stage still ends the Run at once.
TEST_F(WholeRun, CancelDuringASlowStartMatrixEndsTheRunPromptly) {
  SparseArray cells = NestedCells(30);
  cells.sValue(2, 1, "0");
  cells.sValue(2, 30, "1");
  main->grd1->SetMatrix(cells, 0, 0);

  QElapsedTimer sinceClick;
  clock.OnRead = [&] {
    for (frmProgress* progress : TopLevels<frmProgress>()) {
      const RunSettings& run = progress->Settings();
      if (run.ProgressCount != run.ScenarioCount * run.MatricesPerDistribution + 1) continue;
      QTimer::singleShot(200, [&sinceClick, progress] {
        progress->cmdCancel->click();
        sinceClick.start();
      });
    }
  };
  main->cmdRun->click();
  ASSERT_TRUE(sinceClick.isValid()) << "the Run ended before the click";
  // Without yielding the Run would go on for minutes; with it the Run ends
  // at the next tenth of a second. The bound only tells the two apart.
  EXPECT_LT(sinceClick.elapsed(), 5000);
  ExpectBackAtTheMainWindow();
  EXPECT_TRUE(messages.Calls.empty());
}

// The options dialog, left open without owner by a rejected entry, takes new
// entries and their OK while a Run lets events run. The Run goes on with the
// settings it started with; the stored ones count from the next Run.
TEST_F(WholeRun, OptionsStoredDuringARunApplyFromTheNextRun) {
  state.Settings.MatricesPerDistribution = 4;  // 5 scenarios x 4 matrices + 1 steps
  main->cmdRun->click();
  ASSERT_EQ(Shown<frmResults>().size(), 1u);
  const QString undisturbed = Shown<frmResults>()[0]->Text();
  Shown<frmResults>()[0]->cmdClose->click();
  ASSERT_TRUE(undisturbed.contains("Numer of Iterations: 100\r\n"));

  struct Case {
    const char* name;
    const char* perDistribution;
    const char* iterations;
    std::int32_t storedMatrices;
    std::int32_t storedIterations;
  };
  const Case cases[] = {
      {"fewer matrices and iterations", "2", "30", 2, 3},
      {"more matrices", "9", "30", 9, 3},
      {"a number per distribution that is stored as 0", "0.4", "30", 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.Settings.MatricesPerDistribution = 4;
    state.Settings.TestIterations = 10;
    messages.Calls.clear();

    main->cmdOptions->click();
    auto dialogs = Shown<frmAdvanced>();
    ASSERT_EQ(dialogs.size(), 1u);
    frmAdvanced* dialog = dialogs[0];
    dialog->txt1->setText("abc");
    dialog->cmdOK->click();  // Error 10: back without owner
    ASSERT_EQ(Shown<frmAdvanced>().size(), 1u);
    ASSERT_EQ(dialog->parentWidget(), nullptr);
    ASSERT_TRUE(dialog->isVisible());
    dialog->txt1->setText(c.perDistribution);
    dialog->txt3->setText(c.iterations);

    bool pressed = false;
    std::int32_t pressedAt = 0;
    clock.OnRead = [&] {
      const auto progress = TopLevels<frmProgress>();
      if (pressed || progress.size() != 1 || progress[0]->Settings().ProgressCount != 3) return;
      pressed = true;
      pressedAt = progress[0]->Settings().ProgressCount;
      QMetaObject::invokeMethod(dialog->cmdOK, "click", Qt::QueuedConnection);
    };
    main->cmdRun->click();
    clock.OnRead = nullptr;

    ASSERT_EQ(pressedAt, 3);
    // OK was taken: the warnings were answered Yes and the dialog is gone.
    EXPECT_TRUE(Shown<frmAdvanced>().empty());
    EXPECT_EQ(state.Settings.MatricesPerDistribution, c.storedMatrices);
    EXPECT_EQ(state.Settings.TestIterations, c.storedIterations);
    // The Run itself is the undisturbed one, report and count alike.
    const auto results = Shown<frmResults>();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->Text().toStdString(), undisturbed.toStdString());
    EXPECT_EQ(state.Settings.ProgressCount, 21);
    EXPECT_EQ(state.Settings.ScenarioCount, 5);
    results[0]->cmdClose->click();
  }

  // The next Run works from what was stored: 0 matrices per distribution
  // becomes 100, and 30 iterations are printed.
  main->cmdRun->click();
  const auto results = Shown<frmResults>();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0]->Text().contains("Numer of Iterations: 30\r\n"));
  EXPECT_EQ(state.Settings.ProgressCount, 5 * 100 + 1);
}

// A Run tests the matrix that the grid shows, by the dimension boxes: what a
// file stores beyond the last site is neither checked nor tested, blanks
// around a 0 or a 1 do not count, and a last site with no name or cells is
// still a site. Each file opened through File > Open must run exactly as its
// clean counterpart, report and all.
TEST_F(WholeRun, AnOpenedFileRunsTheMatrixTheGridShows) {
  const QByteArray clean =
      "Species A B C D\r\nSp1 1 0 1 0\r\nSp2 0 1 0 1\r\nSp3 1 1 0 0\r\nSp4 0 0 1 1\r\n\r\n";
  const QByteArray cleanLastSiteEmpty =
      "Species A B C D E\r\nSp1 1 0 1 1 0\r\nSp2 0 1 0 1 0\r\nSp3 1 1 0 0 0\r\nSp4 0 0 1 1 0\r\n"
      "Sp5 1 0 0 1 0\r\nSp6 0 1 1 0 0\r\n\r\n";
  struct Case {
    const char* name;
    QByteArray file;
    QByteArray sameAs;
    QString dimensions;
  };
  const Case cases[] = {
      {"two more 0 and 1 fields on each species line",
       "Species A B C D\r\nSp1 1 0 1 0 1 1\r\nSp2 0 1 0 1 0 1\r\nSp3 1 1 0 0 1 0\r\n"
       "Sp4 0 0 1 1 1 1\r\n\r\n",
       clean, "4 rows (species) x 4 columns (sites)"},
      {"more fields that hold no 0 or 1",
       "Species A B C D\r\nSp1 1 0 1 0\r\nSp2 0 1 0 1\r\nSp3 1 1 0 0\r\nSp4 0 0 1 1 x 1.0\r\n\r\n",
       clean, "4 rows (species) x 4 columns (sites)"},
      {"a space ending each species line",
       "Species A B C D\r\nSp1 1 0 1 0 \r\nSp2 0 1 0 1 \r\nSp3 1 1 0 0 \r\nSp4 0 0 1 1 \r\n\r\n",
       clean, "4 rows (species) x 4 columns (sites)"},
      {"a Tab ending each species line",
       "Species\tA\tB\tC\tD\r\nSp1\t1\t0\t1\t0\t\r\nSp2\t0\t1\t0\t1\t\r\nSp3\t1\t1\t0\t0\t\r\n"
       "Sp4\t0\t0\t1\t1\t\r\n\r\n",
       clean, "4 rows (species) x 4 columns (sites)"},
      {"blanks around the 0 and 1 of a Tab-separated file",
       "Species\tA\tB\tC\tD\r\nSp1\t1 \t0 \t1 \t0 \r\nSp2\t0 \t1 \t0 \t 1\r\nSp3\t1\t 1 \t 0\t0\r\n"
       "Sp4\t0 \t0 \t1 \t1 \r\n\r\n",
       clean, "4 rows (species) x 4 columns (sites)"},
      {"a last site whose name and cells are all 0",
       "Species A B C D 0\r\nSp1 1 0 1 1 0\r\nSp2 0 1 0 1 0\r\nSp3 1 1 0 0 0\r\nSp4 0 0 1 1 0\r\n"
       "Sp5 1 0 0 1 0\r\nSp6 0 1 1 0 0\r\n\r\n",
       cleanLastSiteEmpty, "6 rows (species) x 5 columns (sites)"},
      // Two species, though no cell of the second is stored: no Error 15.
      {"a last species whose name and cells are all 0", "Species A B\r\nSp1 1 0\r\n0 0 0\r\n\r\n",
       "Species A B\r\nSp1 1 0\r\nSp2 0 0\r\n\r\n", "2 rows (species) x 2 columns (sites)"},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = QDir::currentPath();  // the file dialog moves it
  // Every file has the same name, so that the reports may be compared whole.
  const QString path = dir.filePath("Field.txt");
  QString title;
  auto openAndRun = [&](const QByteArray& bytes) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    messages.Calls.clear();
    fake.Files.Paths.push_back(path);
    main->mnuFileOpen_Click();
    title = main->lbl1->text();
    main->cmdRun->click();
    const auto results = Shown<frmResults>();
    if (results.size() != 1) return QString();
    const QString report = results[0]->Text();
    results[0]->cmdClose->click();
    return report;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString expected = openAndRun(c.sameAs);
    const QString expectedTitle = title;
    ASSERT_TRUE(expected.contains("\r\nMatrix dimensions: " + c.dimensions + "\r\n"));
    const QString report = openAndRun(c.file);
    EXPECT_EQ(title, expectedTitle);
    EXPECT_EQ(messages.Texts(), QStringList());
    EXPECT_EQ(report.toStdString(), expected.toStdString());
    // Saved over itself and opened again, it still runs the same.
    fake.Files.Paths.push_back(path);
    main->mnuFileSave_Click();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(openAndRun(saved.readAll()).toStdString(), expected.toStdString());
    EXPECT_EQ(messages.Texts(), QStringList());
  }
  QDir::setCurrent(folder);
}

// A size typed with a fraction becomes the whole numbers that the grid takes,
// in the dimension boxes too: the grid, the title, a saved file and the
// report then name the same matrix.
TEST_F(WholeRun, FractionalDimensionsBecomeTheWholeNumbersOfTheGrid) {
  QTimer act;
  act.setSingleShot(true);
  QObject::connect(&act, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<frmResizeMatrix*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->txtRows->setText("10.5");
    dialog->txtCols->setText("6.4");
    dialog->cmdOK->click();
  });
  act.start(0);
  main->mnuMatrixDimensions_Click();
  EXPECT_EQ(main->grd1->Rows(), 10);
  EXPECT_EQ(main->grd1->Cols(), 6);
  EXPECT_EQ(main->txtRows->text(), "10");
  EXPECT_EQ(main->txtCols->text(), "6");

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = QDir::currentPath();
  fake.Files.Paths.push_back(dir.filePath("Sized"));
  main->mnuFileSave_Click();
  QDir::setCurrent(folder);
  EXPECT_EQ(main->lbl1->text(), "Presence-Absence Matrix: Sized [10x6]");
  QFile saved(dir.filePath("Sized.txt"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = saved.readAll().split('\n');
  ASSERT_EQ(lines.size(), 13);  // 10 species, the empty line, and after it nothing
  EXPECT_EQ(lines[0], "Species Site1 Site2 Site3 Site4 Site5 Site6\r");
  EXPECT_EQ(lines[10], "Sp10 0 0 0 0 0 0\r");

  main->cmdRun->click();
  const auto results = Shown<frmResults>();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0]->Text().contains(
      "\r\nMatrix dimensions: 10 rows (species) x 6 columns (sites)\r\n"));
}

TEST_F(WholeRun, NonBinaryCellIsReportedWhileTheMainWindowShows) {
  main->grd1->SetText("x", 3, 5);
  bool progressShown = false;
  clock.OnRead = [&] { progressShown = true; };
  main->cmdRun->click();
  EXPECT_EQ(messages.Texts(),
            QStringList{"Error 05: Presence-absence matrix contains a non-binary entry in cell "
                        "3,5.  Aborting analysis."});
  EXPECT_EQ(messages.MainVisible, std::vector<bool>{true});
  EXPECT_FALSE(progressShown);
  ExpectBackAtTheMainWindow();
  // The grid keeps its cell: the Run worked on a copy.
  EXPECT_EQ(main->grd1->GetMatrix().sValue(3, 5), "x");
}

// A Cancel clicked in the refresh that starts the test of the user's matrix
// is as good as any other: the main window comes back, with no results.
TEST_F(WholeRun, CancelInTheLastRefreshGivesNoResults) {
  clock.OnRead = [&] {
    for (frmProgress* progress : TopLevels<frmProgress>()) {
      const RunSettings& run = progress->Settings();
      if (run.ProgressCount != run.ScenarioCount * run.MatricesPerDistribution + 1) continue;
      QMetaObject::invokeMethod(progress->cmdCancel, "click", Qt::QueuedConnection);
    }
  };
  main->cmdRun->click();
  ExpectBackAtTheMainWindow();
  EXPECT_TRUE(messages.Calls.empty());
}

TEST_F(WholeRun, TooSmallMatrixIsRefusedBeforeTheEngineStarts) {
  main->txtRows->setText("1");
  bool progressShown = false;
  clock.OnRead = [&] { progressShown = true; };
  main->cmdRun->click();
  ASSERT_EQ(messages.Calls.size(), 1u);
  EXPECT_TRUE(messages.Calls[0].Text.startsWith("Error 15: "));
  EXPECT_EQ(messages.Calls[0].Title, "Veltu Error");
  EXPECT_FALSE(progressShown);
  ExpectBackAtTheMainWindow();
}

// The V-Ratio, and a Run that would need more memory than the system can
// give, are refused while the main window shows, before anything of the Run
// is set, drawn or allocated; the grid and the choices stay as they were.
TEST_F(WholeRun, RefusalsBeforeTheEngineStartsLeaveEverythingAsItWas) {
  const std::uint64_t needed = RunPeakMemory(20, 20, kCScore).Total();
  const struct Case {
    const char* name;
    std::function<void()> arrange;
    QString message;
  } cases[] = {
      {"too little memory", [&] { fake.Memory.Bytes = needed - 1; }, kError17},
      // Refused first, whatever the memory.
      {"the V-Ratio", [&] { main->cboStatistic->setCurrentText("V-Ratio"); }, kError19},
  };
  const QStringList keysBefore = main->grd1->GetMatrix().sKeys();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.Calls.clear();
    messages.MainVisible.clear();
    c.arrange();
    state.Settings.ProgressCount = 77;
    const std::uint64_t generatorBefore = state.Generator.State();
    bool progressShown = false;
    clock.OnRead = [&] { progressShown = true; };
    main->cmdRun->click();
    ASSERT_EQ(messages.Texts(), QStringList{c.message});
    EXPECT_EQ(messages.Calls[0].Title, "Veltu Error");
    EXPECT_EQ(messages.MainVisible, std::vector<bool>{true});
    EXPECT_FALSE(progressShown);
    ExpectBackAtTheMainWindow();
    EXPECT_EQ(state.Generator.State(), generatorBefore);
    EXPECT_EQ(state.Settings.ProgressCount, 77);
    EXPECT_EQ(state.Settings.StatisticCode, 0);
    EXPECT_EQ(state.Settings.ScenarioCount, 0);
    EXPECT_TRUE(state.Statistics.CScore.SharedSites.Empty());
    EXPECT_EQ(main->grd1->GetMatrix().sKeys(), keysBefore);
    EXPECT_TRUE(main->optH02->isChecked());
  }
  // The list keeps the V-Ratio and the choice.
  EXPECT_EQ(main->cboStatistic->currentText(), "V-Ratio");
  EXPECT_EQ(main->cboStatistic->count(), 4);
}

// The memory weighed is the Run's own peak: with just as much at hand the
// Run goes ahead.
TEST_F(WholeRun, JustEnoughMemoryRuns) {
  fake.Memory.Bytes = RunPeakMemory(20, 20, kCScore).Total();
  main->cmdRun->click();
  EXPECT_TRUE(messages.Calls.empty());
  EXPECT_EQ(TopLevels<frmResults>().size(), 1u);
}

TEST_F(WholeRun, AFailureDuringTheRunIsToldOverTheProgressWindowThenTheRunEnds) {
  struct Case {
    const char* name;
    std::function<void()> raise;  // at every progress refresh, or never
    QString message;
  };
  const Case cases[] = {
      // 10 x TestIterations overflows inside the engine.
      {"an overflow in the engine", nullptr, kError16},
      {"out of memory", [] { throw std::bad_alloc(); }, kError17},
      {"an unexpected error", [] { RaiseError(kErrSubscriptOutOfRange); },
       "Error 18: The analysis stopped on an unexpected error (error number 9: Subscript out of "
       "range).  Please report it with the matrix and the options you used.  Aborting analysis."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.Calls.clear();
    messages.MainVisible.clear();
    messages.OverProgress.clear();
    state.Settings.TestIterations = c.raise ? 10 : INT_MAX / 5;
    clock.OnRead = c.raise;
    main->cmdRun->click();
    clock.OnRead = nullptr;
    ASSERT_EQ(messages.Calls.size(), 1u);
    EXPECT_EQ(messages.Calls[0].Text.toStdString(), c.message.toStdString());
    EXPECT_EQ(messages.Calls[0].Title, "Veltu Error");
    EXPECT_EQ(messages.Calls[0].Kind, MessageBoxes::Buttons::Ok);
    EXPECT_EQ(messages.OverProgress, std::vector<bool>{true});
    EXPECT_EQ(messages.MainVisible, std::vector<bool>{false});
    ExpectBackAtTheMainWindow();
  }
}

}  // namespace
}  // namespace veltu
