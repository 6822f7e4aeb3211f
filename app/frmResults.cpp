#include "frmResults.h"

#include "Help_Procedures.h"
#include "OutputResults_Procedures.h"

#include <QCloseEvent>
#include <QFont>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

namespace veltu {

frmResults::frmResults(Platform platform, QWidget* mainWindow)
    : QDialog(nullptr),
      mPlatform(platform),
      mMainWindow(mainWindow),
      mPicture(":/pictures/results.png") {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Veltu Results*");
  setFixedSize(kDesignWidth, kDesignHeight);
  setModal(false);

  txt1 = new QPlainTextEdit(this);
  txt1->setGeometry(24, 16, 889, 393);
  txt1->setReadOnly(true);
  txt1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  txt1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont font("MS Sans Serif");
  font.setPointSizeF(9.75);
  txt1->setFont(font);

  cmdSave = new QPushButton("Save", this);
  cmdSave->setGeometry(728, 424, 89, 25);
  cmdClose = new QPushButton("Close", this);
  cmdClose->setGeometry(824, 424, 89, 25);
  cmdHelp = new QPushButton("Help", this);
  cmdHelp->setGeometry(24, 424, 81, 25);
  cmdSave->setDefault(true);
  setTabOrder(txt1, cmdSave);
  setTabOrder(cmdSave, cmdClose);
  setTabOrder(cmdClose, cmdHelp);

  connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });

  Form_Load();
}

void frmResults::Form_Load() {
  if (width() != kDesignWidth) mPicture = QPixmap();
}

void frmResults::SetReport(const QString& text) {
  mText = text;
  // The text box shows lines; the report keeps its CR LF for saving.
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  txt1->setPlainText(shown);
}

void frmResults::cmdSave_Click() {
  SaveResults(*this, mPlatform.Messages, GetResultsFileName(mPlatform.Files, this));
}

void frmResults::cmdClose_Click() { close(); }

void frmResults::cmdHelp_Click() { ShowHelpTopic(mPlatform.Help, "Veltu Help.chm", "Results.htm"); }

void frmResults::Form_Unload() {
  if (mMainWindow) mMainWindow->show();
}

void frmResults::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (mPicture.isNull()) {
    painter.fillRect(rect(), palette().window());
  } else {
    painter.drawPixmap(0, 0, mPicture);
  }
}

void frmResults::closeEvent(QCloseEvent* event) {
  // Showing the main window before this one goes keeps a window open, so the
  // program does not take the closing for its last window.
  Form_Unload();
  // Not QDialog's handler: it would route the close through reject(), which
  // this window disables for Escape.
  event->accept();
}

}  // namespace veltu
