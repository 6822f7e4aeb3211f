/*
 * Checks the results window that OutputResults opens: its layout and report text, saving the
 * report as a .txt file in the system's encoding, the name rules, failed saves, the Help button
 * and closing. The fixture builds fixed report inputs and opens the window with a hidden
 * stand-alone widget passed as the main window, which the closing tests expect to see shown again.
 * A trailing asterisk in the title marks a report not yet saved, and only a successful save
 * removes it. Save dialog answers come from paths queued on the fake platform.
 */
#include "frmResults.h"

#include "FakePlatform.h"
#include "FileSizeLimit.h"
#include "OutputResults_Procedures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace veltu {
namespace {

// Returns a marker instead of the contents when the file cannot be opened, so a missing file fails
// the byte comparison instead of matching an empty report.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<missing>";
  return file.readAll();
}

class ResultsWindow : public ::testing::Test {
 protected:
  ResultsWindow() {
    choices.StatisticText = "C-Score";
    choices.RowsText = "20";
    choices.ColsText = "20";
    settings.TestIterations = 10000;
    settings.MatrixFileName = "Höhe.csv";  // not ASCII: the file takes the system's encoding
    settings.SimulationSeed = 31;
    // Two error-rate rows feed the report; the numbers appear only through BuildResultsReport,
    // which the tests call again to get the expected text.
    table = {{1, 1, true, 0.04}, {2, 7, false, 0.81}};
    mainWindow.show();
    // The main window is hidden before the results window opens, so a later visible main window
    // can only come from closing the results window.
    mainWindow.hide();
    window = OutputResults(table, summary, choices, settings, platform.Get(), &mainWindow);
  }
  ~ResultsWindow() override {
    // If closing already deleted the window, the QPointer is null and deleting null does nothing.
    delete window.data();
    // Saving moves the current folder into dir, which goes with the test.
    QDir::setCurrent(startFolder);
  }

  // Saves through the Save button with the dialog answering path.
  void SaveAs(const QString& path) {
    // Each Save click takes one queued path; with the queue empty the fake dialog answers as
    // cancelled, which later tests rely on.
    platform.Files.Paths.push_back(path);
    window->cmdSave->click();
  }

  test::FakePlatform platform;
  ReportChoices choices;
  RunSettings settings;
  ErrorRateTable table;
  PValueSummary summary{0.5, 0.25, 0.75, 40000, 20000};
  QWidget mainWindow;
  QPointer<frmResults> window;
  // dir is destroyed after the destructor body has restored the current folder, so the temporary
  // folder is no longer current when it is removed.
  QTemporaryDir dir;
  QString startFolder = QDir::currentPath();
};

TEST_F(ResultsWindow, ShowsTheReport) {
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->parentWidget(), nullptr);
  EXPECT_EQ(window->size(), QSize(936, 461));
  EXPECT_EQ(window->windowTitle(), "Veltu Results*");
  EXPECT_TRUE(window->txt1->isReadOnly());
  EXPECT_TRUE(window->cmdSave->isDefault());
  EXPECT_EQ(window->cmdClose->text(), "Close");
  EXPECT_EQ(window->cmdHelp->text(), "Help");
  const QString report = BuildResultsReport(table, summary, choices, settings);
  EXPECT_EQ(window->Text(), report);
  // Text() keeps CRLF line ends for saving, while the text box shows the same report with plain
  // newlines.
  EXPECT_EQ(window->txt1->toPlainText(), QString(report).replace("\r\n", "\n"));
  EXPECT_TRUE(window->Text().contains("File: Höhe.csv\r\n"));
  EXPECT_TRUE(window->Text().contains("Random Number Seed: 31\r\n"));
  EXPECT_FALSE(mainWindow.isVisible());
}

TEST_F(ResultsWindow, SaveNames) {
  struct Case {
    const char* chosen;
    const char* written;
  };
  // ".txt" is removed from the chosen file name and added once at the end, and the match is
  // case-sensitive: "a.txtb.txt" becomes "ab" and then "ab.txt", while "summary.TXT" keeps its
  // ending and becomes "summary.TXT.txt".
  const Case cases[] = {
      {"summary", "summary.txt"},         {"summary.txt", "summary.txt"},
      {"summary.csv", "summary.csv.txt"}, {"summary.TXT", "summary.TXT.txt"},
      {"a.txtb.txt", "ab.txt"},
      // Folders stay as chosen.
      {"proj.txt.d/out", "proj.txt.d/out.txt"},
      {"proj.txt.d/Data.TXT", "proj.txt.d/Data.TXT.txt"},
  };
  ASSERT_TRUE(QDir(dir.path()).mkdir("proj.txt.d"));
  QStringEncoder encoder(QStringEncoder::System);
  // The expected file is the CRLF report encoded in the system encoding, so the non-ASCII file
  // name in the header is checked in that encoding.
  const QByteArray expected = encoder.encode(window->Text());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    const QString written = dir.filePath(c.written);
    QFile::remove(written);
    SaveAs(dir.filePath(c.chosen));
    EXPECT_EQ(ReadAll(written), expected);
    // The report ends on its last line without a final line break.
    EXPECT_TRUE(expected.endsWith("\r\n*Defined in Veltu Help."));
  }
  EXPECT_TRUE(platform.Messages.Calls.empty());
  EXPECT_EQ(window->windowTitle(), "Veltu Results");
}

TEST_F(ResultsWindow, NameCleaning) {
  EXPECT_EQ(ResultsFilePath(QString("  report  ")), "report.txt");
  // Embedded NUL characters are removed, along with surrounding spaces, before the name rules
  // apply.
  EXPECT_EQ(ResultsFilePath(QString("re") + QChar(0) + "port"), "report.txt");
  EXPECT_EQ(ResultsFilePath(QString("my.txt.dir/report")), "my.txt.dir/report.txt");
  EXPECT_EQ(ResultsFilePath(QString("my.txt.dir/report.txt ")), "my.txt.dir/report.txt");
  EXPECT_EQ(ResultsFilePath(QString("Report.Txt")), "Report.Txt.txt");
}

TEST_F(ResultsWindow, SaveOverwritesAndCanBeRepeated) {
  const QString path = dir.filePath("summary.txt");
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old file is longer than the report, so any leftover tail would make the byte comparison
    // below fail unless the save truncates.
    old.write(QByteArray(20000, 'x'));  // longer than the report
  }
  SaveAs(path);
  const QByteArray first = ReadAll(path);
  EXPECT_EQ(first, QStringEncoder(QStringEncoder::System).encode(window->Text()));
  SaveAs(dir.filePath("again"));
  EXPECT_EQ(ReadAll(dir.filePath("again.txt")), first);
  EXPECT_EQ(window->windowTitle(), "Veltu Results");
  EXPECT_TRUE(platform.Messages.Calls.empty());
}

TEST_F(ResultsWindow, UnwritableNameFails) {
  // A folder of the same name as the file to be written.
  ASSERT_TRUE(QDir(dir.path()).mkdir("taken.txt"));
  SaveAs(dir.filePath("taken"));
  EXPECT_EQ(platform.Messages.Texts(), QStringList{"Error 09: invalid file name"});
  EXPECT_EQ(window->windowTitle(), "Veltu Results*");
}

// A write that fails midway, under a file size limit smaller than the
// report: both below and above the file's own 16 KB write buffer, whose
// failed flush a plain commit would not notice.
TEST_F(ResultsWindow, SaveThatFailsMidwayKeepsTheOldFile) {
  const QString path = dir.filePath("summary.txt");
  const QByteArray old = "an earlier report\r\n";
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(old);
  }
  // Both sizes exceed the 8 KB limit; 12 KB fits inside the 16 KB write buffer, so its failure
  // shows only when the buffer is flushed, while 40 KB fails during writing.
  for (const qsizetype size : {12 * 1024, 40 * 1024}) {
    SCOPED_TRACE(size);
    window->SetReport(QString(size, u'x'));
    platform.Messages.Calls.clear();
    bool limited = false;
    {
      test::FileSizeLimit limit(8 * 1024);
      limited = limit.Active();
      SaveAs(path);
    }
    // Checked after the save so that a system without size limits fails here instead of passing
    // without testing anything.
    ASSERT_TRUE(limited);
    EXPECT_EQ(platform.Messages.Texts(), QStringList{"Error 09: invalid file name"});
    EXPECT_EQ(ReadAll(path), old);
    // Only the old file remains, so a failed save leaves no partial or temporary file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"summary.txt"});
    EXPECT_EQ(window->windowTitle(), "Veltu Results*");
  }
}

// As with the matrix dialogs, the next matrix dialog then starts there.
TEST_F(ResultsWindow, SavingMakesTheChosenFilesFolderCurrent) {
  ASSERT_TRUE(QDir(dir.path()).mkdir("reports"));
  SaveAs(dir.filePath("reports/summary"));
  EXPECT_TRUE(platform.Messages.Calls.empty());
  EXPECT_TRUE(QFile::exists(dir.filePath("reports/summary.txt")));
  EXPECT_EQ(QDir::current(), QDir(dir.filePath("reports")));

  window->cmdSave->click();  // cancelled: the folder stays
  EXPECT_EQ(QDir::current(), QDir(dir.filePath("reports")));
}

TEST_F(ResultsWindow, CancelledDialogSavesNothing) {
  window->cmdSave->click();
  // The single recorded call is the save dialog request, with an empty answer queue, so nothing is
  // written.
  ASSERT_EQ(platform.Files.Calls.size(), 1u);
  const auto& call = platform.Files.Calls[0];
  EXPECT_TRUE(call.Save);
  EXPECT_EQ(call.Title, "Save");
  EXPECT_EQ(call.DefaultName, "Results");
  EXPECT_EQ(call.InitialDir, QCoreApplication::applicationDirPath());
  EXPECT_EQ(call.Filters, (QStringList{"Text Files (*.txt)", "*.txt", "All Files (*.*)", "*.*"}));
  EXPECT_TRUE(platform.Messages.Calls.empty());
  EXPECT_EQ(window->windowTitle(), "Veltu Results*");
}

TEST_F(ResultsWindow, HelpShowsTheResultsTopic) {
  window->cmdHelp->click();
  ASSERT_EQ(platform.Help.Shown.size(), 1u);
  EXPECT_EQ(platform.Help.Shown[0].first, "Veltu Help.chm");
  EXPECT_EQ(platform.Help.Shown[0].second, "Results.htm");
  EXPECT_TRUE(window->isVisible());
}

TEST_F(ResultsWindow, ClosingShowsTheMainWindow) {
  struct Case {
    const char* name;
    void (*close)(frmResults&);
  };
  // A plain function pointer is enough because neither way of closing captures anything.
  const Case cases[] = {
      {"Close button", [](frmResults& w) { w.cmdClose->click(); }},
      {"close box", [](frmResults& w) { w.windowHandle()->close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case's close deleted the window, so a new one is opened for each case.
    if (!window)
      window = OutputResults(table, summary, choices, settings, platform.Get(), &mainWindow);
    mainWindow.hide();
    // Escape leaves the window alone.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(mainWindow.isVisible());
    c.close(*window);
    EXPECT_TRUE(mainWindow.isVisible());
    // Deletion may come after close() returns, so qWaitFor runs the event loop until the QPointer
    // clears.
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.isNull(); }));
  }
}

}  // namespace
}  // namespace veltu
