#include "RunController.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <exception>
#include <memory>
#include <new>
#include <utility>

#include "CheckedMath.h"
#include "Grid.h"
#include "Kernel_Procedures.h"
#include "NumberText.h"
#include "OutputResults_Procedures.h"
#include "SparseArray.h"
#include "Statistic_Functions.h"
#include "VeltuError.h"
#include "frmMain.h"
#include "frmProgress.h"
#include "platform/Platform.h"

namespace veltu {

namespace {

constexpr std::int32_t kDefaultMatricesPerDistribution = 100;
constexpr std::int32_t kDefaultTestIterations = 10000;
// The swap chain needs two species and two sites to find a checkerboard.
constexpr std::int32_t kMinimumDimension = 2;

const QString kOverflowMessage = QStringLiteral(
    "Error 16: A number in this analysis passed 2147483647, the largest whole number Veltu can "
    "hold.  The C-Score of a large matrix can do this: choose another statistic or a smaller "
    "matrix.  So can a very large Number per Distribution: choose a smaller one under Advanced "
    "Options.  Aborting analysis.");
const QString kOutOfMemoryMessage = QStringLiteral(
    "Error 17: There is not enough memory for this analysis.  Choose a smaller matrix, or close "
    "other programs and try again.  Aborting analysis.");

const QString kVRatioMessage = QStringLiteral(
    "Error 19: The V-Ratio is not computed by Veltu.  Choose another statistic.  Aborting "
    "analysis.");

void ShowError(MessageBoxes& messages, QWidget* owner, const QString& text) {
  messages.Show(owner, text, "Veltu Error", MessageBoxes::Buttons::Ok);
}

// A trimmed data cell that the observed matrix can take: "1", or "0", which
// the trimming has just removed from the snapshot.
bool IsBinary(const QString& trimmed) {
  return trimmed == QLatin1String("1") || trimmed == QLatin1String("0");
}

}  // namespace

void ValidateMatrix(SparseArray& snapshot, MessageBoxes& messages, QWidget* owner) {
  // Usually every data cell passes; writing back every trimmed text in key
  // order then keeps the key order, which RewriteCells does in one pass.
  bool allPass = true;
  snapshot.ForEachCell([&](std::int32_t r, std::int32_t c, const QString& text) {
    if (allPass && r > 0 && c > 0 && !IsBinary(TrimBlanks(text))) allPass = false;
  });
  if (allPass) {
    snapshot.RewriteCells(
        [](std::int32_t, std::int32_t, const QString& text) { return TrimBlanks(text); });
    return;
  }
  // Cell by cell, so the store is left as the walk leaves it at the first
  // failing cell. The positions are taken first: every cell is written back.
  for (const auto& [r, c] : snapshot.CellPositions()) {
    snapshot.sValue(r, c, TrimBlanks(snapshot.sValue(r, c)));
    if (r > 0 && c > 0 && !IsBinary(snapshot.sValue(r, c))) {
      ShowError(messages, owner,
                "Error 05: Presence-absence matrix contains a non-binary entry in cell " +
                    QString::number(r) + "," + QString::number(c) + ".  Aborting analysis.");
      RaiseError(kErrValidation);
    }
  }
}

void CheckRunDimensions(std::int32_t species, std::int32_t sites, MessageBoxes& messages,
                        QWidget* owner) {
  if (species < kMinimumDimension || sites < kMinimumDimension) {
    ShowError(messages, owner,
              "Error 15: Presence-absence matrix must have at least two species and two "
              "sites.  Aborting analysis.");
    RaiseError(kErrValidation);
  }
}

void CheckRunStatistic(int statisticIndex, MessageBoxes& messages, QWidget* owner) {
  // The list offers the V-Ratio, but no statistic stands behind it: every
  // p-value would be 1 and every rate 0, a report that measures nothing.
  if (statisticIndex + 1 == kVRatio) {
    ShowError(messages, owner, kVRatioMessage);
    RaiseError(kErrValidation);
  }
}

void CheckRunMemory(std::int32_t species, std::int32_t sites, std::uint8_t statisticCode,
                    const MemoryInfo& memory) {
  if (RunPeakMemory(species, sites, statisticCode).Total() > memory.AvailableBytes())
    RaiseError(kErrOutOfMemory);
}

PresenceAbsenceMatrix BuildPresenceAbsenceMatrix(const SparseArray& snapshot, std::int32_t species,
                                                 std::int32_t sites) {
  PresenceAbsenceMatrix matrix(species, sites);
  snapshot.ForEachCell([&](std::int32_t r, std::int32_t c, const QString&) {
    if (r > 0 && c > 0 && r <= species && c <= sites) matrix.Set(r, c, 1);
  });
  return matrix;
}

void SetRunVariables(RunSettings& settings, const QString& rowsText, const QString& colsText,
                     int statisticIndex) {
  settings.ProgressCount = 0;
  settings.NumSpecies = DimensionFromText(rowsText);
  settings.NumSites = DimensionFromText(colsText);
  if (settings.MatricesPerDistribution == 0) {
    settings.MatricesPerDistribution = kDefaultMatricesPerDistribution;
  }
  if (settings.TestIterations == 0) settings.TestIterations = kDefaultTestIterations;
  settings.StatisticCode = ToByte(static_cast<double>(statisticIndex) + 1.0);
}

RunFailure RunFailureOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const VeltuError& e) {
    return {e.Number(), QString::fromStdString(e.what())};
  } catch (const std::bad_alloc&) {
    return {kErrOutOfMemory,
            QString::fromStdString(VeltuError::DefaultDescription(kErrOutOfMemory))};
  } catch (const std::exception& e) {
    return {0, QString::fromLocal8Bit(e.what())};
  } catch (...) {
    return {};
  }
}

std::optional<QString> RunFailureMessage(const RunFailure& failure) {
  switch (failure.Number) {
    case kErrCancel:
    case kErrValidation:  // Error 05, Error 15 and Error 19 have been shown already
      return std::nullopt;
    case kErrOverflow:
      return kOverflowMessage;
    case kErrOutOfMemory:
      return kOutOfMemoryMessage;
    default:
      break;
  }
  // Number and description, so that the failure can be reported as it was.
  QString detail = failure.Description;
  if (failure.Number != 0) {
    detail = "error number " + QString::number(failure.Number) +
             (detail.isEmpty() ? QString() : ": " + detail);
  }
  return "Error 18: The analysis stopped on an unexpected error" +
         (detail.isEmpty() ? QString() : " (" + detail + ")") +
         ".  Please report it with the matrix and the options you used.  Aborting analysis.";
}

namespace {

// What a Run works on, from its click to its report: the run settings as they
// stood at the click, with the program's statistic tables and generator lent
// to it for the Run's length. The options dialog may still be open without
// owner and store new settings while the Run lets events run; those go to the
// program's settings and count from the next Run on. When the Run ends, on
// either path, the generator goes back, and of the settings only what the
// engine writes; the statistic tables are let go, since every Run computes
// its own from scratch, so that an idle program does not hold a large
// matrix's.
class RunState {
 public:
  explicit RunState(ProgramState& program) : mProgram(program) {
    mRun.Settings = program.Settings;
    mRun.Statistics = std::move(program.Statistics);
    mRun.Generator = std::move(program.Generator);
  }
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;
  ~RunState() {
    ReleaseTables(mRun.Statistics);
    mProgram.Statistics = std::move(mRun.Statistics);
    mProgram.Generator = std::move(mRun.Generator);
    mProgram.Settings.ScenarioCount = mRun.Settings.ScenarioCount;
    mProgram.Settings.StartTime = mRun.Settings.StartTime;
    mProgram.Settings.ProgressCount = mRun.Settings.ProgressCount;
  }

  ProgramState& Run() { return mRun; }

 private:
  ProgramState& mProgram;
  ProgramState mRun;
};

}  // namespace

void RunFromMainWindow(frmMain& main) {
  ProgramState& state = main.State();
  Platform platform = main.GetPlatform();
  RunState runState(state);
  ProgramState& run = runState.Run();
  std::unique_ptr<frmProgress> progress;
  try {
    main.setCursor(Qt::WaitCursor);
    // The matrix the grid shows, by the dimension boxes as the grid counts
    // them: cells that a file stored beyond it are neither checked nor tested.
    const std::int32_t species = DimensionFromText(main.txtRows->text());
    const std::int32_t sites = DimensionFromText(main.txtCols->text());
    // GetMatrix already hands out a store of the caller's own.
    SparseArray snapshot = main.grd1->GetMatrix(species, sites);
    ValidateMatrix(snapshot, platform.Messages, &main);
    CheckRunDimensions(species, sites, platform.Messages, &main);
    CheckRunStatistic(main.cboStatistic->currentIndex(), platform.Messages, &main);
    CheckRunMemory(species, sites,
                   ToByte(static_cast<double>(main.cboStatistic->currentIndex()) + 1.0),
                   platform.Memory);
    const PresenceAbsenceMatrix observed = BuildPresenceAbsenceMatrix(snapshot, species, sites);

    main.hide();
    progress = std::make_unique<frmProgress>(run, platform.Time);
    progress->show();
    QCoreApplication::processEvents();

    // The program's variables keep what a Run writes, as always; the Run
    // itself goes on with its own copy.
    SetRunVariables(state.Settings, main.txtRows->text(), main.txtCols->text(),
                    main.cboStatistic->currentIndex());
    SetRunVariables(run.Settings, main.txtRows->text(), main.txtCols->text(),
                    main.cboStatistic->currentIndex());
    const RunResults results =
        RunAnalysis(run, main.ReadHypothesisChoices(), observed, *progress, platform.Time);
    // A Cancel that the window took after the engine's last look is still a
    // Cancel: no results follow it.
    if (progress->TagText() == QLatin1String(kCancelMark)) RaiseError(kErrCancel);

    progress.reset();
    OutputResults(results.Table, results.Summary, ReadReportChoices(main), run.Settings, platform,
                  &main);
    main.unsetCursor();
  } catch (...) {
    // Cancel and every other failure end the Run here, without results. The
    // message, if any, shows over the progress window while it is still up.
    if (const auto text = RunFailureMessage(RunFailureOf(std::current_exception()))) {
      QWidget* owner = progress ? static_cast<QWidget*>(progress.get()) : &main;
      // Out of memory, even the message may fail; the Run still ends below.
      try {
        ShowError(platform.Messages, owner, *text);
      } catch (...) {
      }
    }
    progress.reset();
    main.unsetCursor();
    main.show();
  }
}

}  // namespace veltu
