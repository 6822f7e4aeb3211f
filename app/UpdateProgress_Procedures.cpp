/*
 * Turns a Run's progress into the progress window's texts and bar. UpdateProgress reads
 * ProgressCount as the steps done and gets the total from ProgressTotal. It extrapolates and
 * formats the time left, then draws the caption, the status line and the bar. It writes
 * ProgressCount back, lowered to the bar's old scale where needed, so the caller's count can
 * change during the call.
 */
#include "UpdateProgress_Procedures.h"

#include "CheckedMath.h"
#include "frmProgress.h"

#include <QCoreApplication>

#include <cmath>

namespace veltu {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr QColor kBarColor{209, 175, 175};

}  // namespace

std::int32_t ProgressTotal(const RunSettings& settings) {
  return CheckedAdd(CheckedMul(settings.ScenarioCount, settings.MatricesPerDistribution),
                    std::int32_t{1});
}

double EstimateSecondsRemaining(double now, double startTime, std::int32_t total,
                                std::int32_t done) {
  double elapsed = static_cast<double>(static_cast<float>(now)) - startTime;
  // The single-precision clock can read a hair before StartTime; a Run that
  // crossed midnight reads most of a day before it.
  if (elapsed < -kSecondsPerDay / 2.0) {
    // Example: StartTime 86000 and now 100 give -85900; adding a day makes it 500 s.
    elapsed += kSecondsPerDay;
  } else if (elapsed < 0.0) {
    elapsed = 0.0;
  }
  // The time left scales linearly with the steps: 60 s elapsed at step 37 of 3601 gives 60 x 3564
  // / 37, about 5779 s. done must not be 0, and UpdateProgress only asks from step 2 on.
  const std::int32_t remaining = CheckedSub(total, done);
  return elapsed * remaining / done;
}

QString TimeRemainingText(double seconds) {
  QString text;
  if (seconds >= 3600.0) {
    text += QString::number(static_cast<std::int64_t>(std::floor(seconds / 3600.0))) + "hr ";
  }
  if (seconds >= 59.5) {
    const std::int32_t k = ToInt32(seconds);
    // The minutes are the whole minutes past the hour plus one: 125 s gives 2 + 1, "3min", and
    // 3600 s gives "1hr 1min".
    text += QString::number(static_cast<std::int32_t>(std::floor((k % 3600) / 60.0)) + 1) + "min ";
  } else {
    text += QString::number(ToInt32(seconds) % 60) + "s ";
  }
  return text + "Remaining";
}

QString ProgressCaption(std::int32_t done, std::int32_t total) {
  const std::int32_t hundredfold = CheckedMul(done, std::int32_t{100});
  return "Veltu Progress... " + QString::number(ToInt32(static_cast<double>(hundredfold) / total)) +
         "%";
}

QString ProgressStatusText(std::int32_t done, std::int32_t total) {
  return "Simulation: " + QString::number(done) + " of " + QString::number(total);
}

std::int32_t ClampToScale(std::int32_t progressCount, float scaleWidth) {
  if (static_cast<double>(scaleWidth) < progressCount) return ToInt32(scaleWidth);
  return progressCount;
}

void UpdateProgress(frmProgress& window, RunSettings& settings, double now) {
  const std::int32_t done = settings.ProgressCount;
  const std::int32_t total = ProgressTotal(settings);
  QString timeText;
  if (done > 1) {
    timeText = TimeRemainingText(EstimateSecondsRemaining(now, settings.StartTime, total, done));
  }

  window.pbx1->Cls();
  window.pbx1->Print(window.Cancelling() ? QString(frmProgress::kEndingSimulation) : timeText);
  window.setWindowTitle(ProgressCaption(done, total));
  window.pbx2->Cls();
  window.pbx2->Print(ProgressStatusText(done, total));

  if (done <= total) {
    ProgressPictureBox& bar = *window.pbxProgressBar;
    // The count is clamped against the scale the bar had before, and only then is the scale set to
    // total, so the filled width is ProgressCount out of total.
    settings.ProgressCount = ClampToScale(settings.ProgressCount, bar.ScaleWidth());
    bar.Cls();
    bar.SetScaleWidth(static_cast<float>(total));
    bar.FillBox(0.0, 0.0, settings.ProgressCount, bar.ScaleHeight(), kBarColor);
    window.RefreshPictures();
    // Lets pending events, such as a click on Cancel, be handled before the Run goes on.
    QCoreApplication::processEvents();
  }
}

}  // namespace veltu
