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

// The file's bytes, or nothing when it cannot be opened or read. Only a
// regular file is read: a folder, pipe or device is no matrix file, and
// reading one could block or never end.
std::optional<QByteArray> ReadWholeFile(const QString& path) {
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

QString OpenProblem(const QString& detail) {
  return kOpenError + u' ' + detail;
}

// Walks the lines of a text; a line ends at CR LF, at LF alone or at CR alone
// (as older Mac editors wrote). A text that ends with a line end has no empty
// line after it.
class LineReader {
 public:
  explicit LineReader(QStringView text) : mText(text) {}

  bool Next(QStringView& line) {
    if (mPos >= mText.size()) return false;
    const qsizetype end = std::min(Following(u'\n', mNextLf), Following(u'\r', mNextCr));
    line = mText.sliced(mPos, end - mPos);
    mPos = end;
    if (mPos < mText.size()) {
      const bool crLf = mText[mPos] == u'\r' && mPos + 1 < mText.size() && mText[mPos + 1] == u'\n';
      mPos += crLf ? 2 : 1;
    }
    return true;
  }

 private:
  // The position of the next ch at or after the reader's, or the text's end.
  // Each search starts where the last one stopped, so a text without one of
  // the two characters is not scanned again for every line.
  qsizetype Following(char16_t ch, qsizetype& next) const {
    if (next < mPos) {
      next = mText.indexOf(QChar(ch), mPos);
      if (next < 0) next = mText.size();
    }
    return next;
  }

  QStringView mText;
  qsizetype mPos = 0;
  qsizetype mNextLf = -1;
  qsizetype mNextCr = -1;
};

// Calls store(k, field) for every field of the line, k from 0.
template <typename Store>
void ForEachField(QStringView line, QChar separator, Store&& store) {
  std::int32_t k = 0;
  qsizetype start = 0;
  for (qsizetype p = line.indexOf(separator); p >= 0; p = line.indexOf(separator, start)) {
    store(k, line.sliced(start, p - start));
    start = p + 1;
    ++k;
  }
  store(k, line.sliced(start));
}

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

QString Windows1252Text(QByteArrayView bytes) {
  // 0x80 to 0x9F as the code page has them; the five bytes it leaves
  // unassigned keep their own values, as every byte from 0xA0 on does.
  static constexpr char16_t kC1[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  QString text(bytes.size(), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char b : bytes) {
    const auto byte = static_cast<unsigned char>(b);
    *out++ = QChar(byte >= 0x80 && byte < 0xA0 ? kC1[byte - 0x80] : char16_t{byte});
  }
  return text;
}

QString MatrixFileText(const QByteArray& bytes) {
  // A spreadsheet's "Unicode text" is UTF-16 and opens with its byte order
  // mark, which the decoder drops. Neither mark can open a UTF-8 text.
  if (bytes.startsWith("\xFF\xFE"))
    return QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless).decode(bytes);
  if (bytes.startsWith("\xFE\xFF"))
    return QStringDecoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless).decode(bytes);

  // Stateless, so that a sequence cut off by the end of the file counts as
  // invalid instead of being dropped unseen.
  QStringDecoder system(QStringDecoder::System, QStringDecoder::Flag::Stateless);
  QString text = system.decode(bytes);
  // A UTF-8 byte order mark names the encoding, whatever follows it.
  if (!system.hasError() || bytes.startsWith("\xEF\xBB\xBF")) return text;
  return Windows1252Text(bytes);
}

}  // namespace

SparseArray SplitLine(const QString& line, const QString& separator) {
  SparseArray fields;
  if (separator.isEmpty()) {
    fields.sValue(0, 0, line);
  } else {
    ForEachField(line, separator.front(), [&](std::int32_t k, QStringView field) {
      fields.sValue(k, 0, field.toString());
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
  MatrixTextFile file;
  // Field numbers are 32-bit; a text this long cannot be a matrix the grid holds.
  if (text.size() > std::numeric_limits<std::int32_t>::max()) {
    file.Problem = OpenProblem(QStringLiteral("The file is too large."));
    return file;
  }

  LineReader lines(text);
  QStringView first;
  if (!lines.Next(first)) {
    file.Problem = OpenProblem(QStringLiteral("The file is empty."));
    return file;
  }
  const QChar separator = MatrixFileSeparator(first);
  const qint64 cols = first.count(separator);

  // The fields other than "0" are counted on the way, so that the store is
  // sized once instead of growing cell by cell.
  std::size_t storedFields = 0;
  auto countStored = [&](QStringView fields) {
    ForEachField(fields, separator, [&](std::int32_t, QStringView field) {
      if (field != u"0") ++storedFields;
    });
  };
  countStored(first);

  // Species lines run from the second line to the first one holding neither
  // "0" nor "1", or to the end of the file.
  QStringView line;
  if (!lines.Next(line)) {
    file.Problem = OpenProblem(QStringLiteral("The file ends after its first line."));
    return file;
  }
  qint64 rows = 0;
  do {
    if (!HoldsZeroOrOne(line)) break;
    ++rows;
    countStored(line);
  } while (lines.Next(line));

  if (rows < kFewestCount || rows > kMostCount) {
    file.Problem = CountProblem("species", rows);
    return file;
  }
  if (cols < kFewestCount || cols > kMostCount) {
    file.Problem = CountProblem("sites", cols);
    return file;
  }

  // Field k of line i becomes cell (i, k); this is the cutting of SplitLine,
  // without building a store per line. The many "1" cells share one text.
  const QString one = QStringLiteral("1");
  file.Cells.Reserve(storedFields);
  LineReader again(text);
  for (std::int32_t i = 0; i <= rows; ++i) {
    again.Next(line);
    ForEachField(line, separator, [&](std::int32_t k, QStringView field) {
      if (field == u"1")
        file.Cells.sValue(i, k, one);
      else if (field != u"0")
        file.Cells.sValue(i, k, field.toString());
    });
  }
  file.Rows = static_cast<std::int32_t>(rows);
  file.Cols = static_cast<std::int32_t>(cols);
  return file;
}

MatrixTextFile ParseMatrixBytes(const QByteArray& bytes) {
  return ParseMatrixText(MatrixFileText(bytes));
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
  MatrixTextFile file;
  try {
    const std::optional<QByteArray> bytes = ReadWholeFile(path);
    if (!bytes) {
      ShowError(main, kOpenError);
      return;
    }
    file = ParseMatrixBytes(*bytes);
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
