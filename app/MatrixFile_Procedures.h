#pragma once

#include "SparseArray.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

class QIODevice;

#include <cstdint>
#include <optional>

namespace veltu {

class frmMain;

// File > Open Matrix... and File > Save Matrix...
void OpenMatrixFile(frmMain& main);
void SaveMatrixFile(frmMain& main);

// Cuts a line into its fields at every occurrence of the one-character
// separator: n separators give n + 1 fields, field k stored at (k, 0). As in
// every SparseArray, a field "0" is not stored; an empty field is.
SparseArray SplitLine(const QString& line, const QString& separator);

// The separator a matrix file uses, chosen by its first line: the comma when
// the line holds one, else the Tab when it holds one, else the space.
QChar MatrixFileSeparator(QStringView firstLine);

// A matrix file read into cells: row 0 the corner caption and site names,
// column 0 the species names. Problem is empty when the file was read, and
// otherwise holds the whole message to show (Cells, Rows and Cols are then
// meaningless).
struct MatrixTextFile {
  SparseArray Cells;
  std::int32_t Rows = 0;  // species lines
  std::int32_t Cols = 0;  // separators on the first line
  QString Problem;
};

// Reads the decoded text of a matrix file. Lines end with CR LF, LF or CR.
MatrixTextFile ParseMatrixText(QStringView text);

// Reads the bytes of a matrix file: as UTF-16 when they open with its byte
// order mark (little or big endian); else as UTF-8, the system's encoding,
// when they are valid in it or open with its byte order mark; else as
// Windows-1252, the code page that files written on other desktops most often
// use, one character a byte (its five unassigned bytes 0x81, 0x8D, 0x8F, 0x90
// and 0x9D as the characters of the same values).
MatrixTextFile ParseMatrixBytes(const QByteArray& bytes);

// The bytes a matrix file is read in at a time.
constexpr qsizetype kMatrixFileChunk = qsizetype{1} << 16;

// Reads a matrix file, as ParseMatrixBytes reads its bytes, from the start of
// a device that can seek (a file or a buffer), chunkBytes at a time. The file
// is never held whole: it is read once to choose its encoding (unless it opens
// with a byte order mark), once to count its lines and cells, and once more to
// store them, line by line. Before anything is stored, a file whose reading
// buffers and cells would need more than memoryAtHand bytes is refused (Problem
// says how much it needs), and so is a line too long for the buffers.
MatrixTextFile ReadMatrixFile(QIODevice& in, std::uint64_t memoryAtHand = UINT64_MAX,
                              qsizetype chunkBytes = kMatrixFileChunk);

// Writes a matrix file holding rows 0 to rows and columns 0 to cols of cells
// to out, as MatrixFileBytes gives it. False when a write fails; what was
// written until then stays.
bool WriteMatrixFile(const SparseArray& cells, std::int32_t rows, std::int32_t cols,
                     QIODevice& out);

// The bytes of a matrix file holding rows 0 to rows and columns 0 to cols of
// cells: fields parted by one space; the blanks around a data cell's text
// left out; every other space, Tab, comma, CR and LF inside a field written as
// "_", and so is a zero-width no-break space opening the file (a reader drops
// it as a byte order mark); unstored cells as "0"; a field "0" added at the
// end of a species line that holds no 0 or 1 at all; CR LF line ends, one
// empty line at the end; encoded in UTF-8 (the system encoding Qt writes on
// every locale). Such a file reads back as the same cells, but for the
// blanks around data cells, which a Run trims anyway.
QByteArray MatrixFileBytes(const SparseArray& cells, std::int32_t rows, std::int32_t cols);

// The name a matrix goes by: the path's file name with every ".txt" taken out
// (the comparison is case-sensitive).
QString MatrixNameFromPath(const QString& path);

// The path a save writes to: the chosen path with every ".txt" taken out of
// its file's name, not of its folders, and ".txt" put at the end. The empty
// text when nothing but ".txt" would be left, as when the dialog was
// cancelled.
QString MatrixSavePath(const QString& chosen);

// A dimension box's text as a count: a number with "." as the decimal point,
// halves to the even neighbour; nothing when the text is no number or leaves
// the 32-bit range.
std::optional<std::int32_t> DimensionBoxCount(const QString& text);

}  // namespace veltu
