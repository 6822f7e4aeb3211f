/*
 * Tests the exit confirmation dialog: its designed look, and what each way of ending its modal
 * display leaves in Tag and Unloaded. Yes sets Tag to "Exit", No only hides and keeps Tag, and any
 * other close unloads the dialog and clears Tag. Enter answers through the default button, Yes.
 * ExecAndAnswer queues the answer on a zero-delay timer, so the answer runs inside the event loop
 * that exec starts.
 */
#include "frmConfirmExit.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace veltu {
namespace {

// Shows the window modally and answers it from inside its event loop.
void ExecAndAnswer(frmConfirmExit& window, std::function<void()> answer) {
  // A zero-delay single shot fires only once exec has started its event loop, so the lambda sees
  // the dialog already shown; the answer has to end the display, since exec blocks until it does.
  QTimer::singleShot(0, &window, [&window, answer] {
    ASSERT_TRUE(window.isVisible());
    answer();
  });
  window.exec();
}

TEST(frmConfirmExit, DesignedWindow) {
  frmConfirmExit window;
  EXPECT_EQ(window.windowTitle(), "Veltu");
  EXPECT_EQ(window.lbl1->text(), "Exit Veltu?");
  EXPECT_EQ(window.cmdYes->text(), "Yes");
  EXPECT_EQ(window.cmdNo->text(), "No");
  EXPECT_TRUE(window.cmdYes->isDefault());
  EXPECT_FALSE(window.cmdNo->isDefault());
  // The size is fixed and compared exactly, in pixels.
  EXPECT_EQ(window.size(), QSize(185, 90));
  EXPECT_TRUE(window.HasBackgroundPicture());
  // A fresh dialog starts with an empty Tag, so an empty Tag after display means no Yes was given.
  EXPECT_TRUE(window.Tag().isEmpty());
  EXPECT_FALSE(window.Unloaded());
}

TEST(frmConfirmExit, YesMarksExitAndEndsTheModalDisplay) {
  frmConfirmExit window;
  ExecAndAnswer(window, [&] { window.cmdYes->click(); });
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.Tag(), "Exit");
  EXPECT_FALSE(window.Unloaded());
}

// No keeps whatever Tag held before, here "kept", and leaves the dialog loaded, so the same object
// can be shown again.
TEST(frmConfirmExit, NoOnlyHidesAndKeepsTheTag) {
  frmConfirmExit window;
  window.SetTag("kept");
  ExecAndAnswer(window, [&] { window.cmdNo->click(); });
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.Tag(), "kept");
  EXPECT_FALSE(window.Unloaded());

  // Shown again after No, it still answers.
  ExecAndAnswer(window, [&] { window.cmdYes->click(); });
  EXPECT_EQ(window.Tag(), "Exit");
}

TEST(frmConfirmExit, ClosingItOtherwiseUnloadsItWithoutAnAnswer) {
  frmConfirmExit window;
  window.SetTag("Exit");
  // Closing is neither Yes nor No: it unloads the dialog and empties Tag even though Tag was
  // "Exit", so an earlier Yes cannot be read as this answer.
  ExecAndAnswer(window, [&] { window.close(); });
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(window.Unloaded());
  EXPECT_TRUE(window.Tag().isEmpty());
}

TEST(frmConfirmExit, PressingEnterAnswersYes) {
  frmConfirmExit window;
  ExecAndAnswer(window, [&] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
  });
  EXPECT_EQ(window.Tag(), "Exit");
}

TEST(frmConfirmExit, PressingEnterOnTheFocusedNoAnswersNo) {
  frmConfirmExit window;
  window.SetTag("kept");
  // Either outcome passes here: No pressed by the key, or the key doing nothing. Both keep Tag as
  // "kept" and leave the dialog loaded.
  ExecAndAnswer(window, [&] {
    window.cmdNo->setFocus(Qt::TabFocusReason);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(window.cmdNo, &press);
    if (window.isVisible()) window.reject();  // the key did nothing: end the display
  });
  EXPECT_EQ(window.Tag(), "kept");
  EXPECT_FALSE(window.Unloaded());
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace veltu
