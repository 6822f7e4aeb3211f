#include "Comdlg_Function.h"

#include "platform/Platform.h"

namespace veltu {

QString Comdlg(FileDialogs&, QWidget*, const QString&, const QString&, const QString&) {
  return {};
}

}  // namespace veltu
