#pragma once

namespace veltu {

class frmMain;

// The road of one Run, from the click on "Run" to the results window.
void RunFromMainWindow(frmMain& main);

}  // namespace veltu
