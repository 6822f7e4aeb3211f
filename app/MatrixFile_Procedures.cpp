#include "MatrixFile_Procedures.h"

namespace veltu {

void OpenMatrixFile(frmMain&) {}
void SaveMatrixFile(frmMain&) {}

}  // namespace veltu
