#include "ProgramState.h"
#include "frmMain.h"
#include "platform/FileSizeSignal.h"
#include "platform/HelpWindowViewer.h"
#include "platform/QtPlatform.h"
#include "platform/SystemMemory.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
  veltu::IgnoreFileSizeSignal();
  QApplication app(argc, argv);
  app.setWindowIcon(QIcon(QStringLiteral(":/pictures/veltu_icon.png")));
  // The program ends when its last visible window is closed; an options
  // dialog left open without owner keeps it running.
  app.setQuitOnLastWindowClosed(true);

  veltu::QtMessageBoxes messages;
  veltu::QtFileDialogs files;
  veltu::HelpWindowViewer help(QCoreApplication::applicationDirPath());
  veltu::SystemClock clock;
  veltu::QtScreenInfo screen;
  veltu::SystemMemoryInfo memory;
  veltu::ProgramState state;

  veltu::frmMain main(state, veltu::Platform{messages, files, help, clock, screen, memory});
  main.Form_Load();
  return app.exec();
}
