/*
 * Tests the reading and writing of matrix text files. SplitLine cuts one line into fields, and
 * MatrixFileSeparator picks the separator from the first line. ParseMatrixText builds the cell
 * store, the species and site counts, and any Problem text from those fields. MatrixFileBytes
 * writes a store back by the given dimensions. ParseMatrixBytes and the chunked ReadMatrixFile
 * first choose an encoding and decode the bytes. WholeText decodes a whole file by the same rules,
 * so each chunk size can be checked against one parse of the whole text. CellsOf and StoreOf turn
 * a SparseArray into a vector of Cell values and back, which makes the expectations plain lists.
 */
#include "MatrixFile_Procedures.h"

#include <QBuffer>
#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

namespace veltu {
namespace {

// One stored cell as a value. The defaulted operator== lets EXPECT_EQ compare whole vectors of
// cells.
struct Cell {
  std::int32_t Row;
  std::int32_t Col;
  QString Text;
  bool operator==(const Cell&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print a failing cell
// as (row,col)="text" instead of raw bytes.
void PrintTo(const Cell& c, std::ostream* os) {
  *os << "(" << c.Row << "," << c.Col << ")=\"" << c.Text.toStdString() << "\"";
}

// The stored cells in key order.
std::vector<Cell> CellsOf(const SparseArray& a) {
  std::vector<Cell> out;
  for (const QString& key : a.sKeys()) {
    // Elements 1 and 2 of RowColumn are used as row and column, and element 0 is not read. The
    // text is then fetched through sValue, so the test sees what the store returns for that
    // position.
    const auto rc = a.RowColumn(key);
    out.push_back({rc[1], rc[2], a.sValue(rc[1], rc[2])});
  }
  return out;
}

// Sets each listed cell in the given order. MatrixFileBytes tests use it for stores that hold
// cells outside the dimensions they pass.
SparseArray StoreOf(const std::vector<Cell>& cells) {
  SparseArray a;
  for (const Cell& c : cells) a.sValue(c.Row, c.Col, c.Text);
  return a;
}

// SplitLine returns a store with field i at row i and column 0. A field reading "0" is not stored
// but still takes its position: "0 1 0" keeps only (1,0)="1". Empty fields are stored as "", and
// an empty line is one empty field.
TEST(SplitLine, CutsAtEverySeparator) {
  struct Case {
    const char* Name;
    QString Line;
    QString Separator;
    std::vector<Cell> Fields;
  };
  const Case cases[] = {
      {"plain fields", "Sp1 1 1", " ", {{0, 0, "Sp1"}, {1, 0, "1"}, {2, 0, "1"}}},
      {"zeros are not stored", "0 1 0", " ", {{1, 0, "1"}}},
      {"two separators give an empty field", "a,,b", ",", {{0, 0, "a"}, {1, 0, ""}, {2, 0, "b"}}},
      {"separator at start and end", "\ta\t", "\t", {{0, 0, ""}, {1, 0, "a"}, {2, 0, ""}}},
      {"empty line is one empty field", "", " ", {{0, 0, ""}}},
      {"underscore stays", "a_b _", " ", {{0, 0, "a_b"}, {1, 0, "_"}}},
      {"other separators stay in the field", "a b,c", ",", {{0, 0, "a b"}, {1, 0, "c"}}},
      {"no separator", "Species", ",", {{0, 0, "Species"}}},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE adds the case name to every failure reported in this pass of the loop.
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(CellsOf(SplitLine(c.Line, c.Separator)), c.Fields);
  }
}

// Any comma makes the comma the separator; otherwise any Tab makes it the Tab; otherwise it is a
// space. The fourth line holds a Tab before its comma and still gives a comma. The empty line
// gives a space.
TEST(MatrixFileSeparator, CommaWinsOverTabWhichWinsOverSpace) {
  EXPECT_EQ(MatrixFileSeparator(u"Species Site1 Site2"), QChar(u' '));
  EXPECT_EQ(MatrixFileSeparator(u"Species\tSite 1\tSite 2"), QChar(u'\t'));
  EXPECT_EQ(MatrixFileSeparator(u"Species,Site 1,Site 2"), QChar(u','));
  EXPECT_EQ(MatrixFileSeparator(u"Species\tSite1,Site2"), QChar(u','));
  EXPECT_EQ(MatrixFileSeparator(u""), QChar(u' '));
}

// Rows counts the species lines and Cols counts the sites; neither includes row or column 0, which
// hold the names.
struct ParseCase {
  const char* Name;
  QString Text;
  std::int32_t Rows;
  std::int32_t Cols;
  std::vector<Cell> Cells;  // every stored cell, in key order
};

// By these cases, Cols is the number of separators on the first line, so a trailing or leading
// blank adds a site. Rows counts the lines after the first until the end, a blank line, or a line
// that is exactly "Total". CR, LF and CR LF each end a line, and LF followed by CR is two ends.
// Data lines may be longer or shorter than Cols, and their extra fields are still stored: "Sp1 1 1
// 1 x" stores (1,3) and (1,4). Texts like "01" and "x" are kept as written.
TEST(ParseMatrixText, ReadsCellsAndCounts) {
  const ParseCase cases[] = {
      {"space separated with CR LF",
       "Species Site1 Site2\r\nSp1 1 0\r\nSp2 0 1\r\n\r\n",
       2, 2,
       {{0, 0, "Species"}, {0, 1, "Site1"}, {0, 2, "Site2"}, {1, 0, "Sp1"}, {1, 1, "1"},
        {2, 0, "Sp2"}, {2, 2, "1"}}},
      {"CR line ends",
       "Species Site1 Site2\rSp1 1 0\rSp2 0 1\r\r",
       2, 2,
       {{0, 0, "Species"}, {0, 1, "Site1"}, {0, 2, "Site2"}, {1, 0, "Sp1"}, {1, 1, "1"},
        {2, 0, "Sp2"}, {2, 2, "1"}}},
      {"CR LF, CR and LF mixed",
       "Species Site1 Site2\r\nSp1 1 0\rSp2 0 1\nSp3 1 1\r\n\r\n",
       3, 2,
       {{0, 0, "Species"}, {0, 1, "Site1"}, {0, 2, "Site2"}, {1, 0, "Sp1"}, {1, 1, "1"},
        {2, 0, "Sp2"}, {2, 2, "1"}, {3, 0, "Sp3"}, {3, 1, "1"}, {3, 2, "1"}}},
      {"LF then CR is two line ends, with an empty line that ends the species",
       "Species A B\nSp1 1 0\n\rSp2 0 1\n",
       1, 2,
       {{0, 0, "Species"}, {0, 1, "A"}, {0, 2, "B"}, {1, 0, "Sp1"}, {1, 1, "1"}}},
      {"one species", "Species A B\nSp1 1 1\n", 1, 2,
       {{0, 0, "Species"}, {0, 1, "A"}, {0, 2, "B"}, {1, 0, "Sp1"}, {1, 1, "1"}, {1, 2, "1"}}},
      {"one site", "Species A\rSp1 1\rSp2 0\r", 2, 1,
       {{0, 0, "Species"}, {0, 1, "A"}, {1, 0, "Sp1"}, {1, 1, "1"}, {2, 0, "Sp2"}}},
      {"LF line ends and no line end at the close",
       "Species Site1 Site2\nSp1 1 0\nSp2 0 1",
       2, 2,
       {{0, 0, "Species"}, {0, 1, "Site1"}, {0, 2, "Site2"}, {1, 0, "Sp1"}, {1, 1, "1"},
        {2, 0, "Sp2"}, {2, 2, "1"}}},
      {"comma separated",
       "Species,Site 1,Site 2\nSp 1,1,0\nSp2,1,1\n",
       2, 2,
       {{0, 0, "Species"}, {0, 1, "Site 1"}, {0, 2, "Site 2"}, {1, 0, "Sp 1"}, {1, 1, "1"},
        {2, 0, "Sp2"}, {2, 1, "1"}, {2, 2, "1"}}},
      {"Tab separated",
       "Species\tSite 1\tSite 2\r\nSp1\t0\t1\r\nSp2\t1\t0\r\n",
       2, 2,
       {{0, 0, "Species"}, {0, 1, "Site 1"}, {0, 2, "Site 2"}, {1, 0, "Sp1"}, {1, 2, "1"},
        {2, 0, "Sp2"}, {2, 1, "1"}}},
      {"comma wins over a Tab on the first line",
       "Species\tA,B,C\nSp1,1,1\nSp2\t1,0,1\n",
       2, 2,
       {{0, 0, "Species\tA"}, {0, 1, "B"}, {0, 2, "C"}, {1, 0, "Sp1"}, {1, 1, "1"}, {1, 2, "1"},
        {2, 0, "Sp2\t1"}, {2, 2, "1"}}},
      {"a separator at the end of the first line counts one more site",
       "Species A B \nSp1 1 0 1\nSp2 0 1 1\n",
       2, 3,
       {{0, 0, "Species"}, {0, 1, "A"}, {0, 2, "B"}, {0, 3, ""}, {1, 0, "Sp1"}, {1, 1, "1"},
        {1, 3, "1"}, {2, 0, "Sp2"}, {2, 2, "1"}, {2, 3, "1"}}},
      {"two separators in a row give an empty cell",
       "Species A B\nSp1 1  \nSp2 0 1\n",
       2, 2,
       {{0, 0, "Species"}, {0, 1, "A"}, {0, 2, "B"}, {1, 0, "Sp1"}, {1, 1, "1"}, {1, 2, ""},
        {1, 3, ""}, {2, 0, "Sp2"}, {2, 2, "1"}}},
      {"long and short data lines",
       "Species A B\nSp1 1 1 1 x\nSp10\n1\n",
       3, 2,
       {{0, 0, "Species"}, {0, 1, "A"}, {0, 2, "B"}, {1, 0, "Sp1"}, {1, 1, "1"}, {1, 2, "1"},
        {1, 3, "1"}, {1, 4, "x"}, {2, 0, "Sp10"}, {3, 0, "1"}}},
      {"a line reading Total ends the species",
       "Species A B\nSp1 1 0\nSp2 0 1\nTotal\nSp3 1 1\n",
       2, 2,
       {{0, 0, "Species"}, {0, 1, "A"}, {0, 2, "B"}, {1, 0, "Sp1"}, {1, 1, "1"},
        {2, 0, "Sp2"}, {2, 2, "1"}}},
      {"a line reading Total 10 is a species",
       "Species A B\nSp1 1 0\nSp2 0 1\nTotal 10\n",
       3, 2,
       {{0, 0, "Species"}, {0, 1, "A"}, {0, 2, "B"}, {1, 0, "Sp1"}, {1, 1, "1"},
        {2, 0, "Sp2"}, {2, 2, "1"}, {3, 0, "Total"}, {3, 1, "10"}}},
      {"a blank line ends the species",
       "Species A B\r\nSp1 1 0\r\nSp2 0 1\r\n\r\nSp3 1 1\r\n",
       2, 2,
       {{0, 0, "Species"}, {0, 1, "A"}, {0, 2, "B"}, {1, 0, "Sp1"}, {1, 1, "1"},
        {2, 0, "Sp2"}, {2, 2, "1"}}},
      {"underscores stay and other texts are kept",
       "Species Site_1 _\nSp_1 1 x\nSp2 0 01\n",
       2, 2,
       {{0, 0, "Species"}, {0, 1, "Site_1"}, {0, 2, "_"}, {1, 0, "Sp_1"}, {1, 1, "1"},
        {1, 2, "x"}, {2, 0, "Sp2"}, {2, 2, "01"}}},
      // The first line's leading blank is counted like any other separator.
      {"a leading blank on the first line is a separator",
       " A B\nSp1 1 0\nSp2 0 1\n",
       2, 2,
       {{0, 0, ""}, {0, 1, "A"}, {0, 2, "B"}, {1, 0, "Sp1"}, {1, 1, "1"}, {2, 0, "Sp2"},
        {2, 2, "1"}}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const MatrixTextFile file = ParseMatrixText(c.Text);
    // A reported problem stops this case's remaining checks and prints the message.
    ASSERT_TRUE(file.Problem.isEmpty()) << file.Problem.toStdString();
    EXPECT_EQ(file.Rows, c.Rows);
    EXPECT_EQ(file.Cols, c.Cols);
    EXPECT_EQ(CellsOf(file.Cells), c.Cells);
  }
}

// Ties the parser to SplitLine. Each line i is split on its own, and field k of that line must
// appear at row i, column k, with the same drops of "0" and the same empty fields.
TEST(ParseMatrixText, PlacesFieldsAsSplitLineCutsThem) {
  const QString lines[] = {"Species,A,,B,", "Sp1,1,0,,1,x", ",0,1", "0,,0"};
  const MatrixTextFile file = ParseMatrixText(lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" +
                                              lines[3] + "\n");
  ASSERT_TRUE(file.Problem.isEmpty());
  std::vector<Cell> expected;
  for (std::int32_t i = 0; i < 4; ++i)
    for (const Cell& f : CellsOf(SplitLine(lines[i], ",")))
      expected.push_back({i, f.Row, f.Text});
  EXPECT_EQ(CellsOf(file.Cells), expected);
}

// Each refusal is "Error 07: Error opening file. " followed by a detail. Species and site counts
// must each lie in 1 to 32767. A file that stops after its first line gets its own detail, apart
// from one with zero species.
TEST(ParseMatrixText, RefusesWhatTheGridCannotHold) {
  struct Case {
    const char* Name;
    QString Text;
    const char* Detail;
  };
  // "Species" followed by 32768 blanks holds 32768 separators, so 32768 sites, one past the top.
  const QString tooManySites = "Species" + QString(32768, u' ') + "\nSp1 1\nSp2 1\n";
  QString tooManySpecies = "Species A B\n";
  // Adds 32768 species lines after the header, one past the top.
  for (int i = 0; i < 32768; ++i) tooManySpecies += "Sp 1 0\n";
  const Case cases[] = {
      {"empty file", "", "The file is empty."},
      {"only a first line", "Species A B", "The file ends after its first line."},
      {"only a first line and its line end", "Species A B\r\n",
       "The file ends after its first line."},
      {"only a first line and a CR", "Species A B\r", "The file ends after its first line."},
      {"no species line", "Species A B\n\nSp1 1 1\n",
       "Number of species in the file: 0. A matrix needs 1 to 32767 species."},
      {"too many species", tooManySpecies,
       "Number of species in the file: 32768. A matrix needs 1 to 32767 species."},
      {"no separator on the first line", "Species\nSp1 1\nSp2 1\n",
       "Number of sites in the file: 0. A matrix needs 1 to 32767 sites."},
      {"an empty first line", "\nSp1 1\nSp2 1\n",
       "Number of sites in the file: 0. A matrix needs 1 to 32767 sites."},
      {"too many sites", tooManySites,
       "Number of sites in the file: 32768. A matrix needs 1 to 32767 sites."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const MatrixTextFile file = ParseMatrixText(c.Text);
    EXPECT_EQ(file.Problem, QString("Error 07: Error opening file. ") + c.Detail);
  }
}

// Both counts may reach 32767. Each data line here is just "1", yet each still counts as a
// species. In "S A B" the two blanks give 2 sites, so two one-field lines make a 2 by 2 matrix.
TEST(ParseMatrixText, AcceptsTheLargestCounts) {
  const QString manySites = "Species" + QString(32767, u' ') + "\n1\n1\n";
  QString manySpecies = "Species A B\n";
  for (int i = 0; i < 32767; ++i) manySpecies += "1\n";
  struct Case {
    const char* Name;
    QString Text;
    std::int32_t Rows;
    std::int32_t Cols;
  };
  const Case cases[] = {{"32767 sites", manySites, 2, 32767},
                        {"32767 species", manySpecies, 32767, 2},
                        {"two by two", "S A B\n1\n1\n", 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const MatrixTextFile file = ParseMatrixText(c.Text);
    EXPECT_TRUE(file.Problem.isEmpty()) << file.Problem.toStdString();
    EXPECT_EQ(file.Rows, c.Rows);
    EXPECT_EQ(file.Cols, c.Cols);
  }
}

// Only rows 0 to rows and columns 0 to cols are written, so (0,3) and (3,0) are dropped. Spaces in
// texts become "_". A cell that was never set is written as "0", while the stored empty (2,1)
// writes nothing between its two blanks. Lines end in CR LF, and one more CR LF closes the file.
TEST(MatrixFileBytes, WritesByTheGivenDimensions) {
  const SparseArray cells = StoreOf({{0, 0, "Species"},
                                     {0, 1, "Site 1"},
                                     {0, 2, "Last site"},
                                     {0, 3, "beyond"},
                                     {1, 0, "Sp 1"},
                                     {1, 1, "1"},
                                     {1, 2, "a b"},
                                     {2, 1, ""},
                                     {2, 2, "1"},
                                     {3, 0, "beyond"}});
  EXPECT_EQ(MatrixFileBytes(cells, 2, 2),
            QByteArray("Species Site_1 Last_site\r\n"
                       "Sp_1 1 a_b\r\n"
                       "0  1\r\n"
                       "\r\n"));
  // An empty store at 1 by 1 writes rows 0 and 1 over columns 0 and 1, all unset, so each field is
  // "0".
  EXPECT_EQ(MatrixFileBytes(SparseArray(), 1, 1), QByteArray("0 0\r\n0 0\r\n\r\n"));
}

// The grid holds a spaced caption, spaced site and species names, random 0 and 1 cells, and a last
// column that mixes "1" with a spaced text. It is written at 20 by 20 and read back.
TEST(MatrixFileBytes, RoundTripsATwentyByTwentyMatrix) {
  SparseArray cells;
  cells.sValue(0, 0, "Corner caption");
  for (std::int32_t j = 1; j <= 20; ++j) cells.sValue(0, j, QString("Site %1 name").arg(j));
  // A fixed seed gives the same grid on every run, since the standard defines mt19937's output for
  // a seed.
  std::mt19937 random(7);
  for (std::int32_t i = 1; i <= 20; ++i) {
    cells.sValue(i, 0, QString("Species %1").arg(i));
    for (std::int32_t j = 1; j <= 19; ++j)
      cells.sValue(i, j, random() % 2 == 0 ? "1" : "0");
    cells.sValue(i, 20, i % 3 == 0 ? "1" : "odd cell");
  }

  const MatrixTextFile file = ParseMatrixBytes(MatrixFileBytes(cells, 20, 20));
  ASSERT_TRUE(file.Problem.isEmpty()) << file.Problem.toStdString();
  EXPECT_EQ(file.Rows, 20);
  EXPECT_EQ(file.Cols, 20);
  std::vector<Cell> expected;
  for (std::int32_t i = 0; i <= 20; ++i)
    for (std::int32_t j = 0; j <= 20; ++j)
      if (cells.sValue(i, j) != "0") expected.push_back({i, j, QString(cells.sValue(i, j)).replace(' ', '_')});
  EXPECT_EQ(CellsOf(file.Cells), expected);
}

// The writer encodes with the system encoder, and ParseMatrixBytes reads those bytes back to the
// same non-ASCII name.
TEST(MatrixFileBytes, UsesTheSystemCodePageBothWays) {
  const SparseArray cells = StoreOf({{0, 0, QString::fromUtf8("Espèce")}, {1, 1, "1"}, {2, 2, "1"}});
  const QByteArray bytes = MatrixFileBytes(cells, 2, 2);
  QStringEncoder encoder(QStringEncoder::System);
  const QByteArray firstLine = encoder.encode(QString::fromUtf8("Espèce 0 0\r\n"));
  EXPECT_TRUE(bytes.startsWith(firstLine));
  const MatrixTextFile file = ParseMatrixBytes(bytes);
  ASSERT_TRUE(file.Problem.isEmpty());
  EXPECT_EQ(file.Cells.sValue(0, 0), QString::fromUtf8("Espèce"));
}

// MatrixNameFromPath removes every lower-case ".txt" from the file's own name, even inside it
// ("my.txtnotes" gives "mynotes"), and leaves folders alone. MatrixSavePath puts exactly one
// ".txt" on that name. ".TXT" does not match, so "Data.TXT" saves as "Data.TXT.txt". The third
// check shows that the name survives the trip through the save path.
TEST(MatrixNames, NameAndSavePathLoseEveryDotTxtOfTheFileNameButNotOfItsFolders) {
  struct Case {
    QString Path;
    QString Name;
    QString SavePath;
  };
  const Case cases[] = {
      {"/home/u/Data.txt", "Data", "/home/u/Data.txt"},
      {"/home/u/Data", "Data", "/home/u/Data.txt"},
      {"/home/u/Data.TXT", "Data.TXT", "/home/u/Data.TXT.txt"},
      {"/home/u/a.txt.txt", "a", "/home/u/a.txt"},
      {"/home/u/my.txtnotes", "mynotes", "/home/u/mynotes.txt"},
      {"/home/old.txt files/Data", "Data", "/home/old.txt files/Data.txt"},
      {"/home/proj.txt.d/out", "out", "/home/proj.txt.d/out.txt"},
      {"/home/proj.txt.d/a.txt", "a", "/home/proj.txt.d/a.txt"},
      {"Data.txt", "Data", "Data.txt"},
      {"/home/u/.txt", "", "/home/u/.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path.toStdString());
    EXPECT_EQ(MatrixNameFromPath(c.Path), c.Name);
    EXPECT_EQ(MatrixSavePath(c.Path), c.SavePath);
    EXPECT_EQ(MatrixNameFromPath(MatrixSavePath(c.Path)), c.Name);
  }
  // A cancelled dialog gives nothing to write.
  EXPECT_EQ(MatrixSavePath(""), "");
  // A bare ".txt" gives no path, while "/home/u/.txt" above keeps its path.
  EXPECT_EQ(MatrixSavePath(".txt"), "");
}

// Surrounding blanks are trimmed, and halves round to the even neighbour: 2.5 gives 2, 3.5 gives
// 4. Negative numbers are accepted. Anything above 2147483647, letters, trailing letters or an
// empty box give no count.
TEST(DimensionBoxCount, RoundsHalvesToEvenAndRefusesNonNumbers) {
  const std::pair<QString, std::optional<std::int32_t>> cases[] = {
      {"20", 20},       {" 7 ", 7},           {"2.5", 2},         {"3.5", 4},
      {"-1", -1},       {"2147483647", 2147483647}, {"2147483648", std::nullopt},
      {"abc", std::nullopt}, {"", std::nullopt}, {"12abc", std::nullopt},
  };
  for (const auto& [text, count] : cases) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(DimensionBoxCount(text), count);
  }
}

// The text as UTF-16 bytes behind their byte order mark, as a spreadsheet
// writes "Unicode text".
QByteArray Utf16Bytes(const QString& text, bool bigEndian) {
  // FE FF marks big endian and FF FE little endian. Each QChar is one UTF-16 code unit, so a
  // surrogate pair is written as two units in the chosen byte order.
  QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
  for (const QChar ch : text) {
    const char high = static_cast<char>(ch.unicode() >> 8);
    const char low = static_cast<char>(ch.unicode() & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// Every case must give the same cells. The encoding comes from a UTF-16 mark, from valid UTF-8
// with or without its mark, or else from Windows-1252.
TEST(ParseMatrixBytes, ReadsEachEncoding) {
  const std::vector<Cell> names = {
      {0, 0, "Espèce"}, {0, 1, "Étang"}, {0, 2, "Forêt"}, {1, 0, "Sp1"}, {1, 1, "1"},
      {2, 0, "Sp2"},    {2, 2, "1"}};
  const QString utf8Text = "Espèce Étang Forêt\r\nSp1 1 0\r\nSp2 0 1\r\n\r\n";
  const QString tabText = "Espèce\tÉtang\tForêt\r\nSp1\t1\t0\r\nSp2\t0\t1\r\n";

  QByteArray c1Bytes;  // 0x80 to 0x9F
  for (int b = 0x80; b < 0xA0; ++b) c1Bytes += static_cast<char>(b);
  // As Windows-1252 maps them; 0x81, 0x8D, 0x8F, 0x90 and 0x9D keep their values.
  const QString c1Text = QStringLiteral(
      "\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D"
      "\u017D\u008F\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A"
      "\u0153\u009D\u017E\u0178");
  // The expected text takes each byte as the code point of the same value.
  QByteArray latinBytes;  // 0xA0 to 0xFF, read as Latin-1
  QString latinText;
  for (int b = 0xA0; b <= 0xFF; ++b) {
    latinBytes += static_cast<char>(b);
    latinText += QChar(b);
  }

  struct Case {
    const char* Name;
    QByteArray Bytes;
    std::vector<Cell> Cells;
  };
  const Case cases[] = {
      {"UTF-8", utf8Text.toUtf8(), names},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + utf8Text.toUtf8(), names},
      {"Windows-1252", "Esp\xE8" "ce \xC9tang For\xEAt\r\nSp1 1 0\r\nSp2 0 1\r\n\r\n", names},
      {"Windows-1252 ending in a byte that opens a UTF-8 sequence",
       "Species A B\r\nSp1 1 Caf\xE9",
       {{0, 0, "Species"}, {0, 1, "A"}, {0, 2, "B"}, {1, 0, "Sp1"}, {1, 1, "1"},
        {1, 2, "Café"}}},
      {"Windows-1252 from 0x80 to 0x9F, unassigned bytes included",
       "Species " + c1Bytes + "\r\nSp1 1\r\n",
       {{0, 0, "Species"}, {0, 1, c1Text}, {1, 0, "Sp1"}, {1, 1, "1"}}},
      {"Windows-1252 from 0xA0 to 0xFF",
       "Species " + latinBytes + "\r\nSp1 1\r\n",
       {{0, 0, "Species"}, {0, 1, latinText}, {1, 0, "Sp1"}, {1, 1, "1"}}},
      {"UTF-16 little endian, Tab separated", Utf16Bytes(tabText, false), names},
      {"UTF-16 big endian, Tab separated", Utf16Bytes(tabText, true), names},
      // The mark names the encoding: a stray byte after it is replaced, as
      // UTF-8 readers do, instead of turning every other name into 1252.
      {"UTF-8 byte order mark with a stray byte",
       "\xEF\xBB\xBF" "Espèce A\r\nSp\xE9 1\r\n",
       {{0, 0, "Espèce"}, {0, 1, "A"}, {1, 0, QStringLiteral("Sp\uFFFD")}, {1, 1, "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const MatrixTextFile file = ParseMatrixBytes(c.Bytes);
    ASSERT_TRUE(file.Problem.isEmpty()) << file.Problem.toStdString();
    EXPECT_EQ(CellsOf(file.Cells), c.Cells);
  }
}

// The text of a whole file decoded at once, by the rules the reader keeps:
// the yardstick for reading it a chunk at a time.
QString WholeText(const QByteArray& bytes) {
  using Flag = QStringDecoder::Flag;
  // UTF-16 is chosen only by its mark. The decoder is built without ConvertInitialBom, so the
  // leading mark is dropped from the text.
  if (bytes.startsWith("\xFF\xFE"))
    return QStringDecoder(QStringDecoder::Utf16LE, Flag::Stateless).decode(bytes);
  if (bytes.startsWith("\xFE\xFF"))
    return QStringDecoder(QStringDecoder::Utf16BE, Flag::Stateless).decode(bytes);
  QStringDecoder utf8(QStringDecoder::Utf8, Flag::Stateless);
  const QString text = utf8.decode(bytes);
  // Text that decodes as UTF-8 without error is kept. Text that opens with the UTF-8 mark is also
  // kept, with its replacement characters. Only other files fall through to the byte-by-byte
  // mapping.
  if (!utf8.hasError() || bytes.startsWith("\xEF\xBB\xBF")) return text;
  static constexpr char16_t kC1[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  QString windows1252;
  for (const char b : bytes) {
    const auto byte = static_cast<unsigned char>(b);
    // Bytes 0x80 to 0x9F are looked up in kC1. Every other byte becomes the code point of the same
    // value, so 0xE9 gives U+00E9.
    windows1252 += QChar(byte >= 0x80 && byte < 0xA0 ? kC1[byte - 0x80] : char16_t{byte});
  }
  return windows1252;
}

// The buffer must be open before ReadMatrixFile gets it. The default memoryAtHand of UINT64_MAX
// leaves the memory check no bound to meet in these tests.
MatrixTextFile ReadInChunks(const QByteArray& bytes, qsizetype chunkBytes,
                            std::uint64_t memoryAtHand = UINT64_MAX) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return ReadMatrixFile(buffer, memoryAtHand, chunkBytes);
}

void ExpectSameFile(const MatrixTextFile& read, const MatrixTextFile& whole) {
  // Problems are compared as std::string so that a mismatch prints readable text.
  EXPECT_EQ(read.Problem.toStdString(), whole.Problem.toStdString());
  EXPECT_EQ(read.Rows, whole.Rows);
  EXPECT_EQ(read.Cols, whole.Cols);
  EXPECT_EQ(CellsOf(read.Cells), CellsOf(whole.Cells));
}

// Every chunk size cuts the file somewhere else: between the CR and the LF of
// a line end, inside a UTF-8 sequence, between the two halves of a UTF-16
// surrogate pair, or before the one byte that makes a file Windows-1252.
TEST(ReadMatrixFile, ReadsAsTheWholeTextAtEveryChunkSize) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // a surrogate pair in UTF-16
  const QString names = "Espèce Étang €uro " + emoji + "\r\nSp1 1 0 1\r\nSp2 0 1 1\r\n\r\n";
  const QString tabNames = "Espèce\tÉtang\t" + emoji + "\r\nSp1\t1\t0\r\nSp2\t0\t1\r\n";
  struct Case {
    const char* Name;
    QByteArray Bytes;
    // One cell that shows the point, read whole.
    std::int32_t Row;
    std::int32_t Col;
    QString Text;
  };
  const Case cases[] = {
      {"CR LF line ends", "Species A B\r\nSp1 1 0\r\nSp2 0 1\r\n\r\n", 2, 2, "1"},
      {"CR line ends", "Species A B\rSp1 1 0\rSp2 0 1\r\r", 2, 0, "Sp2"},
      {"LF then CR, an empty line between", "Species A B\nSp1 1 0\n\rSp2 0 1\n", 2, 0, "0"},
      {"UTF-8 of two, three and four bytes", names.toUtf8(), 0, 3, emoji},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + names.toUtf8(), 0, 0, "Espèce"},
      {"a zero-width no-break space after the first line",
       "Species A B\r\n\xEF\xBB\xBFSp1 1 0\r\nSp2 0 1\r\n", 1, 0, QStringLiteral("\uFEFFSp1")},
      {"valid UTF-8 until the last byte, so Windows-1252 throughout",
       "Esp\xC3\xA8"
       "ce A B\r\nSp1 1 0\r\nSp2 0 Caf\xE9",
       0, 0, QStringLiteral("Esp\u00C3\u00A8ce")},
      {"UTF-8 byte order mark with a sequence cut short at the end",
       "\xEF\xBB\xBFSpecies A B\r\nSp1 1 0\r\nSp2 0 1\xE2\x82", 2, 2,
       QStringLiteral("1\uFFFD\uFFFD")},
      {"UTF-16 little endian", Utf16Bytes(tabNames, false), 0, 2, emoji},
      {"UTF-16 big endian", Utf16Bytes(tabNames, true), 0, 2, emoji},
      {"UTF-16 with an odd byte at the end", Utf16Bytes("S\tA\tB\r\nSp1\t1\t0", false) + "x", 1, 2,
       QStringLiteral("0\uFFFD")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The named cell is checked on the whole-text parse first, so each case is known to show its
    // point before the chunked reads are compared with it.
    const MatrixTextFile whole = ParseMatrixText(WholeText(c.Bytes));
    ASSERT_TRUE(whole.Problem.isEmpty()) << whole.Problem.toStdString();
    EXPECT_EQ(whole.Cells.sValue(c.Row, c.Col), c.Text);
    ExpectSameFile(ParseMatrixBytes(c.Bytes), whole);
    // Chunk sizes run from 1 to one past the file's length, so a read of the whole file in one
    // chunk is covered too.
    for (qsizetype chunk = 1; chunk <= c.Bytes.size() + 1; ++chunk) {
      SCOPED_TRACE(chunk);
      ExpectSameFile(ReadInChunks(c.Bytes, chunk), whole);
    }
  }
}

// Random files, in every encoding and mostly malformed, read in random
// chunks as their whole text reads.
TEST(ReadMatrixFile, RandomFilesReadInChunksAsTheirWholeText) {
  // A fixed seed makes each failing file reproducible, and the trace prints it in hex.
  std::mt19937 random(20241213);
  const char bytes8[] = {'0',    '1',    ' ',    ',',    '\t',   '\n',   '\r',   'a',
                         '\xC3', '\xA9', '\xE2', '\x82', '\xAC', '\xF0', '\x9F', '\x98',
                         '\xEF', '\xBB', '\xBF', '\xFF', '\xC0', '\x80', '\xED', '\xA0'};
  const char16_t units[] = {u'0', u'1', u' ',   u'\t',  u'\n', u'\r',
                            u'a', 0xE9, 0xD83D, 0xDE00, 0xFEFF};
  for (int n = 0; n < 3000; ++n) {
    QByteArray bytes;
    const int size = static_cast<int>(random() % 60);
    // With n % 4, case 0 writes a UTF-8 mark and falls through to the random bytes of case 1.
    // Cases 2 and 3 write UTF-16 little and big endian, and about one in three gets an odd
    // trailing byte.
    switch (n % 4) {
      case 0:
        bytes = "\xEF\xBB\xBF";
        [[fallthrough]];
      case 1:
        for (int i = 0; i < size; ++i) bytes += bytes8[random() % sizeof(bytes8)];
        break;
      default: {
        QString text;
        for (int i = 0; i < size; ++i) text += QChar(units[random() % std::size(units)]);
        bytes = Utf16Bytes(text, n % 4 == 3);
        if (random() % 3 == 0) bytes += 'x';
      }
    }
    // Chunks of 1 to 8 bytes cut the file at many places.
    const qsizetype chunk = 1 + static_cast<qsizetype>(random() % 8);
    SCOPED_TRACE(bytes.toHex().toStdString() + " in chunks of " + std::to_string(chunk));
    ExpectSameFile(ReadInChunks(bytes, chunk), ParseMatrixText(WholeText(bytes)));
  }
}

// Random files, most of them malformed, never fail the reader, and what it
// accepts lies within the counts the grid holds.
TEST(ParseMatrixBytes, SurvivesRandomBytes) {
  // When a file is accepted, both counts must lie in 1 to 32767. Otherwise the problem must carry
  // the Error 07 prefix.
  std::mt19937 random(20240601);
  const char alphabet[] = {'0', '1', ' ', ',', '\t', '\n', '\r', '_', 'a', '\0'};
  for (int n = 0; n < 2000; ++n) {
    QByteArray bytes;
    const int size = static_cast<int>(random() % 80);
    for (int i = 0; i < size; ++i)
      bytes += random() % 4 == 0 ? static_cast<char>(random() % 256)
                                 : alphabet[random() % sizeof(alphabet)];
    SCOPED_TRACE(bytes.toHex().toStdString());
    const MatrixTextFile file = ParseMatrixBytes(bytes);
    if (file.Problem.isEmpty()) {
      EXPECT_GE(file.Rows, 1);
      EXPECT_LE(file.Rows, 32767);
      EXPECT_GE(file.Cols, 1);
      EXPECT_LE(file.Cols, 32767);
    } else {
      EXPECT_TRUE(file.Problem.startsWith("Error 07: Error opening file."));
    }
  }
}

}  // namespace
}  // namespace veltu
