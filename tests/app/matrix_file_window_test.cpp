/*
 * Drives the main window frmMain through a FakePlatform. Open and Save queue a path in the fake
 * file dialog and then call the menu handler, and every message shown is recorded in
 * fake.Messages. Snapshot gathers what opening a file may change: the cells and size of grd1, the
 * row and column boxes, the title label and the matrix name in ProgramState. Refused opens and
 * failed saves can then be checked against the state before them. Tests cover round trips through
 * disk, naming, encodings, failed writes under a file size limit, the memory check and a large
 * matrix.
 */
#include "MatrixFile_Procedures.h"

#include "FakePlatform.h"
#include "FileSizeLimit.h"
#include "Grid.h"
#include "NumberText.h"
#include "QStringPrinter.h"
#include "RunController.h"
#include "frmMain.h"
#include "frmResizeMatrix.h"
#include "frmResults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace veltu {
namespace {

using CellMap = std::map<std::pair<std::int32_t, std::int32_t>, QString>;

// Keyed by (row, column), so the comparison does not depend on the store's key order.
CellMap MapOf(const SparseArray& a) {
  CellMap out;
  for (const QString& key : a.sKeys()) {
    const auto rc = a.RowColumn(key);
    out[{rc[1], rc[2]}] = a.sValue(rc[1], rc[2]);
  }
  return out;
}

// What opening a file may change.
struct WindowState {
  CellMap Cells;
  std::int32_t GridRows;
  std::int32_t GridCols;
  QString Rows;
  QString Cols;
  QString Title;
  std::string MatrixName;
  bool operator==(const WindowState&) const = default;
};

class MatrixFileWindowTest : public ::testing::Test {
 protected:
  // Each test gets a window built over the shared state and the fake platform, loaded through
  // Form_Load before the test body runs.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The file dialog moves the current folder; put it back for the next test.
    previousFolder = QDir::currentPath();
    main = std::make_unique<frmMain>(state, fake.Get());
    main->Form_Load();
  }
  void TearDown() override { QDir::setCurrent(previousFolder); }

  QString PathOf(const QString& name) const { return dir.filePath(name); }

  // The QFile closes when it leaves scope, so the bytes are on disk before the returned path is
  // opened.
  QString WriteFile(const QString& name, const QByteArray& bytes) {
    QFile file(PathOf(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  }

  QByteArray ReadFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
  }

  // The path is queued before the click because the handler takes it from the fake dialog. An
  // empty path acts as a cancelled dialog.
  void Open(const QString& path) {
    fake.Files.Paths.push_back(path);
    main->mnuFileOpen_Click();
  }

  void Save(const QString& chosen) {
    fake.Files.Paths.push_back(chosen);
    main->mnuFileSave_Click();
  }

  WindowState Snapshot() {
    return {MapOf(main->grd1->GetMatrix()), main->grd1->Rows(), main->grd1->Cols(),
            main->txtRows->text(), main->txtCols->text(), main->lbl1->text(),
            state.Settings.MatrixName};
  }

  QTemporaryDir dir;
  QString previousFolder;
  test::FakePlatform fake;
  ProgramState state;
  std::unique_ptr<frmMain> main;
};

TEST_F(MatrixFileWindowTest, SavedMatrixOpensAgainWithUnderscoresForSpaces) {
  SparseArray cells;
  cells.sValue(0, 0, "Species");
  for (std::int32_t j = 1; j <= 20; ++j) cells.sValue(0, j, QString("Site %1").arg(j));
  for (std::int32_t i = 1; i <= 20; ++i) {
    cells.sValue(i, 0, QString("Species number %1").arg(i));
    for (std::int32_t j = 1; j <= 20; ++j)
      if ((i * 7 + j * 3) % 5 < 2) cells.sValue(i, j, "1");
  }
  cells.sValue(4, 20, "odd cell");
  main->grd1->SetMatrix(cells, 0, 0);

  Save(PathOf("Round trip"));
  ASSERT_TRUE(fake.Messages.Calls.empty());
  // Exactly one dialog call is recorded, and no message.
  ASSERT_EQ(fake.Files.Calls.size(), 1u);
  EXPECT_TRUE(fake.Files.Calls[0].Save);
  EXPECT_EQ(fake.Files.Calls[0].Title, "Save");
  EXPECT_EQ(fake.Files.Calls[0].DefaultName, "Matrix");
  EXPECT_EQ(state.Settings.MatrixName, "Round trip");
  EXPECT_EQ(main->lbl1->text(), "Presence-Absence Matrix: Round trip [20x20]");

  const QByteArray bytes = ReadFile(PathOf("Round trip.txt"));
  EXPECT_TRUE(bytes.startsWith("Species Site_1 Site_2 "));
  EXPECT_TRUE(bytes.contains(" Site_20\r\nSpecies_number_1 "));
  EXPECT_TRUE(bytes.contains(" odd_cell\r\nSpecies_number_5 "));
  // The last data line's CR LF and one more CR LF close the file, so there is exactly one blank
  // line.
  EXPECT_TRUE(bytes.endsWith("\r\n\r\n"));
  EXPECT_FALSE(bytes.endsWith("\r\n\r\n\r\n"));

  main->mnuMatrixClear_Click();
  // The name is cleared so that the open below must set it from the file name.
  state.Settings.MatrixName.clear();
  Open(PathOf("Round trip.txt"));
  ASSERT_TRUE(fake.Messages.Calls.empty());
  EXPECT_FALSE(fake.Files.Calls.back().Save);
  EXPECT_EQ(fake.Files.Calls.back().Title, "Open");
  EXPECT_EQ(fake.Files.Calls.back().DefaultName, "");

  CellMap expected = MapOf(cells);
  // Unset cells are not in the map, and no cell was set to "0", so only the space rule changes the
  // expectation.
  for (auto& [rc, text] : expected) text.replace(' ', '_');
  EXPECT_EQ(MapOf(main->grd1->GetMatrix()), expected);
  EXPECT_EQ(main->grd1->Rows(), 20);
  EXPECT_EQ(main->grd1->Cols(), 20);
  EXPECT_EQ(state.Settings.MatrixName, "Round trip");
  EXPECT_EQ(main->lbl1->text(), "Presence-Absence Matrix: Round trip [20x20]");
}

// A 5 x 6 matrix as Veltu has always written it.
const QByteArray kFieldFile =
    "Species Site1 Site2 Site3 Site4 Site5 Site6\r\n"
    "Sp1 1 0 0 1 0 0\r\n"
    "Sp2 0 1 0 0 1 0\r\n"
    "Sp3 0 0 1 0 0 1\r\n"
    "Sp4 1 1 0 0 0 0\r\n"
    "Sp_5 0 0 0 1 1 1\r\n"
    "\r\n";

// Whatever the cells hold, a saved file opens as the same grid: a character
// that would part fields or end a line comes back as "_", and a species line
// with no 0 or 1 stays a species line.
TEST_F(MatrixFileWindowTest, EverySavedMatrixReadsBackAsTheSameGrid) {
  // Each edit types a text into a cell and gives the text that cell must hold after a save and a
  // reopen.
  struct Edit {
    std::int32_t row;
    std::int32_t col;
    // UTF-16, so that a leading U+FEFF reaches the grid as typed.
    const char16_t* typed;
    const char16_t* readBack;
  };
  struct Case {
    const char* what;
    std::vector<Edit> edits;
  };
  const Case cases[] = {
      {"nothing typed", {}},
      {"comma in a site name", {{0, 3, u"Pond,North", u"Pond_North"}}},
      {"Tab in the last site name", {{0, 6, u"Pond\tNorth", u"Pond_North"}}},
      {"Tab and comma in the corner", {{0, 0, u"Species\t,", u"Species__"}}},
      {"byte order mark opening the corner", {{0, 0, u"\uFEFFSpecies", u"_Species"}}},
      {"a pasted line break in a cell", {{2, 3, u"1\t1\n1", u"1_1_1"}}},
      {"CR in a species name", {{3, 0, u"Sp\r3", u"Sp_3"}}},
      {"CR LF in the last cell", {{5, 6, u"1\r\n", u"1__"}}},
      {"LF in the last species name", {{5, 0, u"Sp\n5", u"Sp_5"}}},
      {"species line of emptied cells",
       {{4, 0, u"Spx", u"Spx"},
        {4, 1, u"", u""},
        {4, 2, u"", u""},
        {4, 3, u"", u""},
        {4, 4, u"", u""},
        {4, 5, u"", u""},
        {4, 6, u"", u""}}},
      {"species line of other texts",
       {{3, 0, u"Sp three", u"Sp_three"},
        {3, 1, u"x", u"x"},
        {3, 2, u"x", u"x"},
        {3, 3, u"?", u"?"},
        {3, 4, u"x", u"x"},
        {3, 5, u"x", u"x"},
        {3, 6, u"-", u"-"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.Messages.Calls.clear();
    // The field file is opened again for each case, so edits from earlier cases do not carry over.
    Open(WriteFile("Field.txt", kFieldFile));
    ASSERT_TRUE(fake.Messages.Calls.empty());
    CellMap expected = MapOf(main->grd1->GetMatrix());
    for (const Edit& e : c.edits) {
      main->grd1->SetText(QStringView(e.typed).toString(), e.row, e.col);
      expected[{e.row, e.col}] = QStringView(e.readBack).toString();
    }

    Save(PathOf("Saved"));
    ASSERT_TRUE(fake.Messages.Calls.empty());
    const QByteArray saved = ReadFile(PathOf("Saved.txt"));
    if (c.edits.empty()) {
      // With nothing typed, the save reproduces the file byte for byte.
      EXPECT_EQ(saved, kFieldFile);
    }
    // By the reader's rules: spaces part the fields, 5 species, 6 sites.
    EXPECT_EQ(MatrixFileSeparator(QString::fromUtf8(saved.left(saved.indexOf('\r')))), u' ');
    const MatrixTextFile read = ParseMatrixBytes(saved);
    EXPECT_EQ(read.Rows, 5);
    EXPECT_EQ(read.Cols, 6);

    main->mnuMatrixClear_Click();
    Open(PathOf("Saved.txt"));
    ASSERT_TRUE(fake.Messages.Calls.empty()) << fake.Messages.Texts().join("; ").toStdString();
    EXPECT_EQ(MapOf(main->grd1->GetMatrix()), expected);
    EXPECT_EQ(main->lbl1->text(), "Presence-Absence Matrix: Saved [5x6]");
  }
}

// The comma file has 2 sites. "Total" ends the species at 3, and Sp10's short line is still a
// species. Sp1's two extra fields stay in the store, Sp2's empty field is stored as "", and zeros
// are not stored.
TEST_F(MatrixFileWindowTest, OpenSizesTheGridAndSaveWritesByTheBoxes) {
  // The long line's extra cells reach the grid's store but not the saved file.
  Open(WriteFile("Data.txt", "Species,A,B\r\nSp1,1,0,1,1\r\nSp2,,1\r\nSp10\r\nTotal\r\n"));
  ASSERT_TRUE(fake.Messages.Calls.empty());
  EXPECT_EQ(main->txtRows->text(), "3");
  EXPECT_EQ(main->txtCols->text(), "2");
  EXPECT_EQ(main->grd1->Rows(), 3);
  EXPECT_EQ(main->grd1->Cols(), 2);
  EXPECT_EQ(state.Settings.MatrixName, "Data");
  EXPECT_EQ(main->lbl1->text(), "Presence-Absence Matrix: Data [3x2]");
  const CellMap expected = {{{0, 0}, "Species"}, {{0, 1}, "A"}, {{0, 2}, "B"},
                            {{1, 0}, "Sp1"},     {{1, 1}, "1"}, {{1, 3}, "1"},
                            {{1, 4}, "1"},       {{2, 0}, "Sp2"}, {{2, 1}, ""},
                            {{2, 2}, "1"},       {{3, 0}, "Sp10"}};
  EXPECT_EQ(MapOf(main->grd1->GetMatrix()), expected);

  Save(PathOf("Out"));
  ASSERT_TRUE(fake.Messages.Calls.empty());
  // The default name offered is now the opened file's name.
  EXPECT_EQ(fake.Files.Calls.back().DefaultName, "Data");
  EXPECT_EQ(ReadFile(PathOf("Out.txt")),
            "Species A B\r\nSp1 1 0\r\nSp2  1\r\nSp10 0 0\r\n\r\n");
  EXPECT_EQ(main->lbl1->text(), "Presence-Absence Matrix: Out [3x2]");

  // Boxes holding fractions are counted with halves to the even neighbour.
  main->txtRows->setText("1.5");
  main->txtCols->setText("0.5");
  Save(PathOf("Fractions"));
  // Sp2's line holds no 0 or 1, so a field "0" marks it as a species line.
  EXPECT_EQ(ReadFile(PathOf("Fractions.txt")), "Species\r\nSp1\r\nSp2 0\r\n\r\n");
  EXPECT_EQ(main->lbl1->text(), "Presence-Absence Matrix: Fractions [1.5x0.5]");
}

TEST_F(MatrixFileWindowTest, SaveNamesTheFileAfterTheChosenPath) {
  struct Case {
    const char* Name;
    QString Chosen;
    QString Written;
    std::string MatrixName;
  };
  const Case cases[] = {
      {"upper-case extension is kept", PathOf("Data.TXT"), PathOf("Data.TXT.txt"), "Data.TXT"},
      {"extension is not doubled", PathOf("Plain.txt"), PathOf("Plain.txt"), "Plain"},
      {"every .txt of the name goes", PathOf("a.txt.txt"), PathOf("a.txt"), "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Save(c.Chosen);
    EXPECT_TRUE(fake.Messages.Calls.empty());
    EXPECT_TRUE(QFile::exists(c.Written)) << c.Written.toStdString();
    EXPECT_EQ(state.Settings.MatrixName, c.MatrixName);
    EXPECT_EQ(main->lbl1->text(),
              QString("Presence-Absence Matrix: %1 [20x20]").arg(QString::fromStdString(c.MatrixName)));
  }
  // Saving as "Data.TXT" created no lower-case "Data.txt".
  EXPECT_FALSE(QFile::exists(PathOf("Data.txt")));
}

// Whatever the encoding a file was written in, its names open as written and
// are saved in UTF-8; a UTF-8 file saves as it was.
TEST_F(MatrixFileWindowTest, FilesOpenWithTheirTextAndSaveAsUtf8) {
  const QByteArray utf8 = QString("Espèce Étang Forêt\r\nSp1 1 0\r\nSp2 0 1\r\n\r\n").toUtf8();
  // WriteBom makes the encoder put the little-endian mark first, as the spreadsheet case needs.
  QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
  struct Case {
    const char* Name;
    QByteArray Bytes;
  };
  const Case cases[] = {
      {"Windows-1252", "Esp\xE8" "ce \xC9tang For\xEAt\r\nSp1 1 0\r\nSp2 0 1\r\n\r\n"},
      {"UTF-16 with Tabs, as a spreadsheet writes it",
       utf16.encode(QString("Espèce\tÉtang\tForêt\r\nSp1\t1\t0\r\nSp2\t0\t1\r\n"))},
      {"UTF-8", utf8},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fake.Messages.Calls.clear();
    main->mnuMatrixClear_Click();
    // The title shows the file name without ".txt", and non-ASCII letters come through in it.
    Open(WriteFile("Forêt.txt", c.Bytes));
    ASSERT_TRUE(fake.Messages.Calls.empty()) << fake.Messages.Texts().join("; ").toStdString();
    EXPECT_EQ(main->grd1->GetText(0, 2), "Forêt");
    EXPECT_EQ(main->lbl1->text(), "Presence-Absence Matrix: Forêt [2x2]");
    Save(PathOf("Forêt"));
    ASSERT_TRUE(fake.Messages.Calls.empty()) << fake.Messages.Texts().join("; ").toStdString();
    // Every case saves the same UTF-8 bytes: the mark is not written back and Tabs become spaces.
    EXPECT_EQ(ReadFile(PathOf("Forêt.txt")), utf8);
  }
}

// The ".txt" rule touches the file's own name, never its folders; the report
// names the last file opened or saved as it is on disk, and no file when none
// was.
TEST_F(MatrixFileWindowTest, SavesGoWhereChosenAndTheReportNamesTheFileAsItIs) {
  ASSERT_TRUE(QDir(dir.path()).mkdir("proj.txt.d"));
  WriteFile("field data.csv", kFieldFile);
  WriteFile("plots", kFieldFile);
  WriteFile("proj.txt.d/data.txt", kFieldFile);
  struct Step {
    bool Open;  // else Save
    QString Chosen;
  };
  struct Case {
    const char* Name;
    std::vector<Step> Steps;
    QString Written;  // the file the save wrote, if any
    QStringList FileLines;
    QStringList Messages;
  };
  // The one message a failed save shows.
  const QStringList writeError{"Error 08: Error writing file"};
  const Case cases[] = {
      {"never opened or saved", {}, {}, {}, {}},
      {"a cancelled save of a matrix never opened or saved", {{false, ""}}, {}, {}, {}},
      {"a failed save of a matrix never opened or saved",
       {{false, PathOf("missing/Data")}}, {}, {}, writeError},
      {"opened from a .csv file", {{true, PathOf("field data.csv")}}, {},
       {"File: field data.csv"}, {}},
      {"opened from a file without extension", {{true, PathOf("plots")}}, {}, {"File: plots"}, {}},
      {"opened from a folder named with .txt", {{true, PathOf("proj.txt.d/data.txt")}}, {},
       {"File: data.txt"}, {}},
      {"saved into a folder named with .txt", {{false, PathOf("proj.txt.d/out")}},
       PathOf("proj.txt.d/out.txt"), {"File: out.txt"}, {}},
      {"saved as Data.TXT", {{false, PathOf("Data.TXT")}}, PathOf("Data.TXT.txt"),
       {"File: Data.TXT.txt"}, {}},
      {"saved as a.txt", {{false, PathOf("proj.txt.d/a.txt")}}, PathOf("proj.txt.d/a.txt"),
       {"File: a.txt"}, {}},
      {"opened, then saved",
       {{true, PathOf("field data.csv")}, {false, PathOf("proj.txt.d/field data.csv")}},
       PathOf("proj.txt.d/field data.csv.txt"), {"File: field data.csv.txt"}, {}},
      {"opened, then a cancelled save", {{true, PathOf("plots")}, {false, ""}}, {},
       {"File: plots"}, {}},
      {"opened, then a failed save",
       {{true, PathOf("field data.csv")}, {false, PathOf("missing/Data")}}, {},
       {"File: field data.csv"}, writeError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh program for each case, with a Run of tiny settings.
    main.reset();
    state.Settings = RunSettings{};
    state.Settings.MatricesPerDistribution = 1;
    state.Settings.TestIterations = 10;
    fake.Messages.Calls.clear();
    main = std::make_unique<frmMain>(state, fake.Get());
    main->Form_Load();
    // Two ones are typed into the default grid before the steps, so the Run below has a matrix to
    // work on.
    main->grd1->SetText("1", 1, 1);
    main->grd1->SetText("1", 2, 2);
    // Steps run in order, each opening or saving through the fake dialog.
    for (const Step& step : c.Steps) step.Open ? Open(step.Chosen) : Save(step.Chosen);
    EXPECT_EQ(fake.Messages.Texts(), c.Messages);
    if (!c.Written.isEmpty()) {
      EXPECT_TRUE(QFile::exists(c.Written)) << c.Written.toStdString();
    }
    // No folder "proj.d" appeared, so the ".txt" rule never cut "proj.txt.d".
    EXPECT_FALSE(QDir(PathOf("proj.d")).exists());

    main->cmdRun->click();
    QString report;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // Run shows the report in a frmResults top-level window. Its text is taken and the window
      // deleted so it does not reach the next case.
      if (auto* results = dynamic_cast<frmResults*>(w)) {
        report = results->Text();
        delete results;
      }
    }
    const QStringList lines = report.split("\r\n");
    const qsizetype block = lines.indexOf("PRESENCE-ABSENCE MATRIX");
    ASSERT_GE(block, 0) << report.toStdString();
    // The heading, its dashes and the dimensions come before the File: line.
    QStringList fileLines;
    // Lines are read from three past the heading while they start with "File:". A failed or
    // cancelled save leaves the last open's name, and no open or save leaves no line.
    for (qsizetype i = block + 3; i < lines.size() && lines[i].startsWith("File:"); ++i)
      fileLines << lines[i];
    EXPECT_EQ(fileLines, c.FileLines);
  }
}

TEST_F(MatrixFileWindowTest, CancelledSaveKeepsMatrixAsTheName) {
  // An empty path is the cancelled dialog. The name stays "Matrix" and nothing is written to the
  // folder.
  Save(QString());
  EXPECT_TRUE(fake.Messages.Calls.empty());
  EXPECT_EQ(fake.Files.Calls.back().DefaultName, "Matrix");
  EXPECT_EQ(state.Settings.MatrixName, "Matrix");
  EXPECT_EQ(main->lbl1->text(), "Presence-Absence Matrix");
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(MatrixFileWindowTest, FailedSaveShowsError08AndLeavesTheTitle) {
  // A folder named "Folder.txt" makes the save path for "Folder" a directory.
  ASSERT_TRUE(QDir(dir.path()).mkdir("Folder.txt"));
  const QByteArray kept = "kept\r\n";
  WriteFile("Kept.txt", kept);
  struct Case {
    const char* Name;
    QString Chosen;
    QString Rows;
  };
  const Case cases[] = {
      {"folder that does not exist", PathOf("missing/Data"), "20"},
      {"path that is a folder", PathOf("Folder"), "20"},
      {"a box that holds no count", PathOf("Kept"), "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fake.Messages.Calls.clear();
    main->txtRows->setText(c.Rows);
    Save(c.Chosen);
    ASSERT_EQ(fake.Messages.Calls.size(), 1u);
    EXPECT_EQ(fake.Messages.Calls[0].Text, "Error 08: Error writing file");
    EXPECT_EQ(fake.Messages.Calls[0].Title, "Veltu Error");
    EXPECT_EQ(fake.Messages.Calls[0].Kind, MessageBoxes::Buttons::Ok);
    EXPECT_EQ(state.Settings.MatrixName, "Matrix");
    EXPECT_EQ(main->lbl1->text(), "Presence-Absence Matrix");
  }
  EXPECT_EQ(ReadFile(PathOf("Kept.txt")), kept);
}

// A matrix of one species or one site is made with the dimensions dialog,
// saved and opened again; a Run then refuses it with its own message.
TEST_F(MatrixFileWindowTest, OneSpeciesOrOneSiteMakesTheRoundTrip) {
  struct Case {
    const char* Rows;
    const char* Cols;
  };
  for (const Case& c : {Case{"1", "20"}, Case{"20", "1"}}) {
    const QString size = QString("%1x%2").arg(c.Rows, c.Cols);
    SCOPED_TRACE(size.toStdString());
    fake.Messages.Calls.clear();
    QTimer act;
    act.setSingleShot(true);
    // mnuMatrixDimensions_Click blocks in the modal dialog's event loop. The zero-delay
    // single-shot timer fires inside that loop, fills the dialog's boxes and presses OK.
    QObject::connect(&act, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<frmResizeMatrix*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->txtRows->setText(c.Rows);
      dialog->txtCols->setText(c.Cols);
      dialog->cmdOK->click();
    });
    act.start(0);
    main->mnuMatrixDimensions_Click();
    ASSERT_EQ(main->txtRows->text(), c.Rows);
    ASSERT_EQ(main->txtCols->text(), c.Cols);
    main->grd1->SetText("1", 1, 1);
    const CellMap made = MapOf(main->grd1->GetMatrix());

    Save(PathOf("Small " + size));
    ASSERT_TRUE(fake.Messages.Calls.empty());
    main->txtRows->setText("20");
    main->txtCols->setText("20");
    // The grid is set back to 20 by 20 and cleared, so the reopened file must size the grid
    // itself.
    main->GridResize();
    main->mnuMatrixClear_Click();

    Open(PathOf("Small " + size + ".txt"));
    EXPECT_TRUE(fake.Messages.Calls.empty()) << fake.Messages.Texts().join("; ").toStdString();
    EXPECT_EQ(MapOf(main->grd1->GetMatrix()), made);
    EXPECT_EQ(main->lbl1->text(), "Presence-Absence Matrix: Small " + size + " [" + size + "]");

    main->cmdRun->click();
    // The reopened matrix is refused by Run's own check with Error 15, not at open, and the main
    // window stays shown.
    EXPECT_EQ(fake.Messages.Texts(),
              QStringList{"Error 15: Presence-absence matrix must have at least two species and "
                          "two sites.  Aborting analysis."});
    EXPECT_TRUE(main->isVisible());
  }
}

TEST_F(MatrixFileWindowTest, LinesEndingInCrAloneOpen) {
  // Lines end in CR alone, and a lone CR after the last line gives the blank line.
  Open(WriteFile("Mac.txt", "Species A B\rSp1 1 0\rSp2 0 1\r\r"));
  EXPECT_TRUE(fake.Messages.Calls.empty()) << fake.Messages.Texts().join("; ").toStdString();
  EXPECT_EQ(main->lbl1->text(), "Presence-Absence Matrix: Mac [2x2]");
  EXPECT_EQ(main->grd1->GetText(2, 2), "1");
  EXPECT_EQ(main->grd1->GetText(2, 0), "Sp2");
}

// A write that fails midway, under a file size limit smaller than the new
// file: both below and above the file's own 16 KB write buffer, whose failed
// flush a plain commit would not notice.
TEST_F(MatrixFileWindowTest, SaveThatFailsMidwayKeepsTheOldFile) {
  Save(PathOf("Kept"));
  ASSERT_TRUE(fake.Messages.Calls.empty());
  const QByteArray old = ReadFile(PathOf("Kept.txt"));
  const WindowState before = Snapshot();
  ASSERT_EQ(before.MatrixName, "Kept");
  struct Case {
    // With 100 sites a line runs about 205 bytes, so 60 rows make about 12,300 bytes and 200 rows
    // about 41,000. Both are over the 8 KB limit.
    const char* Rows;  // 100 sites: about 205 bytes a line
    const char* Name;
  };
  const Case cases[] = {{"60", "a file of 12 KB"}, {"200", "a file of 41 KB"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    main->txtRows->setText(c.Rows);
    main->txtCols->setText("100");
    main->GridResize();
    const WindowState resized = Snapshot();
    fake.Messages.Calls.clear();
    bool limited = false;
    {
      // The limit lasts only for this block, so the save of "Written" below runs without it.
      test::FileSizeLimit limit(8 * 1024);
      limited = limit.Active();
      Save(PathOf("Kept"));
    }
    // Checked after the block, so a case where no limit could be set fails instead of passing
    // unchecked.
    ASSERT_TRUE(limited);
    EXPECT_EQ(fake.Messages.Texts(), QStringList{"Error 08: Error writing file"});
    EXPECT_EQ(ReadFile(PathOf("Kept.txt")), old);
    // The failed save leaves the window as it was after the resize, with the name and title still
    // "Kept".
    EXPECT_EQ(Snapshot(), resized);
    // Nothing of the new contents is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Kept.txt"});

    // Without the limit the same save writes the file as always.
    fake.Messages.Calls.clear();
    Save(PathOf("Written"));
    EXPECT_TRUE(fake.Messages.Calls.empty());
    EXPECT_EQ(ReadFile(PathOf("Written.txt")),
              MatrixFileBytes(main->grd1->GetMatrix(), DimensionFromText(c.Rows), 100));
    ASSERT_TRUE(QFile::remove(PathOf("Written.txt")));
    // The successful save renamed the matrix to "Written", so title and name are put back for the
    // next case's comparison.
    main->lbl1->setText(before.Title);
    state.Settings.MatrixName = before.MatrixName;
  }
}

TEST_F(MatrixFileWindowTest, RefusedFilesLeaveTheWindowAsItWas) {
  Open(WriteFile("Before.txt", "Species A B C\nSp1 1 0 1\nSp2 0 1 1\n"));
  ASSERT_TRUE(fake.Messages.Calls.empty());
  ASSERT_TRUE(QDir(dir.path()).mkdir("Folder.txt"));
  // A named pipe at "Pipe.txt" gives the plain Error 07 message, the same as a missing file or a
  // folder.
  ASSERT_EQ(mkfifo(PathOf("Pipe.txt").toLocal8Bit().constData(), 0600), 0);
  const WindowState before = Snapshot();

  const QString opening = "Error 07: Error opening file.";
  struct Case {
    const char* Name;
    QString Path;
    QString Message;
  };
  const Case cases[] = {
      {"missing file", PathOf("Missing.txt"), opening},
      {"folder", PathOf("Folder.txt"), opening},
      {"pipe", PathOf("Pipe.txt"), opening},
      {"empty file", WriteFile("Empty.txt", ""), opening + " The file is empty."},
      {"first line only", WriteFile("One.txt", "Species A B\r\n"),
       opening + " The file ends after its first line."},
      {"no species", WriteFile("None.txt", "Species A B\r\nTotal\r\n"),
       opening + " Number of species in the file: 0. A matrix needs 1 to 32767 species."},
      {"too many sites", WriteFile("Wide.txt", "S" + QByteArray(32768, ' ') + "\n1\n1\n"),
       opening + " Number of sites in the file: 32768. A matrix needs 1 to 32767 sites."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fake.Messages.Calls.clear();
    Open(c.Path);
    ASSERT_EQ(fake.Messages.Calls.size(), 1u);
    EXPECT_EQ(fake.Messages.Calls[0].Text, c.Message);
    EXPECT_EQ(fake.Messages.Calls[0].Title, "Veltu Error");
    EXPECT_EQ(fake.Messages.Calls[0].Kind, MessageBoxes::Buttons::Ok);
    EXPECT_EQ(Snapshot(), before);
  }

  fake.Messages.Calls.clear();
  // A cancelled open shows nothing and changes nothing.
  Open(QString());  // cancelled
  EXPECT_TRUE(fake.Messages.Calls.empty());
  EXPECT_EQ(Snapshot(), before);
}

// Random files, most of them malformed: each either opens as the parser reads
// it or is refused with a message and changes nothing.
TEST_F(MatrixFileWindowTest, RandomFilesNeverBreakTheWindow) {
  std::mt19937 random(31337);
  // '1' appears twice so that ones come up more often. NUL and arbitrary bytes make most files
  // malformed.
  const char alphabet[] = {'0', '1', '1', ' ', ',', '\t', '\n', '\r', 'x', '\0'};
  const QString path = PathOf("Random.txt");
  for (int n = 0; n < 300; ++n) {
    QByteArray bytes;
    const int size = static_cast<int>(random() % 60);
    for (int i = 0; i < size; ++i)
      bytes += random() % 5 == 0 ? static_cast<char>(random() % 256)
                                 : alphabet[random() % sizeof(alphabet)];
    SCOPED_TRACE(bytes.toHex().toStdString());
    WriteFile("Random.txt", bytes);
    const WindowState before = Snapshot();
    fake.Messages.Calls.clear();
    Open(path);
    const MatrixTextFile parsed = ParseMatrixBytes(bytes);
    // The window must follow the parser exactly: the same counts, cells and name on success, or
    // one message equal to the parser's problem with nothing changed.
    if (parsed.Problem.isEmpty()) {
      EXPECT_TRUE(fake.Messages.Calls.empty());
      EXPECT_EQ(main->grd1->Rows(), parsed.Rows);
      EXPECT_EQ(main->grd1->Cols(), parsed.Cols);
      EXPECT_EQ(MapOf(main->grd1->GetMatrix()), MapOf(parsed.Cells));
      EXPECT_EQ(state.Settings.MatrixName, "Random");
    } else {
      ASSERT_EQ(fake.Messages.Calls.size(), 1u);
      EXPECT_EQ(fake.Messages.Calls[0].Text, parsed.Problem);
      EXPECT_EQ(Snapshot(), before);
    }
  }
}

// A file is weighed by the cells and the reading it needs, not by its length:
// a file of zeros larger than the memory at hand opens, since a 0 is not
// stored, while a file of ones, or one whose line outgrows the memory, is
// refused before it is stored, and the window stays as it was.
TEST_F(MatrixFileWindowTest, FilesThatDoNotFitTheMemoryAtHandAreRefused) {
  // Builds a square file with a header of sites Site1 to SiteN and N species lines, each holding N
  // copies of the given cell.
  auto squareFile = [](std::int32_t size, char cell) {
    QByteArray bytes = "Species";
    for (std::int32_t j = 1; j <= size; ++j) bytes += " Site" + QByteArray::number(j);
    bytes += "\r\n";
    QByteArray cells;
    for (std::int32_t j = 1; j <= size; ++j) cells += QByteArray(" ") + cell;
    for (std::int32_t i = 1; i <= size; ++i) bytes += "Sp" + QByteArray::number(i) + cells + "\r\n";
    return bytes + "\r\n";
  };
  // 2 << 20 is 2,097,152 bytes, the "2 MB at hand" the message names.
  constexpr std::uint64_t kAtHand = 2 << 20;
  // 1500 lines of about 3,000 bytes make about 4.5 MB, yet none of the zeros is stored.
  const QByteArray zeros = squareFile(1500, '0');
  // 1,100 lines of about 2,200 bytes make about 2.4 MB, and each 1 is stored.
  const QByteArray ones = squareFile(1100, '1');
  QByteArray longLine = "Species";
  while (longLine.size() <= static_cast<qsizetype>(kAtHand)) longLine += " a";
  longLine += "\r\nSp1 1\r\n";
  // Every file is larger than the memory at hand, so the zeros case shows that length alone does
  // not cause a refusal.
  for (const qsizetype size : {zeros.size(), ones.size(), longLine.size()})
    ASSERT_GT(static_cast<std::uint64_t>(size), kAtHand);

  Open(WriteFile("Before.txt", "Species A B C\nSp1 1 0 1\nSp2 0 1 1\n"));
  ASSERT_TRUE(fake.Messages.Calls.empty());
  const WindowState before = Snapshot();
  fake.Memory.Bytes = kAtHand;
  const QRegularExpression refusal(
      R"(^Error 07: Error opening file\. Opening it needs about (\d+) MB of memory, more than )"
      R"(the 2 MB at hand\.$)");
  struct Case {
    const char* Name;
    QString Path;
  };
  const Case cases[] = {{"ones", WriteFile("Ones.txt", ones)},
                        {"a long line", WriteFile("Long.txt", longLine)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fake.Messages.Calls.clear();
    Open(c.Path);
    ASSERT_EQ(fake.Messages.Calls.size(), 1u);
    const QRegularExpressionMatch match = refusal.match(fake.Messages.Calls[0].Text);
    ASSERT_TRUE(match.hasMatch()) << fake.Messages.Calls[0].Text.toStdString();
    // The message's estimate must be above the 2 MB at hand.
    EXPECT_GT(match.captured(1).toInt(), 2);
    EXPECT_EQ(fake.Messages.Calls[0].Title, "Veltu Error");
    EXPECT_EQ(Snapshot(), before);
  }

  fake.Messages.Calls.clear();
  Open(WriteFile("Zeros.txt", zeros));
  EXPECT_TRUE(fake.Messages.Calls.empty()) << fake.Messages.Texts().join("; ").toStdString();
  EXPECT_EQ(main->lbl1->text(), "Presence-Absence Matrix: Zeros [1500x1500]");
  EXPECT_EQ(main->grd1->GetText(1500, 1500), "0");
  EXPECT_EQ(main->grd1->GetText(1500, 0), "Sp1500");

  // With the memory to hold them, the ones open too.
  fake.Memory.Bytes = MemoryInfo::kUnknown;
  Open(PathOf("Ones.txt"));
  EXPECT_TRUE(fake.Messages.Calls.empty()) << fake.Messages.Texts().join("; ").toStdString();
  EXPECT_EQ(main->lbl1->text(), "Presence-Absence Matrix: Ones [1100x1100]");
  EXPECT_EQ(main->grd1->GetText(1100, 1100), "1");
}

TEST_F(MatrixFileWindowTest, OpensALargeMatrix) {
  constexpr std::int32_t kSize = 2000;
  std::mt19937 random(2000);
  // About 8 MB of random 0 and 1 cells. Times are only printed, never asserted.
  QByteArray bytes = "Species";
  for (std::int32_t j = 1; j <= kSize; ++j) bytes += " Site" + QByteArray::number(j);
  bytes += "\r\n";
  QByteArray lastCell;
  for (std::int32_t i = 1; i <= kSize; ++i) {
    bytes += "Sp" + QByteArray::number(i);
    for (std::int32_t j = 1; j <= kSize; ++j) {
      lastCell = random() % 2 == 0 ? "1" : "0";
      bytes += ' ' + lastCell;
    }
    bytes += "\r\n";
  }
  bytes += "\r\n";
  const QString path = WriteFile("Large.txt", bytes);

  QElapsedTimer timer;
  timer.start();
  const MatrixTextFile parsed = ParseMatrixBytes(ReadFile(path));
  const qint64 readAndParse = timer.restart();
  Open(path);
  const qint64 open = timer.elapsed();
  std::printf("A %d x %d matrix file: read and parsed in %lld ms, opened in the main window in "
              "%lld ms\n",
              kSize, kSize, static_cast<long long>(readAndParse), static_cast<long long>(open));
  EXPECT_TRUE(parsed.Problem.isEmpty());

  EXPECT_TRUE(fake.Messages.Calls.empty());
  EXPECT_EQ(main->lbl1->text(), "Presence-Absence Matrix: Large [2000x2000]");
  EXPECT_EQ(main->grd1->GetText(kSize, kSize), QString(lastCell));
  EXPECT_EQ(main->grd1->GetText(kSize, 0), "Sp2000");

  // What a Run and a save do with the same grid.
  timer.restart();
  // The same calls on the whole grid as a Run makes: copy, validate and build. Validation messages
  // go to the fake, which must stay empty.
  SparseArray snapshot = main->grd1->GetMatrix(kSize, kSize);
  const qint64 copy = timer.restart();
  ValidateMatrix(snapshot, fake.Messages, main.get());
  const PresenceAbsenceMatrix observed = BuildPresenceAbsenceMatrix(snapshot, kSize, kSize);
  const qint64 check = timer.restart();
  Save(PathOf("Saved"));
  const qint64 save = timer.elapsed();
  std::printf("The same grid: copied in %lld ms, validated and built for a Run in %lld ms, saved "
              "in %lld ms\n",
              static_cast<long long>(copy), static_cast<long long>(check),
              static_cast<long long>(save));
  EXPECT_TRUE(fake.Messages.Calls.empty());
  EXPECT_EQ(observed.Rows(), kSize);
  EXPECT_EQ(observed.Cols(), kSize);
  // The file was written in the program's own format, so it comes back whole.
  EXPECT_EQ(ReadFile(PathOf("Saved.txt")), bytes);
}

}  // namespace
}  // namespace veltu
