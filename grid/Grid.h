#pragma once

#include "GridCanvas.h"
#include "PictureBox.h"
#include "PropertyStore.h"
#include "SparseArray.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class QLineEdit;
class QScrollBar;

namespace veltu {

// The editable species-by-sites grid (type name Veltu.Grid): a window onto a
// matrix of texts with a header row (site names), a header column (species
// names), two scroll bars and one in-cell editor. All lengths are pixels.
//
// The host sizes the control through its QWidget geometry; every change of
// that size runs the grid's layout, which snaps the control to whole cells.
class Grid : public QWidget {
  Q_OBJECT

 public:
  explicit Grid(QWidget* parent = nullptr);
  // Draws the cell surface through the given canvas instead of its own pixmap.
  explicit Grid(std::unique_ptr<GridCanvas> canvas, QWidget* parent = nullptr);
  ~Grid() override;

  // The drawn area in pixels, for a frame around the grid.
  std::int32_t PrintedHeight();
  std::int32_t PrintedWidth();
  QString GridToolTipText() const;
  void SetGridToolTipText(const QString& s1);
  // The edit cell, in matrix coordinates.
  std::int32_t TextRow();
  std::int32_t TextCol();
  // The editor's character limit, 0 for none.
  std::int16_t MaxLength() const;
  void SetMaxLength(std::int16_t i1);
  // Writing a cell size or a count runs the layout.
  std::int32_t CellWidth();
  void SetCellWidth(std::int32_t l1);
  std::int32_t CellHeight();
  void SetCellHeight(std::int32_t l1);
  // Data rows and columns, headers not counted.
  std::int32_t Rows();
  void SetRows(std::int32_t l1);
  std::int32_t Cols();
  void SetCols(std::int32_t l1);

  // Commits the editor and returns a copy of all cells.
  SparseArray GetMatrix();
  // Commits the editor and returns a copy of the cells of rows 0 to lastRow
  // and columns 0 to lastCol; cells stored beyond them are not copied.
  SparseArray GetMatrix(std::int32_t lastRow, std::int32_t lastCol);
  // Clears the cells from row l1 and column l2 on, then copies sry1 in at that offset.
  void SetMatrix(const SparseArray& sry1, std::int32_t l1, std::int32_t l2);
  void SetText(const QString& s1, std::int32_t l1, std::int32_t l2);
  QString GetText(std::int32_t l1, std::int32_t l2) const;
  // Repaints every visible cell and, unless b1, the selection frame around
  // (l1, l2): screen coordinates when i1 is 1, matrix coordinates otherwise.
  void PrintMatrix(std::int32_t l1, std::int32_t l2, std::int16_t i1, bool b1);
  // Header mode: 1 headers editable, 0 locked.
  void EditHeaders(std::int16_t i1);
  std::int16_t GetEdit() const;
  // New numbers of data rows and columns; cells beyond them are dropped.
  void ResizeMatrix(std::int32_t l1, std::int32_t l2);
  // Commits the editor and takes it and the selection frame off the grid.
  void HideSelection();

  // The six design properties in the host's property store.
  void ReadProperties(const PropertyStore& store);
  void WriteProperties(PropertyStore& store) const;

  // The constituent controls, in tab order.
  QScrollBar* vsb1 = nullptr;
  QScrollBar* hsb1 = nullptr;
  PictureBox* pbx2 = nullptr;  // black holder of the cell surface
  PictureBox* pbx1 = nullptr;  // the cell surface
  QLineEdit* txt1 = nullptr;   // the in-cell editor

 signals:
  // The pointer's position over the cell surface, in pixels.
  void MouseMove(float x, float y);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::int32_t mCellWidth = 0;
  std::int32_t mCellHeight = 0;
  std::int32_t mRowCount = 0;
  std::int32_t mColCount = 0;
  std::int32_t mVisibleRows = 0;
  std::int32_t mVisibleCols = 0;
  SparseArray mMatrix;
  std::int32_t mTextRow = 0;
  std::int32_t mTextCol = 0;
  std::int16_t mEditHeaders = 0;
  bool mResizing = false;

  std::unique_ptr<GridCanvas> mCanvas;
  // The editor's limit as set, 0 or less meaning none.
  std::int32_t mMaxLength = 0;
  // The control's size when its layout last ran; an invalid size asks for a
  // layout before the next use (see SyncLayout).
  QSize mLaidOutSize;
  bool mInOwnResize = false;
  bool mOwnResizeDelivered = false;
  int mNestedPasses = 0;
  bool mLaidOut = false;

  // Layout.
  void UserControl_Resize();
  void SetScrollBars(float availableHeight, float availableWidth);
  void ArrangeControls(float availableHeight, float availableWidth);
  void DrawGrid(ColourValue headerColour);
  void SetOwnSize(int width, int height);
  void SyncLayout();

  // Drawing and editing.
  std::int32_t ScreenPosition(std::int16_t axis, std::int32_t index) const;
  void PositionEditor(std::int32_t row, std::int32_t column, std::int16_t mode);
  void ScrollToCell(std::int32_t row, std::int32_t column);
  static std::int32_t WrapIndex(std::int32_t index, std::int32_t last, std::int16_t offset);
  static void SelectEditorText(QLineEdit* box);
  void CommitEditor();
  void HideEditor();

  // Event handlers.
  void hsb1_Change();
  void vsb1_Change();
  void pbx1_MouseDown(int button, int shift, float x, float y);
  void txt1_KeyPress(std::int16_t& keyAscii);
  void txt1_KeyDown(std::int16_t& keyCode, int shift);
};

}  // namespace veltu
