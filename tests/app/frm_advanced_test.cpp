/*
 * Drives the options dialog frmAdvanced through OK, Cancel, closing and keys, using a fake
 * platform whose message boxes answer from a script. The fixture opens the dialog modal over a
 * shown owner and points the watching message boxes at it, so each message also records whether
 * the dialog was visible. A table of typed entries fixes the order of the checks and the rounding
 * and limits of what OK stores in RunSettings. It also fixes the texts that the next opening
 * shows. Further tests cover the layout, the focus order, the modeless state after a rejection and
 * how long the program runs with that dialog open.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <vector>

#include "FakePlatform.h"
#include "QStringPrinter.h"
#include "frmAdvanced.h"

namespace veltu {
namespace {

using Answer = MessageBoxes::Answer;
using Buttons = MessageBoxes::Buttons;

// The messages are compared word for word. Warnings are asked with Yes and No, errors with OK
// only.
const QString kError10 = "Error 10: Number of iterations must be an integer greater than 0.";
const QString kWarning11 =
    "Warning: Simulating with fewer than 100 iterations may yield unreliable results. "
    "Continue? (Error 11)";
const QString kError12 = "Error 12: Random seed must be an integer greater than 0";
const QString kWarning13 =
    "Warning: Fewer than 25000 iterations for the hypothesis test may yield unreliable "
    "results. Continue? (Error 13)";
const QString kTooManyPerDistribution =
    "Error 14: Number per distribution cannot exceed 2147483647.";
const QString kSeedTooLarge = "Error 14: Random seed cannot exceed 2147483647.";
// 2147483645 is the largest entry whose tenth times ten still fits in 32 bits: 214748364.5 halves
// to even 214748364, which gives 2147483640. 2147483646 gives 214748365, and ten times that is
// 2147483650.
const QString kTooManyIterations = "Error 14: Number of iterations cannot exceed 2147483645.";

// Records whether the dialog was visible when each message appeared.
class WatchingMessageBoxes : public test::ScriptedMessageBoxes {
 public:
  // Records the visibility first and then hands on to the scripted boxes, so the answer and the
  // recorded call stay as they would be.
  Answer Show(QWidget* owner, const QString& text, const QString& title, Buttons buttons) override {
    DialogVisible.push_back(!Dialog.isNull() && Dialog->isVisible());
    return ScriptedMessageBoxes::Show(owner, text, title, buttons);
  }
  // Set by Open. Being a QPointer, it turns null if the dialog is deleted, which then reads as not
  // visible.
  QPointer<QWidget> Dialog;
  std::vector<bool> DialogVisible;
};

// Sends the press and the release straight to the widget, so the key does not depend on which
// widget has the focus.
void PressKey(QWidget* widget, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

class frmAdvancedTest : public ::testing::Test {
 protected:
  // The owner is shown before each test, so every dialog opens over a visible window.
  void SetUp() override {
    mOwner.resize(678, 608);
    mOwner.show();
  }
  // After a rejection the dialog loses its parent, so destroying mOwner would not delete it; any
  // such top-level dialog is deleted here.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<frmAdvanced*>(w) != nullptr) delete w;
    }
  }
  // Everything comes from the fake except the message boxes, which are the watching ones.
  Platform GetPlatform() {
    return Platform{mMessages, mFake.Files, mFake.Help, mFake.Time, mFake.Screen, mFake.Memory};
  }
  // ShowModal returns with the dialog still shown, so the tests type and click after it. Giving
  // the dialog to mMessages lets each message record its visibility.
  frmAdvanced* Open() {
    frmAdvanced* dialog = frmAdvanced::ShowModal(mSettings, GetPlatform(), &mOwner);
    mMessages.Dialog = dialog;
    return dialog;
  }
  static void Type(frmAdvanced* dialog, const std::array<const char*, 4>& texts) {
    dialog->txt1->setText(texts[0]);
    dialog->txt2->setText(texts[1]);
    dialog->txt3->setText(texts[2]);
    dialog->txt4->setText(texts[3]);
  }
  static std::array<QString, 4> Shown(frmAdvanced* dialog) {
    return {dialog->txt1->text(), dialog->txt2->text(), dialog->txt3->text(), dialog->txt4->text()};
  }
  // Deletes what was unloaded; true when the dialog is gone.
  static bool Unloaded(const QPointer<frmAdvanced>& dialog) {
    // Sending the posted deferred deletes runs them at once, so a dialog that unloaded turns the
    // QPointer null without an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return dialog.isNull();
  }
  // Same order as OkCase::stored.
  std::array<std::int32_t, 4> Stored() const {
    return {mSettings.MatricesPerDistribution, mSettings.SimulationSeed, mSettings.TestIterations,
            mSettings.TestSeed};
  }

  // Members are destroyed in reverse order: mOwner and the dialogs it still owns go before the
  // settings and fakes they use.
  test::FakePlatform mFake;
  WatchingMessageBoxes mMessages;
  RunSettings mSettings;
  QWidget mOwner;
};

struct OkCase {
  const char* name;
  std::array<const char*, 4> typed;  // txt1, txt2, txt3, txt4
  std::vector<Answer> answers;
  QStringList messages;
  // When false, stored and reopened are empty and the loop never reads them.
  bool accepted;
  // MatricesPerDistribution, SimulationSeed, TestIterations, TestSeed
  std::array<std::int32_t, 4> stored;
  // Iterations reopen as ten times the stored tenth. A stored 0 in the count fields shows the
  // design text: "100" per distribution, "100000" iterations.
  std::array<const char*, 4> reopened;
};

// Each row: the texts typed, the answers to the warnings, the messages, whether OK
// succeeds, the settings stored and the texts that the next opening shows.
// clang-format off
const OkCase kOkCases[] = {
    {"design texts", {"100", "0", "100000", "0"}, {}, {}, true, {100, 0, 10000, 0},
     {"100", "0", "100000", "0"}},
    {"iterations 25 with Yes: 2.5 rounds to 2", {"100", "0", "25", "0"}, {Answer::Yes},
     {kWarning13}, true, {100, 0, 2, 0}, {"100", "0", "20", "0"}},
    {"iterations 35 with Yes: 3.5 rounds to 4", {"100", "0", "35", "0"}, {Answer::Yes},
     {kWarning13}, true, {100, 0, 4, 0}, {"100", "0", "40", "0"}},
    {"iterations 1 stores 0", {"100", "0", "1", "0"}, {Answer::Yes}, {kWarning13}, true,
     {100, 0, 0, 0}, {"100", "0", "100000", "0"}},
    {"iterations 5 stores 0", {"100", "0", "5", "0"}, {Answer::Yes}, {kWarning13}, true,
     {100, 0, 0, 0}, {"100", "0", "100000", "0"}},
    {"iterations 15 stores 2", {"100", "0", "15", "0"}, {Answer::Yes}, {kWarning13}, true,
     {100, 0, 2, 0}, {"100", "0", "20", "0"}},
    {"iterations 24999.5 rounds to 25000 but warns", {"100", "0", "24999.5", "0"}, {Answer::Yes},
     {kWarning13}, true, {100, 0, 2500, 0}, {"100", "0", "25000", "0"}},
    {"per distribution 0.4 with Yes stores 0", {"0.4", "0", "100000", "0"}, {Answer::Yes},
     {kWarning11}, true, {0, 0, 10000, 0}, {"100", "0", "100000", "0"}},
    {"per distribution 150.5 stores 150", {"150.5", "0", "100000", "0"}, {}, {}, true,
     {150, 0, 10000, 0}, {"150", "0", "100000", "0"}},
    {"per distribution 151.5 stores 152", {"151.5", "0", "100000", "0"}, {}, {}, true,
     {152, 0, 10000, 0}, {"152", "0", "100000", "0"}},
    {"leading numbers and seeds", {"250x", "12abc", "30000 iterations", " 7"}, {}, {}, true,
     {250, 12, 3000, 7}, {"250", "12", "30000", "7"}},
    {"text in a seed box reads as seed 0", {"100", "abc", "100000", ""}, {}, {}, true,
     {100, 0, 10000, 0}, {"100", "0", "100000", "0"}},
    {"per distribution abc", {"abc", "0", "100000", "0"}, {}, {kError10}, false, {}, {}},
    {"per distribution empty", {"", "0", "100000", "0"}, {}, {kError10}, false, {}, {}},
    {"per distribution negative", {"-5", "0", "100000", "0"}, {}, {kError10}, false, {}, {}},
    {"iterations abc", {"100", "0", "abc", "0"}, {}, {kError10}, false, {}, {}},
    {"iterations empty", {"100", "0", "", "0"}, {}, {kError10}, false, {}, {}},
    {"simulation seed -1", {"100", "-1", "100000", "0"}, {}, {kError12}, false, {}, {}},
    {"test seed -1", {"100", "0", "100000", "-1"}, {}, {kError12}, false, {}, {}},
    {"per distribution 50 answered No", {"50", "0", "100000", "0"}, {Answer::No}, {kWarning11},
     false, {}, {}},
    {"per distribution 50 answered Yes goes on to the seed", {"50", "-1", "100000", "0"},
     {Answer::Yes}, {kWarning11, kError12}, false, {}, {}},
    {"iterations 100 answered No", {"100", "0", "100", "0"}, {Answer::No}, {kWarning13}, false,
     {}, {}},
    {"the first rejection ends the checks", {"0", "-1", "0", "-1"}, {}, {kError10}, false, {}, {}},
    {"both warnings answered Yes, then the test seed", {"10", "0", "10", "-2"},
     {Answer::Yes, Answer::Yes}, {kWarning11, kWarning13, kError12}, false, {}, {}},
    {"largest per distribution", {"2147483647", "2147483647", "100000", "2147483647"}, {}, {},
     true, {2147483647, 2147483647, 10000, 2147483647},
     {"2147483647", "2147483647", "100000", "2147483647"}},
    {"largest iterations", {"100", "0", "2147483645", "0"}, {}, {}, true, {100, 0, 214748364, 0},
     {"100", "0", "2147483640", "0"}},
    {"per distribution 3e9", {"3e9", "0", "100000", "0"}, {}, {kTooManyPerDistribution}, false,
     {}, {}},
    {"per distribution rounding beyond 32 bits", {"2147483647.5", "0", "100000", "0"}, {},
     {kTooManyPerDistribution}, false, {}, {}},
    {"simulation seed 3e9", {"100", "3e9", "100000", "0"}, {}, {kSeedTooLarge}, false, {}, {}},
    {"iterations 2147483646", {"100", "0", "2147483646", "0"}, {}, {kTooManyIterations}, false,
     {}, {}},
    {"iterations 2147483647", {"100", "0", "2147483647", "0"}, {}, {kTooManyIterations}, false,
     {}, {}},
    {"iterations 3e9", {"100", "0", "3e9", "0"}, {}, {kTooManyIterations}, false, {}, {}},
    {"test seed beyond a double", {"100", "0", "100000", "1e999"}, {}, {kSeedTooLarge}, false, {},
     {}},
};
// clang-format on

TEST_F(frmAdvancedTest, OkChecksTheEntriesInOrderAndStoresThem) {
  // Settings start at zero for each case, so a rejected case can show that nothing was stored. The
  // answers are queued in the order the warnings come. Example: 35 iterations is 3.5, halved to
  // even 4, reopened as "40". 24999.5 stores 2500 yet still warns, since the warning looks at the
  // entry below 25000.
  for (const OkCase& c : kOkCases) {
    SCOPED_TRACE(c.name);
    mSettings = RunSettings{};
    mMessages.Calls.clear();
    mMessages.Answers.assign(c.answers.begin(), c.answers.end());

    QPointer<frmAdvanced> dialog = Open();
    Type(dialog, c.typed);
    dialog->cmdOK->click();

    // The messages must appear in this order, and the first error ends the checks.
    EXPECT_EQ(mMessages.Texts(), c.messages);
    for (const auto& call : mMessages.Calls) {
      EXPECT_EQ(call.Title, "Veltu Error");
      // Every message is titled "Veltu Error"; only the texts starting "Warning:" ask Yes or No.
      EXPECT_EQ(call.Kind, call.Text.startsWith("Warning:") ? Buttons::YesNo : Buttons::Ok);
    }
    // An empty queue shows that every scripted answer was asked for.
    EXPECT_TRUE(mMessages.Answers.empty()) << "a scripted answer was not asked for";
    // On a rejection the settings stay at zero and the dialog stays shown with the typed texts. It
    // never unloads, so the test deletes it.
    if (!c.accepted) {
      EXPECT_EQ(Stored(), (std::array<std::int32_t, 4>{0, 0, 0, 0}));
      ASSERT_FALSE(dialog.isNull());
      EXPECT_TRUE(dialog->isVisible());
      EXPECT_EQ(Shown(dialog),
                (std::array<QString, 4>{c.typed[0], c.typed[1], c.typed[2], c.typed[3]}));
      delete dialog.data();
      continue;
    }
    // An accepted OK stores the values and unloads the dialog.
    EXPECT_EQ(Stored(), c.stored);
    EXPECT_TRUE(Unloaded(dialog));

    // A new opening shows what the stored settings display.
    QPointer<frmAdvanced> again = Open();
    EXPECT_EQ(Shown(again),
              (std::array<QString, 4>{c.reopened[0], c.reopened[1], c.reopened[2], c.reopened[3]}));
    delete again.data();
  }
}

// Both warnings are answered Yes, and the test seed -1 then gives Error 12. All three messages
// appear while the dialog is hidden.
TEST_F(frmAdvancedTest, TheMessagesAppearWhileTheDialogIsHidden) {
  mMessages.Answers = {Answer::Yes, Answer::Yes};
  frmAdvanced* dialog = Open();
  Type(dialog, {"10", "0", "10", "-1"});
  dialog->cmdOK->click();
  EXPECT_EQ(mMessages.DialogVisible, (std::vector<bool>{false, false, false}));
}

// After a rejection the dialog comes back as a modeless top-level window without a parent. It
// keeps the typed texts and leaves the settings untouched.
TEST_F(frmAdvancedTest, ARejectedEntryBringsTheDialogBackModelessWithoutOwner) {
  mSettings.MatricesPerDistribution = 300;
  mSettings.TestIterations = 5000;
  // 50 is below 100, so warning 11 asks, and No rejects the entry.
  mMessages.Answers = {Answer::No};
  QPointer<frmAdvanced> dialog = Open();
  EXPECT_EQ(dialog->parentWidget(), &mOwner);
  EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);

  Type(dialog, {"50", "3", "100000", "4"});
  dialog->cmdOK->click();
  ASSERT_FALSE(dialog.isNull());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->parentWidget(), nullptr);
  EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
  EXPECT_TRUE(dialog->isWindow());
  EXPECT_EQ(dialog->txt1->text(), "50");
  EXPECT_EQ(mSettings.MatricesPerDistribution, 300);
  EXPECT_EQ(mSettings.SimulationSeed, 0);
  EXPECT_EQ(mSettings.TestIterations, 5000);

  // Opening the options again brings the open dialog to the front.
  EXPECT_EQ(Open(), dialog.data());
  EXPECT_EQ(dialog->txt1->text(), "50");

  // Corrected and confirmed, it stores and unloads.
  dialog->txt1->setText("200");
  dialog->cmdOK->click();
  // 200 raises no warning. The shown 100000 iterations store their tenth, 10000, and the seeds are
  // stored as typed.
  EXPECT_EQ(Stored(), (std::array<std::int32_t, 4>{200, 3, 10000, 4}));
  EXPECT_TRUE(Unloaded(dialog));

  // Afterwards a fresh dialog loads again, modal over its owner.
  QPointer<frmAdvanced> fresh = Open();
  EXPECT_EQ(fresh->parentWidget(), &mOwner);
  EXPECT_EQ(fresh->txt1->text(), "200");
}

// Three ways to leave: Cancel, closing, and Cancel after a rejection. None of them stores
// anything, and the next opening shows 120 and 9 with the design texts for the zeros.
TEST_F(frmAdvancedTest, CancelAndClosingStoreNothing) {
  mSettings.MatricesPerDistribution = 120;
  mSettings.SimulationSeed = 9;
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    QPointer<frmAdvanced> dialog = Open();
    Type(dialog, {"500", "1", "30000", "2"});
    if (way == 0) dialog->cmdCancel->click();
    if (way == 1) dialog->close();
    if (way == 2) {
      // After a rejection, from the modeless dialog.
      mMessages.Answers = {Answer::No};
      // 5 is below 100, so the warning comes, No rejects it, and the dialog stays up, modeless.
      dialog->txt1->setText("5");
      dialog->cmdOK->click();
      ASSERT_TRUE(dialog->isVisible());
      dialog->cmdCancel->click();
    }
    EXPECT_TRUE(Unloaded(dialog));
    EXPECT_EQ(Stored(), (std::array<std::int32_t, 4>{120, 9, 0, 0}));
    QPointer<frmAdvanced> again = Open();
    EXPECT_EQ(Shown(again), (std::array<QString, 4>{"120", "9", "100000", "0"}));
    delete again.data();
  }
}

TEST_F(frmAdvancedTest, EscapeDoesNotCancelAndEnterPressesOk) {
  QPointer<frmAdvanced> dialog = Open();
  // Escape neither closes nor deletes the dialog.
  PressKey(dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isNull());
  EXPECT_TRUE(dialog->isVisible());

  dialog->txt1->setText("130");
  // OK is the default button, so Return in a text box presses it, and 130 is stored.
  PressKey(dialog->txt1, Qt::Key_Return);
  EXPECT_EQ(mSettings.MatricesPerDistribution, 130);
  EXPECT_TRUE(Unloaded(dialog));
}

// Stored values are shown as they are, and zero iterations shows the design text "100000".
TEST_F(frmAdvancedTest, OpeningShowsTheSettingsAndKeepsTheDesignTextsForZeros) {
  mSettings.MatricesPerDistribution = 250;
  mSettings.TestSeed = 31;
  frmAdvanced* dialog = Open();
  EXPECT_EQ(Shown(dialog), (std::array<QString, 4>{"250", "0", "100000", "31"}));
  delete dialog;

  // A tenth too large to be shown times ten in 32 bits is shown, not failed on.
  mSettings.TestIterations = 214748365;
  dialog = Open();
  // 214748365 × 10 = 2147483650, beyond 32 bits, shown as text.
  EXPECT_EQ(dialog->txt3->text(), "2147483650");
  // OK then reads that text as too many iterations and leaves the stored tenth as it was.
  dialog->cmdOK->click();
  EXPECT_EQ(mMessages.Texts(), QStringList{kTooManyIterations});
  EXPECT_EQ(mSettings.TestIterations, 214748365);
}

TEST_F(frmAdvancedTest, TheWindowIsLaidOutAsDesigned) {
  frmAdvanced* dialog = Open();
  EXPECT_EQ(dialog->windowTitle(), "Veltu -- Options");
  EXPECT_EQ(dialog->size(), QSize(270, 250));
  EXPECT_TRUE(dialog->HasBackgroundPicture());

  struct Place {
    QWidget* widget;
    QWidget* parent;
    QRect rect;  // an empty size means only the position is fixed
    const char* text;
  };
  const Place places[] = {
      {dialog->lbl4, dialog, {24, 8, 0, 0}, "Hypothesis Test"},
      {dialog->Frame1, dialog, {16, 28, 239, 68}, nullptr},
      {dialog->lbl5, dialog->Frame1, {16, 8, 0, 0}, "Number of Iterations:"},
      {dialog->txt3, dialog->Frame1, {168, 8, 53, 19}, "100000"},
      {dialog->lbl6, dialog->Frame1, {16, 40, 0, 0}, "Random Seed:"},
      {dialog->txt4, dialog->Frame1, {168, 40, 53, 19}, "0"},
      {dialog->lbl3, dialog, {24, 112, 0, 0}, "Simulated Matrices"},
      {dialog->fra1, dialog, {16, 128, 239, 68}, nullptr},
      {dialog->lbl1, dialog->fra1, {16, 8, 0, 0}, "Number per Distribution:"},
      {dialog->txt1, dialog->fra1, {168, 8, 53, 19}, "100"},
      {dialog->lbl2, dialog->fra1, {16, 40, 0, 0}, "Random Seed:"},
      {dialog->txt2, dialog->fra1, {168, 40, 53, 19}, "0"},
      {dialog->cmdOK, dialog, {88, 213, 73, 25}, "OK"},
      {dialog->cmdCancel, dialog, {169, 213, 73, 25}, "Cancel"},
  };
  // Each widget is checked for its parent and position, for its size when one is given, and, if it
  // is a label, box or button, for its text.
  for (const Place& p : places) {
    // The frames carry no text, so they are traced by their class name.
    SCOPED_TRACE(p.text ? p.text : p.widget->metaObject()->className());
    EXPECT_EQ(p.widget->parentWidget(), p.parent);
    EXPECT_EQ(p.widget->pos(), p.rect.topLeft());
    if (!p.rect.size().isEmpty()) {
      EXPECT_EQ(p.widget->size(), p.rect.size());
    }
    if (auto* label = qobject_cast<QLabel*>(p.widget)) {
      EXPECT_EQ(label->text(), p.text);
    }
    if (auto* box = qobject_cast<QLineEdit*>(p.widget)) {
      EXPECT_EQ(box->text(), p.text);
    }
    if (auto* button = qobject_cast<QPushButton*>(p.widget)) {
      EXPECT_EQ(button->text(), p.text);
    }
  }
  // The labels end before their boxes begin.
  for (QLabel* label : {dialog->lbl1, dialog->lbl2, dialog->lbl5, dialog->lbl6}) {
    // The boxes start at x 168, so a label may end at 167 at most.
    EXPECT_LE(label->geometry().right(), 167) << label->text().toStdString();
  }
  // Being the default button, OK is the one Return presses.
  EXPECT_TRUE(dialog->cmdOK->isDefault());
  EXPECT_FALSE(dialog->cmdCancel->isDefault());
}

TEST_F(frmAdvancedTest, OpensWithTheFocusOnOkAndTabsInItsOrder) {
  frmAdvanced* dialog = Open();
  EXPECT_EQ(dialog->focusWidget(), dialog->cmdOK);
  // The simulated-matrix boxes come before the test boxes, and the test seed comes before the
  // iterations.
  const std::vector<QWidget*> expected = {dialog->cmdOK, dialog->cmdCancel, dialog->txt1,
                                          dialog->txt2,  dialog->txt4,      dialog->txt3};
  QWidget* w = dialog->cmdOK;
  for (std::size_t i = 1; i < expected.size(); ++i) {
    // Labels and frames take no focus and are skipped, as Tab would skip them.
    do {
      w = w->nextInFocusChain();
    } while (w->focusPolicy() == Qt::NoFocus);
    EXPECT_EQ(w, expected[i]) << i;
  }
}

TEST_F(frmAdvancedTest, ABoxThatGetsTheFocusSelectsItsWholeText) {
  frmAdvanced* dialog = Open();
  Type(dialog, {"1234", "56", "78901", "2"});
  for (QLineEdit* box : {dialog->txt1, dialog->txt2, dialog->txt3, dialog->txt4}) {
    // The selection is cleared and the cursor moved, so a full selection can only come from the
    // focus event.
    box->deselect();
    box->setCursorPosition(1);
    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(box, &focusIn);
    EXPECT_EQ(box->selectedText(), box->text());
    EXPECT_EQ(box->selectionStart(), 0);
  }
}

TEST(frmAdvancedHelpersTest, TheTenthOfTheIterationsTakesHalvesToEven) {
  // Halves go to even: 25 → 2.5 → 2, 35 → 3.5 → 4, 5 → 0.5 → 0, 6 → 0.6 → 1, and 2147483646 →
  // 214748364.6 → 214748365.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{25, 2},
                                                         {35, 4},
                                                         {15, 2},
                                                         {5, 0},
                                                         {4, 0},
                                                         {6, 1},
                                                         {100000, 10000},
                                                         {24, 2},
                                                         {26, 3},
                                                         {2147483645, 214748364},
                                                         {2147483646, 214748365},
                                                         {2147483647, 214748365}};
  for (auto [entry, tenth] : cases) {
    SCOPED_TRACE(entry);
    EXPECT_EQ(TenthOfIterations(entry), tenth);
  }
}

// With the program's own event loop: after a rejection, closing the main
// window leaves the options dialog open and the program running; closing the
// dialog then ends the program.
TEST(frmAdvancedLifetimeTest, AModelessDialogKeepsTheProgramRunningUntilItCloses) {
  test::FakePlatform fake;
  fake.Messages.Answers = {Answer::No};
  RunSettings settings;
  // The main window deletes itself when closed. After the rejection the dialog has no parent, so
  // it outlives the main window.
  auto* mainWindow = new QWidget;
  mainWindow->setAttribute(Qt::WA_DeleteOnClose);
  mainWindow->show();
  QPointer<frmAdvanced> dialog = frmAdvanced::ShowModal(settings, fake.Get(), mainWindow);

  bool stillRunningAfterMainClosed = false;
  bool dialogClosed = false;
  // The timer fires only once exec is running, so the clicks happen inside the program's own loop.
  QTimer::singleShot(0, [&] {
    dialog->txt1->setText("50");
    dialog->cmdOK->click();
    mainWindow->close();
    // 20 ms after the main window closed, a dialog still shown means the loop is still going.
    // Cancel then closes the last window.
    QTimer::singleShot(20, [&] {
      stillRunningAfterMainClosed = !dialog.isNull() && dialog->isVisible();
      dialog->cmdCancel->click();
      dialogClosed = true;
    });
  });
  // If the loop never ends, exec returns 2 after ten seconds, so a hang fails the test instead of
  // blocking it.
  QTimer safety;
  safety.setSingleShot(true);
  QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(2); });
  safety.start(10000);

  // Exit code 0 means the loop ended because the last window closed, not because of the safety
  // timer.
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(stillRunningAfterMainClosed);
  EXPECT_TRUE(dialogClosed);
  // The rejected entry was never stored, and Cancel stores nothing, so the count stays 0.
  EXPECT_EQ(settings.MatricesPerDistribution, 0);
}

}  // namespace
}  // namespace veltu
