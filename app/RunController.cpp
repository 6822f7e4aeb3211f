#include "RunController.h"

namespace veltu {

void RunFromMainWindow(frmMain&) {}

}  // namespace veltu
