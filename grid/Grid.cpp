#include "Grid.h"

#include "Twips.h"
#include "../engine/VeltuError.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltu {

namespace detail {

// The scroll bars' design thickness: 255 twips, 17 pixels at 15 twips per pixel.
constexpr int kBarThickness = 17;

std::int32_t ToInt32(std::int64_t value) {
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    RaiseError(kErrOverflow);
  }
  return static_cast<std::int32_t>(value);
}

std::int16_t ToInt16(std::int64_t value) {
  if (value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    RaiseError(kErrOverflow);
  }
  return static_cast<std::int16_t>(value);
}

std::int32_t Mul32(std::int32_t a, std::int32_t b) {
  return ToInt32(static_cast<std::int64_t>(a) * b);
}
std::int32_t Add32(std::int32_t a, std::int32_t b) {
  return ToInt32(static_cast<std::int64_t>(a) + b);
}
std::int32_t Sub32(std::int32_t a, std::int32_t b) {
  return ToInt32(static_cast<std::int64_t>(a) - b);
}

// Nearest whole number, halves to the even neighbour.
double RoundHalfEven(double value) { return std::nearbyint(value); }

// A design value read back from the property store, as a 32-bit integer.
std::int32_t PropertyToInt32(const QString& text) {
  bool ok = false;
  const qlonglong whole = text.trimmed().toLongLong(&ok);
  if (ok) return ToInt32(whole);
  const double value = text.trimmed().toDouble(&ok);
  if (!ok) throw VeltuError(kErrTypeMismatch, "Type mismatch");
  if (!(std::abs(value) < 4.0e9)) RaiseError(kErrOverflow);
  return ToInt32(static_cast<std::int64_t>(RoundHalfEven(value)));
}

// Where a cell's text is drawn, from the cell's top left corner.
double TextOffsetX(std::int32_t cellWidth) { return 4.0 * cellWidth / 90.0; }
double TextOffsetY(std::int32_t cellHeight) { return 4.0 * cellHeight / 30.0; }

// A cell's box lies this far inside the cell on every side.
constexpr int kBoxInset = 2;
// The margins a frameless line edit keeps between its edges and its text.
constexpr int kLineEditMarginX = 2;
constexpr int kLineEditMarginY = 1;

// The editor's limit for "no limit": the toolkit's default of 32767 would also
// cut a longer cell text loaded into the editor, and the next commit would
// store the cut text.
constexpr int kNoLengthLimit = std::numeric_limits<int>::max();

// Key codes as the editor's key handler sees them.
constexpr std::int16_t kKeyEnter = 13;
constexpr std::int16_t kKeyLeft = 37;
constexpr std::int16_t kKeyUp = 38;
constexpr std::int16_t kKeyRight = 39;
constexpr std::int16_t kKeyDown = 40;

std::int16_t KeyCodeOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return kKeyEnter;
    case Qt::Key_Left: return kKeyLeft;
    case Qt::Key_Up: return kKeyUp;
    case Qt::Key_Right: return kKeyRight;
    case Qt::Key_Down: return kKeyDown;
    default: return 0;
  }
}

int ShiftState(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
         (modifiers & Qt::AltModifier ? 4 : 0);
}

}  // namespace detail

using detail::Add32;
using detail::Mul32;
using detail::Sub32;
using detail::ToInt16;
using detail::ToInt32;
using detail::kNoLengthLimit;

Grid::Grid(QWidget* parent) : Grid(std::make_unique<PixmapCanvas>(), parent) {}

Grid::Grid(std::unique_ptr<GridCanvas> canvas, QWidget* parent)
    : QWidget(parent), mCanvas(std::move(canvas)) {
  vsb1 = new QScrollBar(Qt::Vertical, this);
  hsb1 = new QScrollBar(Qt::Horizontal, this);
  pbx2 = new PictureBox(this);
  pbx1 = new PictureBox(pbx2);
  txt1 = new QLineEdit(pbx1);

  for (QScrollBar* bar : {vsb1, hsb1}) {
    bar->setRange(0, 0);
    bar->setSingleStep(1);
    bar->setPageStep(1);
    // The grid repaints when a position changes, not while the box is dragged.
    bar->setTracking(false);
  }
  vsb1->resize(detail::kBarThickness, 100);
  hsb1->resize(100, detail::kBarThickness);

  QPalette holder = pbx2->palette();
  holder.setColor(QPalette::Window, Qt::black);
  pbx2->setPalette(holder);
  pbx2->setAutoFillBackground(true);

  pbx1->SetCanvas(mCanvas.get());
  pbx1->setAttribute(Qt::WA_OpaquePaintEvent);
  pbx1->setMouseTracking(true);

  txt1->setFrame(false);
  txt1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  txt1->setMaxLength(kNoLengthLimit);
  // The pointer over the editor is not a move over the cell surface.
  txt1->setAttribute(Qt::WA_NoMousePropagation);
  txt1->installEventFilter(this);

  setTabOrder(vsb1, hsb1);
  setTabOrder(hsb1, pbx2);
  setTabOrder(pbx2, pbx1);
  setTabOrder(pbx1, txt1);

  connect(hsb1, &QScrollBar::valueChanged, this, [this] { hsb1_Change(); });
  connect(vsb1, &QScrollBar::valueChanged, this, [this] { vsb1_Change(); });
  connect(pbx1, &PictureBox::MouseMoved, this, &Grid::MouseMove);
  connect(pbx1, &PictureBox::MousePressed, this,
          [this](int button, int shift, float x, float y) { pbx1_MouseDown(button, shift, x, y); });
}

Grid::~Grid() = default;

// --- Properties ------------------------------------------------------------------

std::int32_t Grid::PrintedHeight() {
  SyncLayout();
  const double h = hsb1->isEnabledTo(this) ? pbx2->height() + hsb1->height() - 1 : pbx2->height();
  return ToInt32(static_cast<std::int64_t>(detail::RoundHalfEven(h)));
}

std::int32_t Grid::PrintedWidth() {
  SyncLayout();
  const double w = vsb1->isEnabledTo(this) ? pbx2->width() + vsb1->width() - 1 : pbx2->width();
  return ToInt32(static_cast<std::int64_t>(detail::RoundHalfEven(w)));
}

QString Grid::GridToolTipText() const { return pbx1->toolTip(); }
void Grid::SetGridToolTipText(const QString& s1) { pbx1->setToolTip(s1); }

std::int32_t Grid::TextRow() {
  SyncLayout();
  return mTextRow;
}

std::int32_t Grid::TextCol() {
  SyncLayout();
  return mTextCol;
}

std::int16_t Grid::MaxLength() const { return ToInt16(mMaxLength); }

void Grid::SetMaxLength(std::int16_t i1) {
  mMaxLength = i1;
  // 0 (or less) means no limit.
  txt1->setMaxLength(i1 > 0 ? i1 : kNoLengthLimit);
}

std::int32_t Grid::CellWidth() {
  SyncLayout();
  return mCellWidth;
}

void Grid::SetCellWidth(std::int32_t l1) {
  mCellWidth = l1;
  UserControl_Resize();
}

std::int32_t Grid::CellHeight() {
  SyncLayout();
  return mCellHeight;
}

void Grid::SetCellHeight(std::int32_t l1) {
  mCellHeight = l1;
  UserControl_Resize();
}

std::int32_t Grid::Rows() {
  SyncLayout();
  return mRowCount - 1;
}

void Grid::SetRows(std::int32_t l1) {
  mRowCount = Add32(l1, 1);
  UserControl_Resize();
}

std::int32_t Grid::Cols() {
  SyncLayout();
  return mColCount - 1;
}

void Grid::SetCols(std::int32_t l1) {
  mColCount = Add32(l1, 1);
  UserControl_Resize();
}

void Grid::SetText(const QString& s1, std::int32_t l1, std::int32_t l2) { mMatrix.sValue(l1, l2, s1); }

QString Grid::GetText(std::int32_t l1, std::int32_t l2) const { return mMatrix.sValue(l1, l2); }

std::int16_t Grid::GetEdit() const { return mEditHeaders; }

void Grid::ReadProperties(const PropertyStore& store) {
  using detail::PropertyToInt32;
  mCellHeight = PropertyToInt32(store.ReadProperty("CellHeight", "20"));
  mCellWidth = PropertyToInt32(store.ReadProperty("CellWidth", "60"));
  mRowCount = PropertyToInt32(store.ReadProperty("GridRows", "1"));
  mColCount = PropertyToInt32(store.ReadProperty("GridCols", "1"));
  mMaxLength = PropertyToInt32(store.ReadProperty("MaxLength", "0"));
  txt1->setMaxLength(mMaxLength > 0 ? mMaxLength : kNoLengthLimit);
  pbx1->setToolTip(store.ReadProperty("GridToolTipText", ""));
  // The host sizes the control after loading it: the next use lays it out anew.
  mLaidOutSize = QSize();
}

void Grid::WriteProperties(PropertyStore& store) const {
  store.WriteProperty("CellHeight", QString::number(mCellHeight), "20");
  store.WriteProperty("CellWidth", QString::number(mCellWidth), "60");
  store.WriteProperty("GridRows", QString::number(mRowCount), "1");
  store.WriteProperty("GridCols", QString::number(mColCount), "1");
  store.WriteProperty("MaxLength", QString::number(mMaxLength), "0");
  store.WriteProperty("GridToolTipText", pbx1->toolTip(), "");
}

// --- Matrix transfer -----------------------------------------------------------

void Grid::CommitEditor() { SetText(txt1->text(), mTextRow, mTextCol); }

SparseArray Grid::GetMatrix() {
  SyncLayout();
  SparseArray copy;
  CommitEditor();
  copy.Equals(mMatrix);
  return copy;
}

SparseArray Grid::GetMatrix(std::int32_t lastRow, std::int32_t lastCol) {
  SyncLayout();
  SparseArray copy;
  CommitEditor();
  copy.EqualsWithin(mMatrix, lastRow, lastCol);
  return copy;
}

void Grid::SetMatrix(const SparseArray& sry1, std::int32_t l1, std::int32_t l2) {
  SyncLayout();
  // Refuse a shift out of range before anything changes.
  if (l1 != 0 || l2 != 0) {
    sry1.ForEachCell([&](std::int32_t r, std::int32_t c, const QString&) {
      Add32(r, l1);
      Add32(c, l2);
    });
  }
  mMatrix.RemoveCellsWhere([&](std::int32_t r, std::int32_t c) { return r >= l1 && c >= l2; });
  mMatrix.WriteCells(sry1, l1, l2);
  txt1->setText(GetText(mTextRow, mTextCol));
  PrintMatrix(mTextRow, mTextCol, 0, false);
  EditHeaders(mEditHeaders);
}

void Grid::ResizeMatrix(std::int32_t l1, std::int32_t l2) {
  SyncLayout();
  CommitEditor();
  const std::int32_t rowCount = Add32(l1, 1);
  const std::int32_t colCount = Add32(l2, 1);
  mRowCount = rowCount;
  mColCount = colCount;
  // Only the cells of kept are read, in its key order; its counts serve no one.
  SparseArray kept(mMatrix);
  kept.RemoveCellsWhere([&](std::int32_t r, std::int32_t c) { return r > l1 || c > l2; });
  UserControl_Resize();
  SetMatrix(kept, 0, 0);
}

void Grid::HideSelection() {
  SyncLayout();
  CommitEditor();
  HideEditor();
  PrintMatrix(mTextRow, mTextCol, 0, true);
}

// --- Layout --------------------------------------------------------------------

void Grid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Our own size changes run the layout themselves (SetOwnSize); a size that
  // has been laid out already needs nothing.
  if (mInOwnResize || mResizing || size() == mLaidOutSize) return;
  try {
    UserControl_Resize();
  } catch (const std::exception& e) {
    // No caller to hand the failure to inside the event loop.
    qWarning("Veltu grid layout failed: %s", e.what());
  }
}

void Grid::SyncLayout() {
  // A host that sizes the control while its window is hidden raises no resize
  // event until the window shows; lay out now, as that resize would have.
  if (!mResizing && size() != mLaidOutSize) UserControl_Resize();
}

void Grid::SetOwnSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const bool changed = QSize(width, height) != size();
  if (changed) {
    const bool wasInOwnResize = mInOwnResize;
    mInOwnResize = true;
    resize(width, height);
    mInOwnResize = wasInOwnResize;
  }
  UserControl_Resize();
}

void Grid::UserControl_Resize() {
  if (mResizing) return;
  const double tppX = TwipsPerPixelX();
  const double tppY = TwipsPerPixelY();
  // The host keeps the size in twips; the grid works in pixels.
  const double widthTwips = width() * tppX;
  const double heightTwips = height() * tppY;
  const auto w = static_cast<float>(widthTwips / tppX);
  const auto h = static_cast<float>(heightTwips / tppY);

  SetScrollBars(h, w);

  // Snap to whole cells. The size changes re-enter this handler, which
  // returns at once while mResizing is set.
  mResizing = true;
  try {
    double newHeight;
    if (hsb1->isEnabledTo(this)) {
      newHeight = detail::RoundHalfEven((h - hsb1->height()) / static_cast<double>(mCellHeight)) *
                      mCellHeight +
                  hsb1->height();
    } else {
      newHeight = detail::RoundHalfEven(h / static_cast<double>(mCellHeight)) * mCellHeight;
    }
    const auto newHeightTwips = static_cast<float>(newHeight * tppY);
    SetOwnSize(width(), static_cast<int>(std::lround(newHeightTwips / tppY)));

    double newWidth;
    if (vsb1->isEnabledTo(this)) {
      newWidth = detail::RoundHalfEven((w - vsb1->width()) / static_cast<double>(mCellWidth)) *
                     mCellWidth +
                 vsb1->width();
    } else {
      newWidth = detail::RoundHalfEven(w / static_cast<double>(mCellWidth)) * mCellWidth;
    }
    const auto newWidthTwips = static_cast<float>(newWidth * tppX);
    SetOwnSize(static_cast<int>(std::lround(newWidthTwips / tppX)), height());
  } catch (...) {
    mResizing = false;
    throw;
  }
  mResizing = false;

  // When the snap made every row fit, the vertical bar goes and the width is
  // snapped without it, in a nested pass that chooses both bars afresh. That
  // pass may not nest again: with a bar as thick as a whole number of cells,
  // each pass would bring back the state of the one before, forever.
  if (mNestedPasses == 0 && vsb1->isEnabledTo(this) &&
      height() * tppY / (tppY * mCellHeight) == static_cast<double>(mRowCount)) {
    vsb1->setEnabled(false);
    const double newWidth =
        detail::RoundHalfEven(width() / static_cast<double>(mCellWidth)) * mCellWidth;
    const auto newWidthTwips = static_cast<float>(newWidth * tppX);
    ++mNestedPasses;
    try {
      SetOwnSize(static_cast<int>(std::lround(newWidthTwips / tppX)), height());
    } catch (...) {
      --mNestedPasses;
      throw;
    }
    --mNestedPasses;
  }

  ArrangeControls(static_cast<float>(height()), static_cast<float>(width()));
  mLaidOutSize = size();
}

void Grid::SetScrollBars(float availableHeight, float availableWidth) {
  if (mCellHeight == 0) mCellHeight = 20;
  if (mCellWidth == 0) mCellWidth = 60;
  if (mRowCount == 0) mRowCount = 11;
  if (mColCount == 0) mColCount = 11;
  const double rowsHeight = Mul32(mRowCount, mCellHeight);
  const double colsWidth = Mul32(mColCount, mCellWidth);
  const double h = availableHeight;
  const double w = availableWidth;

  bool vertical;
  bool horizontal;
  if (h >= rowsHeight && w >= colsWidth) {
    vertical = false;
    horizontal = false;
  } else if (h >= rowsHeight) {
    vertical = h - hsb1->height() < rowsHeight;
    horizontal = true;
  } else {
    vertical = true;
    horizontal = w - vsb1->width() < colsWidth;
  }
  vsb1->setEnabled(vertical);
  hsb1->setEnabled(horizontal);
  hsb1->setVisible(horizontal);
  vsb1->setVisible(vertical);
}

void Grid::ArrangeControls(float availableHeight, float availableWidth) {
  double holderWidth = availableWidth;
  double holderHeight = availableHeight;
  if (hsb1->isEnabledTo(this)) holderHeight -= hsb1->height();
  if (vsb1->isEnabledTo(this)) holderWidth -= vsb1->width();

  double surfaceHeight;
  if (holderHeight <= Mul32(mCellHeight, mRowCount)) {
    surfaceHeight = holderHeight;
    mVisibleRows = ToInt32(static_cast<std::int64_t>(
        detail::RoundHalfEven(holderHeight / static_cast<double>(mCellHeight))));
  } else {
    surfaceHeight = Mul32(mCellHeight, mRowCount);
    mVisibleRows = mRowCount;
  }
  double surfaceWidth;
  if (holderWidth <= Mul32(mCellWidth, mColCount)) {
    surfaceWidth = holderWidth;
    mVisibleCols = ToInt32(static_cast<std::int64_t>(
        detail::RoundHalfEven(holderWidth / static_cast<double>(mCellWidth))));
  } else {
    surfaceWidth = Mul32(mCellWidth, mColCount);
    mVisibleCols = mColCount;
  }
  const int surfaceW = std::max(0, static_cast<int>(std::lround(surfaceWidth)));
  const int surfaceH = std::max(0, static_cast<int>(std::lround(surfaceHeight)));
  pbx1->setGeometry(0, 0, surfaceW, surfaceH);
  pbx2->setGeometry(0, 0, surfaceW, surfaceH);
  mCanvas->Resize(surfaceW, surfaceH);

  if (hsb1->isEnabledTo(this)) hsb1->setGeometry(0, surfaceH, surfaceW, hsb1->height());
  if (vsb1->isEnabledTo(this)) vsb1->setGeometry(surfaceW, 0, vsb1->width(), surfaceH);

  {
    // A position that a lower maximum brings down is not a change of position.
    const QSignalBlocker blockH(hsb1);
    const QSignalBlocker blockV(vsb1);
    hsb1->setRange(0, ToInt16(Sub32(mColCount, mVisibleCols)));
    vsb1->setRange(0, ToInt16(Sub32(mRowCount, mVisibleRows)));
    if (!hsb1->isEnabledTo(this)) hsb1->setMaximum(0);
    if (!vsb1->isEnabledTo(this)) vsb1->setMaximum(0);
  }

  // The editor covers the cell's box, which holds the cell's text, so none of
  // the stored text shows beside it; its own text starts where the cell's text
  // is drawn.
  using detail::kBoxInset;
  txt1->resize(std::max(0, mCellWidth - 2 * kBoxInset), std::max(0, mCellHeight - 2 * kBoxInset));
  const auto textLeft = static_cast<int>(std::lround(detail::TextOffsetX(mCellWidth)));
  const auto textTop = static_cast<int>(std::lround(detail::TextOffsetY(mCellHeight)));
  txt1->setTextMargins(textLeft - kBoxInset - detail::kLineEditMarginX,
                       textTop - kBoxInset - detail::kLineEditMarginY, 0, 0);

  // The edit cell goes back to (1, 1) without moving the editor, and what was
  // typed is kept. Typed in (1, 1), it stays in the editor and is stored there
  // at the next move, as ever. Typed in another cell, it is stored in that
  // cell, and the editor takes the text of (1, 1), so that the next move
  // cannot write one cell's text into another.
  if (!mLaidOut || mTextRow != 1 || mTextCol != 1) {
    if (mLaidOut) CommitEditor();
    mTextRow = 1;
    mTextCol = 1;
    txt1->setText(GetText(mTextRow, mTextCol));
  }
  mLaidOut = true;

  DrawGrid(kColourButtonFace);
}

void Grid::DrawGrid(ColourValue headerColour) {
  const std::int32_t cw = mCellWidth;
  const std::int32_t ch = mCellHeight;
  const double right = Mul32(mVisibleCols, cw);
  const double bottom = Mul32(mVisibleRows, ch);

  mCanvas->RemoveBackground();
  mCanvas->SetPenWidth(1);
  for (std::int32_t i = 2; i <= mVisibleRows - 1; ++i) {
    const double y = Mul32(i, ch);
    mCanvas->Line({0, y}, {right, y}, kColourButtonFace);
  }
  for (std::int32_t j = 2; j <= mVisibleCols - 1; ++j) {
    const double x = Mul32(j, cw);
    mCanvas->Line({x, 0}, {x, bottom}, kColourButtonFace);
  }
  mCanvas->SetPenWidth(ToInt16(ch));
  mCanvas->Line({0, ch / 2.0}, {right, ch / 2.0}, headerColour);
  mCanvas->SetPenWidth(ToInt16(cw));
  mCanvas->Line({cw / 2.0, 0}, {cw / 2.0, bottom}, headerColour);

  mCanvas->SetPenWidth(1);
  const ColourValue separator =
      headerColour == kColourEditableHeader ? kColourButtonFace : kColourBlack;
  for (std::int32_t i = 1; i <= mVisibleRows - 1; ++i) {
    const double y = Mul32(i, ch);
    mCanvas->Line({0, y}, {static_cast<double>(cw), y}, separator);
  }
  for (std::int32_t j = 1; j <= mVisibleCols - 1; ++j) {
    const double x = Mul32(j, cw);
    mCanvas->Line({x, 0}, {x, static_cast<double>(ch)}, separator);
  }
  mCanvas->Line({static_cast<double>(cw), 0}, {static_cast<double>(cw), bottom}, kColourBlack);
  mCanvas->Line({0, static_cast<double>(ch)}, {right, static_cast<double>(ch)}, kColourBlack);
  mCanvas->KeepAsBackground();
  pbx1->update();
}

// --- Drawing -------------------------------------------------------------------

std::int32_t Grid::ScreenPosition(std::int16_t axis, std::int32_t index) const {
  std::int32_t position;
  std::int32_t visible;
  if (axis == 0) {
    position = vsb1->value();
    visible = mVisibleRows;
  } else if (axis == 1) {
    position = hsb1->value();
    visible = mVisibleCols;
  } else {
    return -1;
  }
  if (index == 0) return 0;
  const std::int32_t rel = Sub32(index, position);
  if (rel > visible - 1) return -2;
  if (rel < 1) return -1;
  return rel;
}

void Grid::PrintMatrix(std::int32_t l1, std::int32_t l2, std::int16_t i1, bool b1) {
  SyncLayout();
  const std::int32_t cw = mCellWidth;
  const std::int32_t ch = mCellHeight;
  const std::int32_t rowPosition = vsb1->value();
  const std::int32_t colPosition = hsb1->value();
  const bool locked = mEditHeaders == 0;

  mCanvas->Clear();
  mCanvas->SetPenWidth(1);
  for (std::int32_t r = 0; r <= mVisibleRows - 1; ++r) {
    const double top = Mul32(r, ch);
    const double bottom = Mul32(r + 1, ch);
    const std::int32_t matrixRow = r == 0 ? 0 : Add32(rowPosition, r);
    for (std::int32_t c = 0; c <= mVisibleCols - 1; ++c) {
      const double left = Mul32(c, cw);
      const double right = Mul32(Add32(c, 1), cw);
      if (c >= 1) {
        const ColourValue fill = (r == 0 && locked) ? kColourButtonFace : kColourEditableCell;
        mCanvas->FilledBox({left + 2, top + 2}, {right - 2, bottom - 2}, fill);
        // Redraw the background line that a text from the left crossed,
        // unless that line is black.
        if (c >= 2 && (r >= 1 || !locked)) {
          mCanvas->Line({left, top + 3}, {left, bottom - 3}, kColourButtonFace);
        }
        mCanvas->Line({left + 1, top + 3}, {left + 1, bottom - 3}, fill);
      }
      const std::int32_t matrixCol = c == 0 ? 0 : Add32(colPosition, c);
      const QPointF at(static_cast<float>(left + detail::TextOffsetX(cw)),
                       static_cast<float>(top + detail::TextOffsetY(ch)));
      mCanvas->Text(at, mMatrix.sValue(matrixRow, matrixCol));
      const ColourValue band = ((r == 0 || c == 0) && locked) ? kColourButtonFace : kColourEditableCell;
      mCanvas->FilledBox({right - 4, top + 2}, {right - 1, bottom - 2}, band);
    }
  }

  std::int32_t sr;
  std::int32_t sc;
  if (i1 == 1) {
    sr = l1;
    sc = l2;
  } else {
    sr = ScreenPosition(0, l1);
    sc = ScreenPosition(1, l2);
  }
  if (!b1 && sr >= 0 && sc >= 0) {
    mCanvas->SetPenWidth(2);
    const int a = sc == 1 - mEditHeaders ? 1 : 0;
    const int b = sr == 1 - mEditHeaders ? 1 : 0;
    const int d = sc == mVisibleCols - 1 ? 1 : 0;
    const int e = sr == mVisibleRows - 1 ? 1 : 0;
    mCanvas->Box({static_cast<double>(Add32(Mul32(sc, cw), a)),
                  static_cast<double>(Add32(Mul32(sr, ch), b))},
                 {static_cast<double>(Sub32(Add32(Mul32(Add32(sc, 1), cw), 1), d)),
                  static_cast<double>(Sub32(Add32(Mul32(Add32(sr, 1), ch), 1), e))},
                 kColourBlack);
  }
  pbx1->update();
}

// --- Editing and navigation ----------------------------------------------------

void Grid::PositionEditor(std::int32_t row, std::int32_t column, std::int16_t mode) {
  std::int32_t sr;
  std::int32_t sc;
  if (mode != 1) {
    sr = ScreenPosition(0, row);
    if (sr == -1) {
      HideEditor();
      return;
    }
    sc = ScreenPosition(1, column);
    if (sc == -1) {
      HideEditor();
      return;
    }
  } else {
    sr = row;
    sc = column;
  }
  txt1->show();
  // The grid held the focus while the editor was hidden; the editor takes it back.
  if (hasFocus() || window()->focusWidget() == this) txt1->setFocus();
  // A screen position of -2 puts the editor above or left of the surface,
  // out of sight but shown.
  const auto top = static_cast<float>(static_cast<double>(mCellHeight) * sr +
                                      (mCellHeight - txt1->height()) / 2.0);
  const auto left = static_cast<float>(static_cast<double>(mCellWidth) * sc +
                                       (mCellWidth - txt1->width()) / 2.0);
  txt1->move(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)));
  if (mode != 1) {
    mTextRow = row;
    mTextCol = column;
  } else {
    mTextRow = sr == 0 ? 0 : Add32(vsb1->value(), sr);
    mTextCol = sc == 0 ? 0 : Add32(hsb1->value(), sc);
  }
}

void Grid::ScrollToCell(std::int32_t row, std::int32_t column) {
  const std::int32_t sr = ScreenPosition(0, row);
  const std::int32_t sc = ScreenPosition(1, column);
  // Each change of position runs the bar's change handler before the next.
  // A cell before the window becomes the first data row (column) shown: one
  // step back when the move came from the first one, further when the grid
  // held the keys while its edit cell was scrolled out of sight.
  if (sr == -1) vsb1->setValue(ToInt16(static_cast<std::int64_t>(row) - 1));
  if (sc == -1) hsb1->setValue(ToInt16(static_cast<std::int64_t>(column) - 1));
  if (sr == -2) vsb1->setValue(ToInt16(static_cast<std::int64_t>(row) - mVisibleRows + 1));
  if (sc == -2) hsb1->setValue(ToInt16(static_cast<std::int64_t>(column) - mVisibleCols + 1));
  if (row <= 1) vsb1->setValue(0);
  if (column <= 1) hsb1->setValue(0);
}

std::int32_t Grid::WrapIndex(std::int32_t index, std::int32_t last, std::int16_t offset) {
  const std::int64_t m = static_cast<std::int64_t>(offset) + last;
  std::int64_t v = index % m;  // the remainder takes the sign of the index
  if (v < 0) v += m;
  if (offset == 0 && v == 0) v = last;
  return static_cast<std::int32_t>(v);
}

void Grid::SelectEditorText(QLineEdit* box) { box->setSelection(0, static_cast<int>(box->text().size())); }

void Grid::txt1_KeyPress(std::int16_t& keyAscii) {
  if (keyAscii == detail::kKeyEnter) keyAscii = 0;
}

void Grid::txt1_KeyDown(std::int16_t& keyCode, int /*shift*/) {
  using namespace detail;
  if (keyCode != kKeyRight && keyCode != kKeyLeft && keyCode != kKeyUp && keyCode != kKeyDown &&
      keyCode != kKeyEnter) {
    return;
  }
  const std::int16_t key = keyCode;
  keyCode = 0;
  const std::int32_t dataRows = mRowCount - 1;
  const std::int32_t dataCols = mColCount - 1;
  // Without a data row or a data column there is no cell to move to (the
  // cycle would be empty): the editor stays where it is.
  if (mEditHeaders + static_cast<std::int64_t>(dataRows) < 1 ||
      mEditHeaders + static_cast<std::int64_t>(dataCols) < 1) {
    return;
  }
  std::int32_t row = mTextRow;
  std::int32_t column = mTextCol;
  const std::int32_t firstOfCycle = mEditHeaders == 1 ? 0 : 1;
  switch (key) {
    case kKeyRight:
      column = WrapIndex(Add32(column, 1), dataCols, mEditHeaders);
      if (column == firstOfCycle) row = WrapIndex(Add32(row, 1), dataRows, mEditHeaders);
      break;
    case kKeyLeft:
      column = WrapIndex(Sub32(column, 1), dataCols, mEditHeaders);
      if (column == dataCols) row = WrapIndex(Sub32(row, 1), dataRows, mEditHeaders);
      break;
    case kKeyUp:
      row = WrapIndex(Sub32(row, 1), dataRows, mEditHeaders);
      break;
    default:  // Down, Enter
      row = WrapIndex(Add32(row, 1), dataRows, mEditHeaders);
      break;
  }
  CommitEditor();
  ScrollToCell(row, column);
  PositionEditor(row, column, 0);
  PrintMatrix(row, column, 0, false);
  txt1->setText(GetText(row, column));
  SelectEditorText(txt1);
  if (txt1->isHidden()) {
    setFocus();
  } else {
    txt1->setFocus();
  }
}

void Grid::pbx1_MouseDown(int /*button*/, int /*shift*/, float x, float y) {
  const auto sr = ToInt32(static_cast<std::int64_t>(std::floor(y / static_cast<double>(mCellHeight))));
  const auto sc = ToInt32(static_cast<std::int64_t>(std::floor(x / static_cast<double>(mCellWidth))));
  if (sr <= -mEditHeaders || sc <= -mEditHeaders) {
    QApplication::beep();
    return;
  }
  CommitEditor();
  PrintMatrix(sr, sc, 1, false);
  PositionEditor(sr, sc, 1);
  txt1->setText(GetText(mTextRow, mTextCol));
  txt1->show();
  txt1->setFocus();
  SelectEditorText(txt1);
}

void Grid::hsb1_Change() {
  PrintMatrix(mTextRow, mTextCol, 0, false);
  PositionEditor(mTextRow, mTextCol, 0);
}

void Grid::vsb1_Change() {
  PrintMatrix(mTextRow, mTextCol, 0, false);
  PositionEditor(mTextRow, mTextCol, 0);
}

void Grid::EditHeaders(std::int16_t i1) {
  SyncLayout();
  CommitEditor();
  ColourValue headerColour;
  if (i1 == 1) {
    mEditHeaders = 1;
    headerColour = kColourEditableHeader;
  } else if (i1 == 0) {
    mEditHeaders = 0;
    headerColour = kColourButtonFace;
    if (mTextRow == 0) mTextRow = 1;
    if (mTextCol == 0) mTextCol = 1;
  } else {
    headerColour = kColourBlack;
  }
  DrawGrid(headerColour);
  PrintMatrix(mTextRow, mTextCol, 0, false);
  PositionEditor(mTextRow, mTextCol, 0);
  txt1->setText(GetText(mTextRow, mTextCol));
  SelectEditorText(txt1);
  // At start-up the host is still hidden; asking for the focus then is harmless.
  if (!txt1->isHidden()) txt1->setFocus();
}

void Grid::HideEditor() {
  // Hiding the focused editor would pass the focus on to the host's next
  // control, whose arrow keys change it (an option button, say). The
  // grid keeps the focus itself; also when its window is not the active one,
  // so that the focus comes back to the grid with the window.
  if (txt1->hasFocus() || window()->focusWidget() == txt1) setFocus();
  txt1->hide();
}

void Grid::keyPressEvent(QKeyEvent* event) {
  // The grid has the keys while its editor is hidden: the keys that move the
  // edit cell move it as in the editor and bring it back into view. Other
  // keys go on to the host, as those the editor leaves do.
  std::int16_t keyCode = detail::KeyCodeOf(event->key());
  if (keyCode != 0) {
    txt1_KeyDown(keyCode, detail::ShiftState(event->modifiers()));
    if (keyCode == 0) {
      event->accept();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

bool Grid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txt1 && event->type() == QEvent::KeyPress) {
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    std::int16_t keyCode = detail::KeyCodeOf(keyEvent->key());
    if (keyCode != 0) {
      txt1_KeyDown(keyCode, detail::ShiftState(keyEvent->modifiers()));
      if (keyCode == 0) return true;
    }
    if (keyEvent->text() == QStringLiteral("\r")) {
      std::int16_t keyAscii = detail::kKeyEnter;
      txt1_KeyPress(keyAscii);
      if (keyAscii == 0) return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace veltu
