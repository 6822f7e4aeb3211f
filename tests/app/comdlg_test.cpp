/*
 * Tests Comdlg against a scripted file-dialog fake that records each dialog it is asked to show
 * and answers with the paths queued in Paths. Each test runs with a fresh temporary folder as the
 * current folder. The tests cover which modes show a dialog and which title, folder, default name
 * and filter pairs it gets. They also check that a cancelled dialog gives an empty result, that
 * the chosen path is returned trimmed, and that its folder becomes current for the next dialog.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include "Comdlg_Function.h"
#include "FakePlatform.h"

namespace veltu {
namespace {

// Every test runs in a folder of its own and puts the current folder back.
class ComdlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mDir.isValid());
    mStart = QDir::currentPath();
    // Comdlg starts in the current folder and moves it to the chosen file's folder, so each test
    // needs a folder of its own to change.
    ASSERT_TRUE(QDir::setCurrent(mDir.path()));
  }
  // TearDown runs before the members are destroyed, so the old folder is current again before the
  // temporary one is removed.
  void TearDown() override { QDir::setCurrent(mStart); }

  QTemporaryDir mDir;
  QString mStart;
  test::ScriptedFileDialogs mDialogs;
};

TEST_F(ComdlgTest, OpenShowsTheOpenDialogInTheCurrentFolderWithTheTextFilters) {
  QWidget owner;
  Comdlg(mDialogs, &owner, "", "Open", "");
  ASSERT_EQ(mDialogs.Calls.size(), 1u);
  const auto& call = mDialogs.Calls[0];
  EXPECT_FALSE(call.Save);
  EXPECT_EQ(call.Title, "Open");
  EXPECT_EQ(call.InitialDir, QDir::currentPath());
  EXPECT_EQ(call.DefaultName, "");
  // The filters come as pairs of a shown name and its pattern.
  EXPECT_EQ(call.Filters, QStringList({"Text Files (*.txt)", "*.txt", "All Files (*.*)", "*.*"}));
}

TEST_F(ComdlgTest, SaveShowsTheSaveDialogWithTheDefaultNameInTheNameBox) {
  Comdlg(mDialogs, nullptr, "Matrix", "Save", "");
  ASSERT_EQ(mDialogs.Calls.size(), 1u);
  EXPECT_TRUE(mDialogs.Calls[0].Save);
  EXPECT_EQ(mDialogs.Calls[0].Title, "Save");
  EXPECT_EQ(mDialogs.Calls[0].DefaultName, "Matrix");
}

TEST_F(ComdlgTest, TheFileTypeChoosesTheFilters) {
  struct Case {
    const char* fileType;
    QStringList filters;
  };
  // The file type is matched exactly: ".BMP" and ".csv" get no filters at all.
  const Case cases[] = {
      {"", {"Text Files (*.txt)", "*.txt", "All Files (*.*)", "*.*"}},
      {".bmp", {"Bitmap Files (*.bmp)", "*.bmp", "All Files (*.*)", "*.*"}},
      {".BMP", {}},
      {".csv", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileType);
    mDialogs.Calls.clear();
    Comdlg(mDialogs, nullptr, "", "Open", c.fileType);
    ASSERT_EQ(mDialogs.Calls.size(), 1u);
    EXPECT_EQ(mDialogs.Calls[0].Filters, c.filters);
  }
}

TEST_F(ComdlgTest, AnyOtherModeReturnsEmptyWithoutADialog) {
  // Modes are compared exactly, with case and blanks. A path is queued so that a dialog, had one
  // been shown, would have had an answer; the empty call list proves that none was shown.
  for (const char* mode : {"open", "SAVE", "", "Open ", "Print"}) {
    SCOPED_TRACE(mode);
    mDialogs.Paths = {mDir.filePath("never.txt")};
    EXPECT_EQ(Comdlg(mDialogs, nullptr, "Matrix", mode, ""), QString());
    EXPECT_TRUE(mDialogs.Calls.empty());
  }
}

TEST_F(ComdlgTest, ACancelledDialogReturnsEmptyAndLeavesTheCurrentFolder) {
  const QString before = QDir::currentPath();
  // No path is queued, so each dialog ends without a choice.
  EXPECT_EQ(Comdlg(mDialogs, nullptr, "", "Open", ""), QString());
  EXPECT_EQ(Comdlg(mDialogs, nullptr, "Matrix", "Save", ""), QString());
  EXPECT_EQ(QDir::currentPath(), before);
}

TEST_F(ComdlgTest, ReturnsExactlyTheChosenPathWithoutTheDefaultName) {
  const QString chosen = mDir.filePath("a");
  mDialogs.Paths = {chosen};
  // "a" has no extension, and the default name is not added to it.
  EXPECT_EQ(Comdlg(mDialogs, nullptr, "Matrix", "Save", ""), chosen);
}

TEST_F(ComdlgTest, LeadingAndTrailingBlanksOfTheChosenPathAreRemoved) {
  const QString chosen = mDir.filePath("data file.txt");
  mDialogs.Paths = {"  " + chosen + "   "};
  EXPECT_EQ(Comdlg(mDialogs, nullptr, "", "Open", ""), chosen);
}

TEST_F(ComdlgTest, TheChosenFilesFolderBecomesCurrentAndTheNextDialogStartsThere) {
  ASSERT_TRUE(QDir(mDir.path()).mkdir("other"));
  // Folders are compared in canonical form, so two spellings of the same folder still match.
  const QString folder = QDir(mDir.filePath("other")).canonicalPath();
  mDialogs.Paths = {folder + "/Data.txt"};
  Comdlg(mDialogs, nullptr, "", "Open", "");
  EXPECT_EQ(QDir(QDir::currentPath()).canonicalPath(), folder);

  Comdlg(mDialogs, nullptr, "Data", "Save", "");
  ASSERT_EQ(mDialogs.Calls.size(), 2u);
  EXPECT_EQ(QDir(mDialogs.Calls[1].InitialDir).canonicalPath(), folder);
}

}  // namespace
}  // namespace veltu
