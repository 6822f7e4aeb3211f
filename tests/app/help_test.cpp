/*
 * Checks the help procedures and HelpWindowViewer. ShowHelpTopic and CloseAllHelp only pass
 * requests to a viewer; the real viewer reads each topic from a folder named after the help file
 * under the folder it was built with, and shows it in a QTextBrowser window without an owner. The
 * tests cover titles, a not-found page, lookups that ignore the current folder, reuse of an open
 * topic's window, closing all windows, and windows that do not keep the program running. Each
 * fixture makes its own temporary folder current and puts the old folder back afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include "FakePlatform.h"
#include "Help_Procedures.h"
#include "ProgramState.h"
#include "frmMain.h"
#include "platform/HelpWindowViewer.h"

namespace veltu {
namespace {

// Each test has a folder of its own that stands for the program's folder,
// made current as start-up does; the current folder is put back afterwards.
class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mDir.isValid());
    mStart = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(mDir.path()));
  }
  void TearDown() override {
    // Help windows are closed before the folder they were read from is left and removed.
    mViewer.CloseAll();
    QDir::setCurrent(mStart);
  }
  void WriteTopic(const QString& helpFile, const QString& topic, const QByteArray& html) {
    // The help file name is used as a folder and mkpath creates any missing parents, so
    // "elsewhere/Veltu Help.chm" also works.
    ASSERT_TRUE(QDir(mDir.path()).mkpath(helpFile));
    QFile file(mDir.filePath(helpFile + "/" + topic));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(html);
  }

  QTemporaryDir mDir;
  QString mStart;
  // Declared after mDir so that mDir already exists when its path is passed to the viewer.
  HelpWindowViewer mViewer{mDir.path()};
};

TEST(HelpProceduresTest, PassTheRequestsToTheViewer) {
  test::RecordingHelpViewer viewer;
  ShowHelpTopic(viewer, "Veltu Help.chm", "Getting Started.htm");
  ShowHelpTopic(viewer, "Veltu Help.chm", "Results.htm");
  CloseAllHelp(viewer);
  ASSERT_EQ(viewer.Shown.size(), 2u);
  EXPECT_EQ(viewer.Shown[0],
            std::make_pair(QString("Veltu Help.chm"), QString("Getting Started.htm")));
  EXPECT_EQ(viewer.Shown[1].second, "Results.htm");
  EXPECT_EQ(viewer.CloseAllCount, 1);
}

TEST_F(HelpTest, ShowsTheTopicFromTheHelpFileBesideTheProgramInAWindowWithoutOwner) {
  WriteTopic(
      "Veltu Help.chm", "Getting Started.htm",
      "<html><head><title>Getting Started</title></head><body>Welcome to the matrix</body></html>");
  ShowHelpTopic(mViewer, "Veltu Help.chm", "Getting Started.htm");
  const auto windows = mViewer.Windows();
  ASSERT_EQ(windows.size(), 1u);
  // No parent widget means the help window is top-level and owned by no form.
  EXPECT_EQ(windows[0]->parentWidget(), nullptr);
  EXPECT_TRUE(windows[0]->isVisible());
  EXPECT_TRUE(windows[0]->toPlainText().contains("Welcome to the matrix"));
  EXPECT_EQ(windows[0]->windowTitle(), "Veltu Help - Getting Started");
}

TEST_F(HelpTest, AMissingHelpFileOrTopicShowsANotFoundPageAndTheProgramGoesOn) {
  WriteTopic("Veltu Help.chm", "Results.htm", "<html><body>Results</body></html>");
  struct Case {
    const char* helpFile;
    const char* topic;
  };
  const Case cases[] = {{"Missing Help.chm", "Getting Started.htm"},
                        {"Veltu Help.chm", "No Such Topic.htm"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.helpFile);
    mViewer.CloseAll();
    ShowHelpTopic(mViewer, c.helpFile, c.topic);
    // Lets queued events run before the windows are counted.
    QApplication::processEvents();
    const auto windows = mViewer.Windows();
    ASSERT_EQ(windows.size(), 1u);
    const QString text = windows[0]->toPlainText();
    // The page text is streamed into the failure message so a wrong page can be seen.
    EXPECT_TRUE(text.contains("not found")) << text.toStdString();
    EXPECT_TRUE(text.contains(c.topic));
  }
}

TEST_F(HelpTest, TheHelpFileIsLookedUpBesideTheProgramWhateverTheCurrentFolder) {
  WriteTopic("Veltu Help.chm", "Results.htm", "<html><body>Beside the program</body></html>");
  // The copy under "elsewhere" is a decoy: with "elsewhere" current, a lookup relative to the
  // current folder would find it.
  WriteTopic("elsewhere/Veltu Help.chm", "Results.htm", "<html><body>From elsewhere</body></html>");
  ASSERT_TRUE(QDir(mDir.path()).mkpath("empty"));
  for (const char* current : {"elsewhere", "empty"}) {
    SCOPED_TRACE(current);
    mViewer.CloseAll();
    ASSERT_TRUE(QDir::setCurrent(mDir.filePath(current)));
    ShowHelpTopic(mViewer, "Veltu Help.chm", "Results.htm");
    const auto windows = mViewer.Windows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(windows[0]->toPlainText().contains("Beside the program"));
  }
}

// F1 in the main window after a matrix file has been opened from another
// folder, which the open dialog makes current.
TEST_F(HelpTest, F1AfterOpeningAMatrixFromAnotherFolderShowsTheTopic) {
  WriteTopic("Veltu Help.chm", "Getting Started.htm",
             "<html><head><title>Getting Started</title></head><body>Welcome</body></html>");
  ASSERT_TRUE(QDir(mDir.path()).mkpath("data"));
  QFile matrix(mDir.filePath("data/Birds.txt"));
  ASSERT_TRUE(matrix.open(QIODevice::WriteOnly));
  // A small matrix file in CRLF text in a separate folder, so opening it moves the current folder
  // away from the program's.
  matrix.write("Species A B\r\nSp1 1 0\r\nSp2 0 1\r\n\r\n");
  matrix.close();

  test::FakePlatform fake;
  ProgramState state;
  // Every part comes from the fake platform except the help viewer, which is the real one reading
  // from mDir.
  frmMain main(state, Platform{fake.Messages, fake.Files, mViewer, fake.Time, fake.Screen, fake.Memory});
  main.Form_Load();
  fake.Files.Paths.push_back(matrix.fileName());
  main.mnuFileOpen_Click();
  ASSERT_TRUE(fake.Messages.Calls.empty());
  ASSERT_EQ(QDir::current(), QDir(mDir.filePath("data")));

  main.activateWindow();
  // F1 is sent only once the main window is active, as it would be for a user pressing the key.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  QTest::keyClick(&main, Qt::Key_F1);
  const auto windows = mViewer.Windows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0]->windowTitle(), "Veltu Help - Getting Started");
  EXPECT_TRUE(windows[0]->toPlainText().contains("Welcome"));
}

TEST_F(HelpTest, AskingForAnOpenTopicAgainReusesItsWindow) {
  WriteTopic("Veltu Help.chm", "Results.htm", "<html><body>Results</body></html>");
  ShowHelpTopic(mViewer, "Veltu Help.chm", "Results.htm");
  ShowHelpTopic(mViewer, "Veltu Help.chm", "Results.htm");
  EXPECT_EQ(mViewer.Windows().size(), 1u);
}

TEST_F(HelpTest, CloseAllClosesEveryHelpWindowAndHelpCanBeShownAgainAfterwards) {
  WriteTopic("Veltu Help.chm", "Getting Started.htm", "<html><body>Start</body></html>");
  WriteTopic("Veltu Help.chm", "Results.htm", "<html><body>Results</body></html>");
  ShowHelpTopic(mViewer, "Veltu Help.chm", "Getting Started.htm");
  ShowHelpTopic(mViewer, "Veltu Help.chm", "Results.htm");
  ShowHelpTopic(mViewer, "Missing.chm", "Results.htm");
  ASSERT_EQ(mViewer.Windows().size(), 3u);

  // A window the user closed by hand is simply gone.
  mViewer.Windows()[1]->close();
  // Processing events lets the closed window drop out of the viewer's list.
  QApplication::processEvents();
  ASSERT_EQ(mViewer.Windows().size(), 2u);

  // QPointers show whether CloseAll deleted each window; a window that still exists must be
  // hidden.
  std::vector<QPointer<QTextBrowser>> open;
  for (auto* w : mViewer.Windows()) open.emplace_back(w);
  CloseAllHelp(mViewer);
  EXPECT_TRUE(mViewer.Windows().empty());
  for (auto& w : open) EXPECT_TRUE(w.isNull() || !w->isVisible());

  CloseAllHelp(mViewer);  // nothing open: nothing happens
  ShowHelpTopic(mViewer, "Veltu Help.chm", "Results.htm");
  EXPECT_EQ(mViewer.Windows().size(), 1u);
}

TEST_F(HelpTest, HelpWindowsDoNotKeepTheProgramRunning) {
  // No topic is written, so the window shows the not-found page, which is still a help window.
  ShowHelpTopic(mViewer, "Veltu Help.chm", "Getting Started.htm");
  ASSERT_EQ(mViewer.Windows().size(), 1u);
  // Without quit-on-close, closing the last main window ends the program even while help is open.
  EXPECT_FALSE(mViewer.Windows()[0]->testAttribute(Qt::WA_QuitOnClose));
}

}  // namespace
}  // namespace veltu
