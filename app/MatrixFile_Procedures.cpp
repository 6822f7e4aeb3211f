#include "MatrixFile_Procedures.h"

#include "CheckedMath.h"
#include "Comdlg_Function.h"
#include "Grid.h"
#include "NumberText.h"
#include "SaveFile.h"
#include "frmMain.h"
#include "platform/Platform.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <utility>

namespace veltu {

namespace {

const QString kTxt = QStringLiteral(".txt");
// The grid holds a matrix of one species or one site, so such a file opens;
// a Run refuses it with its own message.
constexpr std::int32_t kFewestCount = 1;
constexpr std::int32_t kMostCount = 32767;

const QString kOpenError = QStringLiteral("Error 07: Error opening file.");
const QString kWriteError = QStringLiteral("Error 08: Error writing file");

void ShowError(frmMain& main, const QString& text) {
  main.GetPlatform().Messages.Show(&main, text, QStringLiteral("Veltu Error"),
                                   MessageBoxes::Buttons::Ok);
}

QString MatrixTitle(const frmMain& main, const QString& name) {
  return QStringLiteral("Presence-Absence Matrix: ") + name + QStringLiteral(" [") +
         main.txtRows->text() + QStringLiteral("x") + main.txtCols->text() + QStringLiteral("]");
}

// The matrix now goes by the file opened or saved at path: its name for the
// title and the next save, the file's own name for the report.
void TakeMatrixFile(frmMain& main, const QString& path) {
  const QString name = MatrixNameFromPath(path);
  main.State().Settings.MatrixName = name.toStdString();
  main.State().Settings.MatrixFileName = QFileInfo(path).fileName().toStdString();
  main.lbl1->setText(MatrixTitle(main, name));
}

QString OpenProblem(const QString& detail) {
  return kOpenError + u' ' + detail;
}

QString MemoryProblem(std::uint64_t need, std::uint64_t atHand) {
  constexpr std::uint64_t kMegabyte = 1 << 20;
  return OpenProblem(QStringLiteral("Opening it needs about %1 MB of memory, more than the %2 MB "
                                    "at hand.")
                         .arg((need + kMegabyte - 1) / kMegabyte)
                         .arg(atHand / kMegabyte));
}

// Why a read ended before the file did: the whole message to show.
struct ReadStop {
  QString Problem;
};

// A text in pieces, from its start again after Rewind.
class TextSource {
 public:
  virtual ~TextSource() = default;
  // Appends the next piece to text (possibly nothing, when a chunk held only
  // part of a character); false at the end. Throws ReadStop.
  virtual bool Append(QString& text) = 0;
  virtual void Rewind() = 0;
  // The most characters one piece adds, and the bytes the source itself holds.
  virtual qsizetype PieceChars() const = 0;
  virtual qsizetype HeldBytes() const = 0;
};

// Walks the lines of a text read in pieces; a line ends at CR LF, at LF alone
// or at CR alone (as older Mac editors wrote). A text that ends with a line end
// has no empty line after it. Only the line being read and a piece are held,
// and a line whose buffer would take more than the memory at hand is refused
// before it grows.
class LineReader {
 public:
  LineReader(TextSource& source, std::uint64_t memoryAtHand)
      : mSource(source), mMemoryAtHand(memoryAtHand) {}

  // The next line, valid until the next call; false at the end of the text.
  bool Next(QStringView& line) {
    for (;;) {
      const qsizetype end = std::min(Following(u'\n', mNextLf), Following(u'\r', mNextCr));
      // A CR that ends the text held so far may be the first half of a CR LF.
      const bool open = end == mText.size() || (mText[end] == u'\r' && end + 1 == mText.size());
      if (open && !mAtEnd) {
        Fill();
        continue;
      }
      if (mPos >= mText.size()) return false;
      line = QStringView(mText).sliced(mPos, end - mPos);
      mLongest = std::max(mLongest, line.size());
      mPos = end;
      if (mPos < mText.size()) {
        const bool crLf =
            mText[mPos] == u'\r' && mPos + 1 < mText.size() && mText[mPos + 1] == u'\n';
        mPos += crLf ? 2 : 1;
      }
      return true;
    }
  }

  void Rewind() {
    mSource.Rewind();
    mText.resize(0);
    mPos = mNextLf = mNextCr = 0;
    mAtEnd = false;
  }

  // The characters of the longest line read so far.
  qsizetype Longest() const { return mLongest; }

  // What the buffers take while a line of lineChars characters is read: the
  // source's own bytes, and the line with a piece behind it in UTF-16, up to
  // twice over as the text grows.
  std::uint64_t BufferBytes(qsizetype lineChars) const {
    return static_cast<std::uint64_t>(mSource.HeldBytes()) +
           4 * static_cast<std::uint64_t>(lineChars + mSource.PieceChars());
  }

 private:
  // Drops the lines read and appends the next piece.
  void Fill() {
    mText.remove(0, mPos);
    mNextLf = std::max<qsizetype>(mNextLf - mPos, 0);
    mNextCr = std::max<qsizetype>(mNextCr - mPos, 0);
    mPos = 0;
    const std::uint64_t need = BufferBytes(mText.size());
    if (need > mMemoryAtHand) throw ReadStop{MemoryProblem(need, mMemoryAtHand)};
    if (!mSource.Append(mText)) mAtEnd = true;
  }

  // The position of the next ch at or after the reader's, or the text's end.
  // No ch lies between the reader and next, so each search starts where the
  // last one stopped, and a text without one of the two characters is not
  // scanned again for every line, nor for every piece of a long line.
  qsizetype Following(char16_t ch, qsizetype& next) const {
    if (next < mPos) next = mPos;
    if (next < mText.size() && mText[next] != ch) {
      next = QStringView(mText).indexOf(QChar(ch), next);
      if (next < 0) next = mText.size();
    }
    return next;
  }

  TextSource& mSource;
  std::uint64_t mMemoryAtHand;
  QString mText;
  qsizetype mPos = 0;
  qsizetype mNextLf = 0;
  qsizetype mNextCr = 0;
  qsizetype mLongest = 0;
  bool mAtEnd = false;
};

// Calls store(k, field) for every field of the line, k from 0; returns the
// last k. Fields are mostly a character or two, too short for a search call
// per field to pay.
template <typename Store>
qint64 ForEachField(QStringView line, QChar separator, Store&& store) {
  const char16_t* chars = line.utf16();
  const char16_t sep = separator.unicode();
  qint64 k = 0;
  qsizetype start = 0;
  for (qsizetype p = 0; p < line.size(); ++p) {
    if (chars[p] != sep) continue;
    store(k, line.sliced(start, p - start));
    start = p + 1;
    ++k;
  }
  store(k, line.sliced(start));
  return k;
}

bool IsText(QStringView field, char16_t ch) { return field.size() == 1 && field.front() == ch; }

bool HoldsZeroOrOne(QStringView line) {
  for (QChar ch : line)
    if (ch == u'0' || ch == u'1') return true;
  return false;
}

// A field as the writer puts it in the file: every character that the reader
// takes for a separator or a line end becomes "_", so that the file reads
// back with every field in its place. Most fields have none and are not copied.
// The blanks around a data cell's text go first: a Run trims them, and as "_"
// they would make a "1 " a cell that it refuses.
QString WrittenField(QString field, bool dataCell) {
  auto breaksFields = [](QChar ch) {
    return ch == u' ' || ch == u'\t' || ch == u',' || ch == u'\r' || ch == u'\n';
  };
  if (std::none_of(field.cbegin(), field.cend(), breaksFields)) return field;
  if (dataCell) {
    QString trimmed = TrimBlanks(field);
    if (!trimmed.isEmpty()) field = std::move(trimmed);
  }
  for (QChar& ch : field)
    if (breaksFields(ch)) ch = u'_';
  return field;
}

QString CountProblem(const char* what, qint64 count) {
  return OpenProblem(QStringLiteral("Number of %1 in the file: %2. A matrix needs %3 to %4 %1.")
                         .arg(QLatin1String(what))
                         .arg(count)
                         .arg(kFewestCount)
                         .arg(kMostCount));
}

enum class FileEncoding { Utf8, Utf16LE, Utf16BE, Windows1252 };

// A device's bytes, a chunk at a time, decoded in the file's encoding. Each
// chunk is cut after its last whole character and the rest waits for the
// next one, so that every piece decodes on its own as it would within the
// whole file: a cut sequence counts as invalid only at the end of the file.
class ByteSource : public TextSource {
 public:
  ByteSource(QIODevice& in, FileEncoding encoding, qsizetype chunkBytes)
      : mIn(in), mEncoding(encoding), mChunk(std::max<qsizetype>(chunkBytes, 1)) {
    Rewind();
  }

  // The bytes of the next chunk up to its last whole character, with those
  // that the last chunk left before them; false at the end of the file.
  bool NextPiece(QByteArrayView& piece) {
    if (mAtEnd) return false;
    mBytes.remove(0, mPieceEnd);
    const qsizetype held = mBytes.size();
    mBytes.resize(held + mChunk);
    const qint64 got = mIn.read(mBytes.data() + held, mChunk);
    if (got < 0) throw ReadStop{kOpenError};
    mBytes.resize(held + got);
    // At the end, what is left is decoded as it stands.
    mAtEnd = got == 0;
    mPieceEnd = mBytes.size() - (mAtEnd ? 0 : IncompleteTail());
    piece = QByteArrayView(mBytes).first(mPieceEnd);
    return !mAtEnd || !piece.isEmpty();
  }

  // Appends the text of a piece that NextPiece gave.
  void Decode(QByteArrayView piece, QString& text) {
    const qsizetype old = text.size();
    if (mEncoding == FileEncoding::Windows1252) {
      text.resize(old + piece.size());
      QChar* out = text.data() + old;
      for (const char b : piece) *out++ = Windows1252Char(static_cast<unsigned char>(b));
      return;
    }
    // A byte order mark is dropped at the start of the file only; a later
    // zero-width no-break space is text.
    using Flag = QStringDecoder::Flag;
    QStringDecoder decoder(mEncoding == FileEncoding::Utf8      ? QStringDecoder::Utf8
                           : mEncoding == FileEncoding::Utf16LE ? QStringDecoder::Utf16LE
                                                                : QStringDecoder::Utf16BE,
                           mStarted ? Flag::Stateless | Flag::ConvertInitialBom : Flag::Stateless);
    text.resize(old + decoder.requiredSpace(piece.size()));
    const QChar* end = decoder.appendToBuffer(text.data() + old, piece);
    text.resize(end - text.constData());
    mHasError = mHasError || decoder.hasError();
    mStarted = mStarted || !piece.isEmpty();
  }

  // Whether a piece decoded so far held an invalid sequence.
  bool HasError() const { return mHasError; }

  bool Append(QString& text) override {
    QByteArrayView piece;
    if (!NextPiece(piece)) return false;
    Decode(piece, text);
    return true;
  }

  void Rewind() override {
    if (!mIn.seek(0)) throw ReadStop{kOpenError};
    mBytes.resize(0);
    mPieceEnd = 0;
    mAtEnd = mStarted = mHasError = false;
  }

  qsizetype PieceChars() const override { return mChunk + 3; }
  qsizetype HeldBytes() const override { return mChunk + 3; }

 private:
  // The bytes at the end of mBytes that wait for the next chunk.
  qsizetype IncompleteTail() const {
    const qsizetype size = mBytes.size();
    switch (mEncoding) {
      case FileEncoding::Windows1252:
        return 0;
      case FileEncoding::Utf16LE:
      case FileEncoding::Utf16BE:
        // An odd byte, and the unit before it: the decoder drops an odd
        // byte that comes alone, but marks one that follows a unit.
        return std::min<qsizetype>(size, 2 + size % 2);
      case FileEncoding::Utf8:
        break;
    }
    // The lead byte of a sequence that the chunk cuts short, with the
    // continuation bytes after it.
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
      const auto byte = static_cast<unsigned char>(mBytes[size - back]);
      if ((byte & 0xC0) == 0x80) continue;
      const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      return length > back ? back : 0;
    }
    return 0;
  }

  static QChar Windows1252Char(unsigned char byte) {
    // 0x80 to 0x9F as the code page has them; the five bytes it leaves
    // unassigned keep their own values, as every byte from 0xA0 on does.
    static constexpr char16_t kC1[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return QChar(byte >= 0x80 && byte < 0xA0 ? kC1[byte - 0x80] : char16_t{byte});
  }

  QIODevice& mIn;
  FileEncoding mEncoding;
  qsizetype mChunk;
  QByteArray mBytes;
  qsizetype mPieceEnd = 0;
  bool mAtEnd = false;
  bool mStarted = false;
  bool mHasError = false;
};

bool IsAscii(QByteArrayView bytes) {
  unsigned char any = 0;
  for (const char b : bytes) any |= static_cast<unsigned char>(b);
  return any < 0x80;
}

FileEncoding ChooseEncoding(QIODevice& in, qsizetype chunkBytes) {
  // A spreadsheet's "Unicode text" is UTF-16 and opens with its byte order
  // mark. Neither mark can open a UTF-8 text, whose own mark names it
  // whatever follows.
  if (!in.seek(0)) throw ReadStop{kOpenError};
  const QByteArray start = in.peek(3);
  if (start.startsWith("\xFF\xFE")) return FileEncoding::Utf16LE;
  if (start.startsWith("\xFE\xFF")) return FileEncoding::Utf16BE;
  if (start.startsWith("\xEF\xBB\xBF")) return FileEncoding::Utf8;
  // The pieces are cut between characters, so the file is valid UTF-8 when
  // every piece is.
  ByteSource bytes(in, FileEncoding::Utf8, chunkBytes);
  QByteArrayView piece;
  QString text;
  while (bytes.NextPiece(piece)) {
    if (IsAscii(piece)) continue;
    text.resize(0);
    bytes.Decode(piece, text);
    if (bytes.HasError()) return FileEncoding::Windows1252;
  }
  return FileEncoding::Utf8;
}

// The text of a string, a piece at a time.
class TextViewSource : public TextSource {
 public:
  explicit TextViewSource(QStringView text) : mText(text) {}
  bool Append(QString& text) override {
    if (mPos >= mText.size()) return false;
    const QStringView piece = mText.sliced(mPos, std::min(kMatrixFileChunk, mText.size() - mPos));
    text.append(piece);
    mPos += piece.size();
    return true;
  }
  void Rewind() override { mPos = 0; }
  qsizetype PieceChars() const override { return kMatrixFileChunk; }
  qsizetype HeldBytes() const override { return 0; }

 private:
  QStringView mText;
  qsizetype mPos = 0;
};

// The cells the fields other than "0" make, and the texts other than "1" among them.
struct StoredFields {
  std::uint64_t Cells = 0;
  std::uint64_t Texts = 0;
  std::uint64_t TextChars = 0;
};

// What storing the fields takes, as the cell store keeps them, and once more
// for the grid's copy of the store: a cell is 12 bytes and its hash table, of
// 8-byte slots, is at most half full; a text other than "1" is an entry of
// the text table (24 bytes, three times that while the table grows; the copy
// shares the characters) and a block of 2 bytes a character after a header
// of about 32. Each row and column number keeps a count (64 bytes at most).
std::uint64_t StoreBytes(const StoredFields& fields, std::uint64_t numbers) {
  const std::uint64_t slotCount = std::bit_ceil(std::max<std::uint64_t>(2 * fields.Cells, 64));
  const std::uint64_t store = 12 * fields.Cells + 8 * slotCount + 64 * numbers;
  return 2 * store + fields.Texts * (3 * 24 + 24 + 32) + 2 * fields.TextChars;
}

// Field numbers are 32-bit.
constexpr qint64 kLastField = std::numeric_limits<std::int32_t>::max();

// Reads the lines of a matrix file into cells. The lines are read twice: once
// to count the species, the sites and the cells to store, so that a file
// whose cells would not fit is refused before any is stored and the store is
// sized once; and once more to store them.
MatrixTextFile ParseLines(TextSource& source, std::uint64_t memoryAtHand) {
  MatrixTextFile file;
  LineReader lines(source, memoryAtHand);
  QStringView line;
  if (!lines.Next(line)) {
    file.Problem = OpenProblem(QStringLiteral("The file is empty."));
    return file;
  }
  const QChar separator = MatrixFileSeparator(line);
  const qint64 cols = line.count(separator);

  StoredFields stored;
  qint64 lastField = 0;
  auto countStored = [&](QStringView fields) {
    const qint64 last = ForEachField(fields, separator, [&](qint64, QStringView field) {
      if (IsText(field, u'0')) return;
      ++stored.Cells;
      if (IsText(field, u'1')) return;
      ++stored.Texts;
      stored.TextChars += field.size();
    });
    lastField = std::max(lastField, last);
  };
  countStored(line);

  // Species lines run from the second line to the first one holding neither
  // "0" nor "1", or to the end of the file.
  if (!lines.Next(line)) {
    file.Problem = OpenProblem(QStringLiteral("The file ends after its first line."));
    return file;
  }
  qint64 rows = 0;
  do {
    if (!HoldsZeroOrOne(line)) break;
    ++rows;
    if (rows <= kMostCount) countStored(line);
  } while (lines.Next(line));

  if (rows < kFewestCount || rows > kMostCount) {
    file.Problem = CountProblem("species", rows);
    return file;
  }
  if (cols < kFewestCount || cols > kMostCount) {
    file.Problem = CountProblem("sites", cols);
    return file;
  }
  if (lastField > kLastField) {
    file.Problem = OpenProblem(
        QStringLiteral("A line of the file holds more than %1 fields.").arg(kLastField + 1));
    return file;
  }
  const std::uint64_t need =
      lines.BufferBytes(lines.Longest()) +
      StoreBytes(stored, static_cast<std::uint64_t>(rows + 1 + lastField + 1));
  if (need > memoryAtHand) {
    file.Problem = MemoryProblem(need, memoryAtHand);
    return file;
  }

  // Field k of line i becomes cell (i, k); this is the cutting of SplitLine,
  // without building a store per line. The many "1" cells share one text.
  const QString one = QStringLiteral("1");
  file.Cells.Reserve(stored.Cells);
  lines.Rewind();
  for (std::int32_t i = 0; i <= rows; ++i) {
    bool changed = !lines.Next(line);
    if (!changed) {
      ForEachField(line, separator, [&](qint64 k, QStringView field) {
        if (k > kLastField)
          changed = true;
        else if (IsText(field, u'1'))
          file.Cells.sValue(i, static_cast<std::int32_t>(k), one);
        else if (!IsText(field, u'0'))
          file.Cells.sValue(i, static_cast<std::int32_t>(k), field.toString());
      });
    }
    // The file changed since its lines were counted.
    if (changed) throw ReadStop{kOpenError};
  }
  file.Rows = static_cast<std::int32_t>(rows);
  file.Cols = static_cast<std::int32_t>(cols);
  return file;
}

MatrixTextFile Refused(const ReadStop& stop) {
  MatrixTextFile file;
  file.Problem = stop.Problem;
  return file;
}

}  // namespace

SparseArray SplitLine(const QString& line, const QString& separator) {
  SparseArray fields;
  if (separator.isEmpty()) {
    fields.sValue(0, 0, line);
  } else {
    ForEachField(line, separator.front(), [&](qint64 k, QStringView field) {
      fields.sValue(static_cast<std::int32_t>(k), 0, field.toString());
    });
  }
  SparseArray result;
  result.Equals(fields);
  return result;
}

QChar MatrixFileSeparator(QStringView firstLine) {
  if (firstLine.contains(u',')) return u',';
  if (firstLine.contains(u'\t')) return u'\t';
  return u' ';
}

MatrixTextFile ParseMatrixText(QStringView text) {
  try {
    TextViewSource source(text);
    return ParseLines(source, std::numeric_limits<std::uint64_t>::max());
  } catch (const ReadStop& stop) {
    return Refused(stop);
  }
}

MatrixTextFile ParseMatrixBytes(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return ReadMatrixFile(buffer);
}

MatrixTextFile ReadMatrixFile(QIODevice& in, std::uint64_t memoryAtHand, qsizetype chunkBytes) {
  try {
    ByteSource source(in, ChooseEncoding(in, chunkBytes), chunkBytes);
    return ParseLines(source, memoryAtHand);
  } catch (const ReadStop& stop) {
    return Refused(stop);
  }
}

bool WriteMatrixFile(const SparseArray& cells, std::int32_t rows, std::int32_t cols,
                     QIODevice& out) {
  // Written a few lines at a time, so a large matrix never needs its whole
  // file in memory.
  constexpr qsizetype kChunk = 1 << 16;
  QStringEncoder encoder(QStringEncoder::System);
  QString text;
  auto flush = [&]() {
    const QByteArray bytes = encoder.encode(text);
    text.clear();
    return out.write(bytes) == bytes.size();
  };
  bool holdsZeroOrOne = false;
  auto writeCell = [&](std::int32_t r, std::int32_t c) {
    QString cell = WrittenField(cells.sValue(r, c), r > 0 && c > 0);
    // The reader's decoder takes a zero-width no-break space opening the
    // file for a byte order mark and drops it; written as "_", it stays.
    if (r == 0 && c == 0 && cell.startsWith(QChar(0xFEFF))) cell[0] = u'_';
    holdsZeroOrOne = holdsZeroOrOne || HoldsZeroOrOne(cell);
    text += cell;
  };
  for (std::int32_t r = 0; r <= rows; ++r) {
    holdsZeroOrOne = false;
    for (std::int32_t c = 0; c < cols; ++c) {
      writeCell(r, c);
      text += u' ';
    }
    writeCell(r, cols);
    // A species line counts only when it holds a 0 or a 1 somewhere; one
    // whose name and cells hold neither (its cells emptied, say) would end
    // the species there. A field "0" after the last site marks it: the
    // reader leaves such a field's cell empty, as it was.
    if (r > 0 && !holdsZeroOrOne) text += u" 0";
    text += u"\r\n";
    if (text.size() >= kChunk && !flush()) return false;
  }
  text += u"\r\n";
  return flush();
}

QByteArray MatrixFileBytes(const SparseArray& cells, std::int32_t rows, std::int32_t cols) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  WriteMatrixFile(cells, rows, cols, buffer);
  return bytes;
}

QString MatrixNameFromPath(const QString& path) {
  const QString normal = QDir::fromNativeSeparators(path);
  QString name = normal.mid(normal.lastIndexOf(u'/') + 1);
  return name.remove(kTxt);
}

QString MatrixSavePath(const QString& chosen) {
  const QString path = TxtTakenOutOfFileName(chosen) + kTxt;
  return path == kTxt ? QString() : path;
}

std::optional<std::int32_t> DimensionBoxCount(const QString& text) {
  try {
    return DimensionFromText(text);
  } catch (const VeltuError&) {
    return std::nullopt;
  }
}

void OpenMatrixFile(frmMain& main) {
  const QString path =
      Comdlg(main.GetPlatform().Files, &main, QString(), QStringLiteral("Open"), QString());
  if (path.isEmpty()) return;

  // The whole file is read and checked before the window is touched, so a
  // file that is refused leaves the matrix, its size, name and title alone.
  // Only a regular file is read: a folder, pipe or device is no matrix file,
  // and reading one could block or never end.
  MatrixTextFile file;
  try {
    QFile in(path);
    if (!QFileInfo(path).isFile() || !in.open(QIODevice::ReadOnly)) {
      ShowError(main, kOpenError);
      return;
    }
    file = ReadMatrixFile(in, main.GetPlatform().Memory.AvailableBytes());
  } catch (const std::exception&) {
    ShowError(main, kOpenError);
    return;
  }
  if (!file.Problem.isEmpty()) {
    ShowError(main, file.Problem);
    return;
  }

  try {
    main.txtRows->setText(QString::number(file.Rows));
    main.txtCols->setText(QString::number(file.Cols));
    main.GridResize();
    main.grd1->SetMatrix(file.Cells, 0, 0);
    main.GridFrameResize();
  } catch (const std::exception&) {
    // Only running out of memory gets here; the program goes on.
    ShowError(main, kOpenError);
    return;
  }
  TakeMatrixFile(main, path);
}

void SaveMatrixFile(frmMain& main) {
  std::string& matrixName = main.State().Settings.MatrixName;
  if (matrixName.empty()) matrixName = "Matrix";
  try {
    const QString chosen = Comdlg(main.GetPlatform().Files, &main,
                                  QString::fromStdString(matrixName), QStringLiteral("Save"),
                                  QString());
    const QString path = MatrixSavePath(chosen);
    if (path.isEmpty()) return;

    const SparseArray cells = main.grd1->GetMatrix();
    // The counts are taken before the file is created, so that boxes that
    // hold no count cannot leave an existing file emptied.
    const std::optional<std::int32_t> rows = DimensionBoxCount(main.txtRows->text());
    const std::optional<std::int32_t> cols = DimensionBoxCount(main.txtCols->text());
    if (!rows || !cols) {
      ShowError(main, kWriteError);
      return;
    }

    // Written beside the target, which is replaced only once the whole file
    // has been written: a failed save leaves the old file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || !WriteMatrixFile(cells, *rows, *cols, out) ||
        !CommitSave(out)) {
      ShowError(main, kWriteError);
      return;
    }
    TakeMatrixFile(main, path);
  } catch (const std::exception&) {
    ShowError(main, kWriteError);
  }
}

}  // namespace veltu
