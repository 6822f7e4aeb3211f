/*
 * Shows the About box: a fixed-size dialog that paints its background and square pictures in
 * paintEvent, with white name and version labels and a Close button over them. ShowModal builds it
 * on the stack, runs Form_Load and blocks in exec until Close or any other close ends it.
 */
#include "frmAbout.h"

#include "WindowLook.h"

#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace veltu {

frmAbout::frmAbout(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("About Veltu"));
  // A fully transparent icon, so that the box shows none of its own.
  QPixmap noIcon(16, 16);
  noIcon.fill(Qt::transparent);
  setWindowIcon(QIcon(noIcon));
  setFixedSize(kDesignWidth, kDesignHeight);
  mPicture = QPixmap(QStringLiteral(":/pictures/about.png"));
  mSquare = QPixmap(QStringLiteral(":/pictures/about_square.png"));

  QFont nameFont(QStringLiteral("Times New Roman"));
  nameFont.setPointSize(24);
  lblName = WhiteLabel(QStringLiteral("Veltu"), nameFont, this, 235, 16);
  QFont versionFont(QStringLiteral("MS Sans Serif"));
  versionFont.setPointSizeF(9.75);
  lblVersion = WhiteLabel(QStringLiteral("Version 1.0"), versionFont, this, 240, 60);

  cmdClose = new QPushButton(QStringLiteral("Close"), this);
  cmdClose->setGeometry(232, 144, 73, 25);
  cmdClose->setDefault(true);
  cmdClose->setFocus();
  connect(cmdClose, &QPushButton::clicked, this, &frmAbout::cmdClose_Click);
}

void frmAbout::ShowModal(QWidget* owner) {
  frmAbout about(owner);
  about.Form_Load();
  about.exec();
}

void frmAbout::Form_Load() {
  // If the window did not take its design width, the background picture is dropped; the square
  // picture stays.
  if (width() != kDesignWidth) mPicture = QPixmap();
}

void frmAbout::cmdClose_Click() { done(QDialog::Rejected); }

void frmAbout::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!mPicture.isNull()) painter.drawPixmap(0, 0, mPicture);
  if (!mSquare.isNull()) painter.drawPixmap(kSquare, mSquare);
  painter.setPen(Qt::black);
  // Shrunk by one pixel so that the outline's right and bottom edges fall inside the 153 x 153
  // square.
  painter.drawRect(kSquare.adjusted(0, 0, -1, -1));
}

}  // namespace veltu
