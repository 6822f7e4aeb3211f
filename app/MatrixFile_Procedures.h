#pragma once

namespace veltu {

class frmMain;

// File > Open Matrix... and File > Save Matrix...
void OpenMatrixFile(frmMain& main);
void SaveMatrixFile(frmMain& main);

}  // namespace veltu
