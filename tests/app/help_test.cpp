#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>

#include "FakePlatform.h"
#include "Help_Procedures.h"
#include "platform/HelpWindowViewer.h"

namespace veltu {
namespace {

// Each test runs in a folder of its own, the way the program runs in its
// folder, and puts the current folder back.
class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mDir.isValid());
    mStart = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(mDir.path()));
  }
  void TearDown() override {
    mViewer.CloseAll();
    QDir::setCurrent(mStart);
  }
  void WriteTopic(const QString& helpFile, const QString& topic, const QByteArray& html) {
    ASSERT_TRUE(QDir(mDir.path()).mkpath(helpFile));
    QFile file(mDir.filePath(helpFile + "/" + topic));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(html);
  }

  QTemporaryDir mDir;
  QString mStart;
  HelpWindowViewer mViewer;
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

TEST_F(HelpTest, ShowsTheTopicFromTheHelpFileInTheCurrentFolderInAWindowWithoutOwner) {
  WriteTopic(
      "Veltu Help.chm", "Getting Started.htm",
      "<html><head><title>Getting Started</title></head><body>Welcome to the matrix</body></html>");
  ShowHelpTopic(mViewer, "Veltu Help.chm", "Getting Started.htm");
  const auto windows = mViewer.Windows();
  ASSERT_EQ(windows.size(), 1u);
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
    QApplication::processEvents();
    const auto windows = mViewer.Windows();
    ASSERT_EQ(windows.size(), 1u);
    const QString text = windows[0]->toPlainText();
    EXPECT_TRUE(text.contains("not found")) << text.toStdString();
    EXPECT_TRUE(text.contains(c.topic));
  }
}

TEST_F(HelpTest, TheHelpFileIsLookedUpInTheFolderThatIsCurrentAtTheRequest) {
  WriteTopic("elsewhere/Veltu Help.chm", "Results.htm", "<html><body>From elsewhere</body></html>");
  ShowHelpTopic(mViewer, "Veltu Help.chm", "Results.htm");
  ASSERT_EQ(mViewer.Windows().size(), 1u);
  EXPECT_TRUE(mViewer.Windows()[0]->toPlainText().contains("not found"));

  ASSERT_TRUE(QDir::setCurrent(mDir.filePath("elsewhere")));
  ShowHelpTopic(mViewer, "Veltu Help.chm", "Results.htm");
  const auto windows = mViewer.Windows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_TRUE(windows[1]->toPlainText().contains("From elsewhere"));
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
  QApplication::processEvents();
  ASSERT_EQ(mViewer.Windows().size(), 2u);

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
  ShowHelpTopic(mViewer, "Veltu Help.chm", "Getting Started.htm");
  ASSERT_EQ(mViewer.Windows().size(), 1u);
  EXPECT_FALSE(mViewer.Windows()[0]->testAttribute(Qt::WA_QuitOnClose));
}

}  // namespace
}  // namespace veltu
