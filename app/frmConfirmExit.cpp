#include "frmConfirmExit.h"

#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScreen>

namespace veltu {

frmConfirmExit::frmConfirmExit(QWidget* owner)
    : QDialog(owner), mPicture(QStringLiteral(":/pictures/confirm_exit.png")) {
  setWindowTitle(QStringLiteral("Veltu"));
  setWindowIcon(QIcon(QStringLiteral(":/pictures/veltu_icon.png")));
  setFixedSize(kDesignWidth, kDesignHeight);
  setModal(true);

  lbl1 = new QLabel(QStringLiteral("Exit Veltu?"), this);
  QPalette white = lbl1->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  lbl1->setPalette(white);
  QFont bold = lbl1->font();
  bold.setBold(true);
  lbl1->setFont(bold);
  lbl1->setAlignment(Qt::AlignCenter);
  lbl1->setGeometry(8, 14, kDesignWidth - 16, 20);

  // Created in tab order: Yes first.
  cmdYes = new QPushButton(QStringLiteral("Yes"), this);
  cmdYes->setGeometry(16, 52, 73, 25);
  cmdYes->setDefault(true);
  cmdYes->setAutoDefault(true);
  cmdNo = new QPushButton(QStringLiteral("No"), this);
  cmdNo->setGeometry(96, 52, 73, 25);
  // Enter presses the button that has the focus; Yes only while no other has it.
  cmdNo->setAutoDefault(true);

  connect(cmdYes, &QPushButton::clicked, this, [this] { cmdYes_Click(); });
  connect(cmdNo, &QPushButton::clicked, this, [this] { cmdNo_Click(); });

  // Centred on the screen rather than on the owner.
  const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) move(screen->availableGeometry().center() - rect().center());

  Form_Load();
}

void frmConfirmExit::Form_Load() {
  if (width() != kDesignWidth) mPicture = QPixmap();
  cmdYes->setFocus();
}

void frmConfirmExit::cmdYes_Click() {
  mTag = QStringLiteral("Exit");
  hide();
}

void frmConfirmExit::cmdNo_Click() { hide(); }

void frmConfirmExit::reject() {
  // A window closed by other means is unloaded and a fresh one has no tag.
  mTag.clear();
  mUnloaded = true;
  QDialog::reject();
}

void frmConfirmExit::paintEvent(QPaintEvent* event) {
  if (mPicture.isNull()) {
    QDialog::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.drawPixmap(0, 0, mPicture);
}

}  // namespace veltu
