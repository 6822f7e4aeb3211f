#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <climits>

#include "FakePlatform.h"
#include "ProgramState.h"
#include "UpdateProgress_Procedures.h"
#include "VeltuError.h"
#include "frmProgress.h"

namespace veltu {
namespace {

TEST(ProgressText, TimeRemaining) {
  struct Case {
    double seconds;
    const char* text;
  };
  const Case cases[] = {
      {0.4, "0s Remaining"},          {45.2, "45s Remaining"},
      {59.4, "59s Remaining"},        {59.5, "2min Remaining"},
      {60.0, "2min Remaining"},       {119.0, "2min Remaining"},
      {125.0, "3min Remaining"},      {3599.0, "60min Remaining"},
      {3600.0, "1hr 1min Remaining"}, {3725.0, "1hr 3min Remaining"},
      {7200.0, "2hr 1min Remaining"}, {90061.0, "25hr 2min Remaining"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(TimeRemainingText(c.seconds).toStdString(), c.text);
  }
}

TEST(ProgressText, EstimateOfSecondsRemaining) {
  // 10 s for 2 of 101 steps: 99 steps to go at 5 s each.
  EXPECT_DOUBLE_EQ(EstimateSecondsRemaining(36010.0, 36000.0, 101, 2), 495.0);
  // A Run that crossed midnight still counts the 10 s it took.
  EXPECT_DOUBLE_EQ(EstimateSecondsRemaining(5.0, 86395.0, 101, 2), 495.0);
  // A clock read that rounds to just before the start is no time at all.
  EXPECT_DOUBLE_EQ(EstimateSecondsRemaining(36000.7, 36000.7, 101, 2), 0.0);
  // The clock is read in single precision.
  EXPECT_DOUBLE_EQ(EstimateSecondsRemaining(36000.3, 36000.0, 4, 2),
                   static_cast<double>(36000.3f) - 36000.0);
}

TEST(ProgressText, CaptionPerCentHalvesToEven) {
  struct Case {
    std::int32_t done;
    std::int32_t total;
    const char* caption;
  };
  const Case cases[] = {
      {1, 200, "Veltu Progress... 0%"},   // 0.5
      {3, 200, "Veltu Progress... 2%"},   // 1.5
      {5, 200, "Veltu Progress... 2%"},   // 2.5
      {7, 200, "Veltu Progress... 4%"},   // 3.5
      {1, 3601, "Veltu Progress... 0%"},  // first step of a full Run
      {1333, 3601, "Veltu Progress... 37%"},
      {3601, 3601, "Veltu Progress... 100%"},  // the p-value stage
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(ProgressCaption(c.done, c.total).toStdString(), c.caption);
  }
  EXPECT_EQ(ProgressStatusText(37, 3601).toStdString(), "Simulation: 37 of 3601");
}

TEST(ProgressText, OverflowsAreErrors) {
  RunSettings settings;
  settings.ScenarioCount = 36;
  settings.MatricesPerDistribution = INT_MAX / 10;
  try {
    (void)ProgressTotal(settings);
    FAIL() << "no overflow";
  } catch (const VeltuError& e) {
    EXPECT_EQ(e.Number(), kErrOverflow);
  }
  EXPECT_THROW((void)ProgressCaption(INT_MAX / 50, INT_MAX), VeltuError);
}

TEST(ProgressText, BarClamp) {
  struct Case {
    std::int32_t count;
    float scale;
    std::int32_t clamped;
  };
  const Case cases[] = {{3, 4.0f, 3}, {4, 4.0f, 4}, {5, 4.0f, 4}, {9, 4.5f, 4}, {9, 5.5f, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(ClampToScale(c.count, c.scale), c.clamped);
  }
}

class ProgressWindow : public ::testing::Test {
 protected:
  ProgressWindow() : window(state, clock) {
    clock.Seconds = 1000.0;
    state.Settings.StartTime = 1000.0;
    state.Settings.ScenarioCount = 2;
    state.Settings.MatricesPerDistribution = 5;  // 11 steps in all
  }
  test::FixedClock clock;
  ProgramState state;
  frmProgress window;
};

TEST_F(ProgressWindow, Design) {
  EXPECT_EQ(window.size(), QSize(370, 130));
  EXPECT_EQ(window.windowTitle(), "Veltu Progress...");
  EXPECT_EQ(window.parentWidget(), nullptr);
  EXPECT_EQ(window.cmdCancel->text(), "Cancel");
  EXPECT_TRUE(window.cmdCancel->isDefault());
  EXPECT_TRUE(window.cmdCancel->isEnabled());
  EXPECT_TRUE(window.TagText().isEmpty());
  EXPECT_TRUE(window.pbx1->HasPicture());
  EXPECT_TRUE(window.pbx2->HasPicture());
  EXPECT_FALSE(window.pbxProgressBar->HasPicture());
}

TEST_F(ProgressWindow, RefreshShowsCountsTimeAndBar) {
  state.Settings.ProgressCount = 1;
  window.UpdateProgress();
  EXPECT_EQ(window.windowTitle(), "Veltu Progress... 9%");
  EXPECT_EQ(window.pbx2->PrintedText(), "Simulation: 1 of 11");
  EXPECT_EQ(window.pbx1->PrintedText(), "");  // no estimate at the first step
  EXPECT_EQ(window.pbxProgressBar->ScaleWidth(), 11.0f);
  EXPECT_EQ(window.pbxProgressBar->FilledTo(), 1.0);

  clock.Seconds = 1012.0;
  state.Settings.ProgressCount = 6;  // 12 s for 6 steps, 5 to go
  window.UpdateProgress();
  EXPECT_EQ(window.windowTitle(), "Veltu Progress... 55%");
  EXPECT_EQ(window.pbx2->PrintedText(), "Simulation: 6 of 11");
  EXPECT_EQ(window.pbx1->PrintedText(), "10s Remaining");
  EXPECT_EQ(window.pbxProgressBar->FilledTo(), 6.0);

  state.Settings.ProgressCount = 11;
  window.UpdateProgress();
  EXPECT_EQ(window.windowTitle(), "Veltu Progress... 100%");
  EXPECT_EQ(window.pbx2->PrintedText(), "Simulation: 11 of 11");
  EXPECT_EQ(state.Settings.ProgressCount, 11);
}

TEST_F(ProgressWindow, BarClampLowersProgressCount) {
  // The first refresh measures against the bar's design scale.
  const float designScale = window.pbxProgressBar->ScaleWidth();
  state.Settings.ScenarioCount = 100;
  state.Settings.MatricesPerDistribution = 100;  // 10001 steps
  state.Settings.ProgressCount = 9000;
  ASSERT_LT(designScale, 9000.0f);
  window.UpdateProgress();
  EXPECT_EQ(state.Settings.ProgressCount, static_cast<std::int32_t>(designScale));
  EXPECT_EQ(window.pbx2->PrintedText(), "Simulation: 9000 of 10001");  // printed before the clamp

  // Afterwards the scale is the previous total.
  state.Settings.ScenarioCount = 2;
  state.Settings.MatricesPerDistribution = 5;
  state.Settings.ProgressCount = 1;
  window.UpdateProgress();
  state.Settings.MatricesPerDistribution = 10;  // 21 steps, scale still 11
  state.Settings.ProgressCount = 15;
  window.UpdateProgress();
  EXPECT_EQ(state.Settings.ProgressCount, 11);
  EXPECT_EQ(window.pbxProgressBar->ScaleWidth(), 21.0f);
  EXPECT_EQ(window.pbxProgressBar->FilledTo(), 11.0);
}

TEST_F(ProgressWindow, CountBeyondTotalLeavesTheBarAlone) {
  state.Settings.ProgressCount = 4;
  window.UpdateProgress();
  state.Settings.ProgressCount = 12;  // one past the total of 11
  window.UpdateProgress();
  EXPECT_EQ(window.pbx2->PrintedText(), "Simulation: 12 of 11");
  EXPECT_EQ(window.pbxProgressBar->FilledTo(), 4.0);
  EXPECT_EQ(state.Settings.ProgressCount, 12);
}

TEST_F(ProgressWindow, PaintBeforeTheFirstStepShowsThePValueTexts) {
  state.Settings.ProgressCount = 0;
  window.cmdCancel->setEnabled(false);
  window.Form_Paint();
  EXPECT_EQ(window.windowTitle(), "Veltu Progress... P-Value");
  EXPECT_EQ(window.pbx2->PrintedText(), "Calculating-P-Value...");
  EXPECT_TRUE(window.cmdCancel->isEnabled());

  // A later Run's first paint shows what the previous Run left.
  state.Settings.ProgressCount = 7;
  window.Form_Paint();
  EXPECT_EQ(window.pbx2->PrintedText(), "Simulation: 7 of 11");
}

TEST_F(ProgressWindow, ShowingPaintsThroughTheRepaintHandler) {
  state.Settings.ProgressCount = 0;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(
      QTest::qWaitFor([this] { return window.windowTitle() == "Veltu Progress... P-Value"; }));
  EXPECT_EQ(window.pbx2->PrintedText(), "Calculating-P-Value...");
}

TEST_F(ProgressWindow, RepaintWithAnOverflowingTotalDoesNotEscapeTheEventLoop) {
  state.Settings.ProgressCount = 5;
  state.Settings.ScenarioCount = INT_MAX;
  state.Settings.MatricesPerDistribution = 2;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  // The engine's own refresh still reports the overflow to the Run.
  EXPECT_THROW(window.UpdateProgress(), VeltuError);
}

TEST_F(ProgressWindow, CancelSetsTheMark) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.cmdCancel->click();
  EXPECT_FALSE(window.cmdCancel->isEnabled());
  EXPECT_EQ(window.pbx1->PrintedText(), "Ending Simulation...");
  EXPECT_EQ(window.Tag(), "Cancel");
}

// A click taken while a refresh lets events run ends the engine's long work
// at its next slice, though a tenth of a second has not passed since events
// last ran.
TEST_F(ProgressWindow, CancelTakenInARefreshEndsTheNextSlice) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  state.Settings.ProgressCount = 1;
  QMetaObject::invokeMethod(window.cmdCancel, "click", Qt::QueuedConnection);
  window.UpdateProgress();
  ASSERT_EQ(window.Tag(), "Cancel");
  EXPECT_TRUE(window.KeepResponsive());
}

// The click's own event pass repaints the window, and the repaint handler
// refreshes through UpdateProgress; neither that nor a later refresh of the
// engine's brings the time estimate back.
TEST_F(ProgressWindow, EndingSimulationStaysThroughEveryRepaintAndRefresh) {
  clock.Seconds = 1012.0;
  state.Settings.ProgressCount = 6;  // 12 s for 6 steps, 5 to go
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(QTest::qWaitFor([this] { return window.pbx1->PrintedText() == "10s Remaining"; }));

  QTest::mouseClick(window.cmdCancel, Qt::LeftButton);
  EXPECT_EQ(window.Tag(), "Cancel");
  EXPECT_EQ(window.pbx1->PrintedText().toStdString(), "Ending Simulation...");
  window.repaint();
  QTest::qWait(50);
  EXPECT_EQ(window.pbx1->PrintedText().toStdString(), "Ending Simulation...");

  state.Settings.ProgressCount = 7;
  window.UpdateProgress();
  EXPECT_EQ(window.pbx1->PrintedText().toStdString(), "Ending Simulation...");
  EXPECT_EQ(window.pbx2->PrintedText(), "Simulation: 7 of 11");
  EXPECT_FALSE(window.cmdCancel->isEnabled());
}

TEST_F(ProgressWindow, EnterPressesCancel) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::keyClick(&window, Qt::Key_Return);
  EXPECT_EQ(window.Tag(), "Cancel");
}

TEST_F(ProgressWindow, UserCannotCloseIt) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.windowHandle()->close();  // the close box
  QTest::keyClick(&window, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.TagText().isEmpty());
}

}  // namespace
}  // namespace veltu
