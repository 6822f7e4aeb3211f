#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace veltu {

// A matrix of texts keyed by row and column that stores only the cells whose
// text is not "0". Keys keep the order in which cells were stored; a cell
// written again moves to the end. (Implemented by the grid library.)
class SparseArray {
 public:
  void sValue(std::int32_t lRow, std::int32_t lCol, const QString& s1);  // write
  QString sValue(std::int32_t lRow, std::int32_t lCol) const;            // read; "0" when absent
  std::int32_t Rows() const;
  std::int32_t Cols() const;
  void Equals(const SparseArray& sry1);
  QStringList sKeys() const;
  std::array<std::int32_t, 3> RowColumn(const QString& s1) const;
};

}  // namespace veltu
